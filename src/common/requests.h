#pragma once
#include "service/request.h"

#include <QObject>
#include <functional>

namespace vt {

struct AppContext;

// Shows the loading overlay and posts a form request under it: the overlay's ticket dismisses it
// before the reply is handled, on every path and even when `receiver` has gone meanwhile; `done`
// runs only while `receiver` exists.
void postUnderOverlay(AppContext& context, const QString& script, const FormFields& fields,
                      QObject* receiver, std::function<void(const QString& reply)> done);

} // namespace vt
