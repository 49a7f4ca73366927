#pragma once
#include "service/request.h"

#include <QObject>
#include <functional>

namespace vt {

struct AppContext;

// Posts a form request whose loading overlay is already shown: the overlay is dismissed before
// the reply is handled, on every path and even when `receiver` has gone meanwhile; `done` runs
// only while `receiver` exists.
void postDismissingOverlay(AppContext& context, const QString& script, const FormFields& fields,
                           QObject* receiver, std::function<void(const QString& reply)> done);

} // namespace vt
