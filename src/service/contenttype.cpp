/*
 * Splits a Content-Type value at its semicolons: the piece before the first is the media type, the
 * later ones are parameters. Names and media types are compared in lower case, while a charset
 * value keeps the case it was sent in.
 */
#include "service/contenttype.h"

#include <QList>

namespace vt {

QByteArray mediaType(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    // Piece 0 is the media type, so parameters start at 1.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype equals = param.indexOf('=');
        if (equals < 0 || param.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        // The first charset parameter decides, even when its value is empty.
        return value;
    }
    return {};
}

bool isJsonType(const QByteArray& contentType)
{
    const QByteArray type = mediaType(contentType);
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

} // namespace vt
