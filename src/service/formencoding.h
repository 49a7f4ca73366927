#pragma once
// Form fields and the body of a form request (application/x-www-form-urlencoded, UTF-8).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vt {

// Ordered form fields: the order is visible on the wire.
using FormFields = QList<QPair<QString, QString>>;

// The body: each name and value percent-encoded as UTF-8 ("+", "&" and "=" included), joined by
// "=" and "&" in order.
QByteArray formBody(const FormFields& fields);

// The field names, for the console.
QString fieldNames(const FormFields& fields);

} // namespace vt
