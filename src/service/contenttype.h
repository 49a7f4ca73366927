#pragma once
// Reading a reply's Content-Type value.
#include <QByteArray>

namespace vt {

// The media type, lower case, without parameters.
QByteArray mediaType(const QByteArray& contentType);

// The charset parameter, without quotes; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType);

// A JSON media type: application/json, text/json or any "+json".
bool isJsonType(const QByteArray& contentType);

} // namespace vt
