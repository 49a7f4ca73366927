#include "service/formencoding.h"

#include <QStringList>
#include <QUrl>

namespace vt {

// Field names only: values (passwords among them) never reach the console.
QString fieldNames(const FormFields& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const auto& field : fields)
        names << field.first;
    return names.join(QLatin1String(", "));
}

QByteArray formBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace vt
