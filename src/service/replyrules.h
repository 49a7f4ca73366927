#pragma once
// The reply rules: what the client makes of an exchange that has ended, by the common rules or by
// the upload's.
#include "service/request.h"

#include <QLoggingCategory>

class QNetworkReply;

Q_DECLARE_LOGGING_CATEGORY(lcService)

namespace vt {

// The common rules: the body decoded by its declared charset (Latin-1 when none is declared or
// the declared one is unknown; bytes the declared charset cannot decode fail), the status not
// examined; no answer at all fails with the client's description.
ServiceReply formReply(QNetworkReply* reply);

// The upload's rules: the body read as UTF-8 (a JSON reply turned back into text), a status
// outside 200..299 fails with the client's description.
ServiceReply uploadReply(QNetworkReply* reply);

} // namespace vt
