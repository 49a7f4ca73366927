#include "service/subir_media.h"

#include <charconv>
#include <cmath>

namespace vt {

QString positionText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[400];
    const bool tiny = value != 0.0 && std::fabs(value) < 1e-6;
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      tiny ? std::chars_format::scientific : std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (tiny) {
        // "1.5e-07" -> "1.5e-7": no "+", no leading zeros in the exponent.
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        QString sign;
        if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
            if (exponent.startsWith(QLatin1Char('-')))
                sign = QStringLiteral("-");
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        return mantissa + QLatin1Char('e') + sign + exponent;
    }
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

} // namespace vt

namespace vt::service {

// With a photo, a multipart upload as long as it takes; without one, a form within the limit.
const Script kUpload{"subir_media.php", TimeLimit::None};
const Script kForm{"subir_media.php", TimeLimit::Client};

SubirMediaResult parseSubirMedia(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    if (reply.text == QLatin1String("1"))
        return RecordStored{};
    return Refusal{reply.text};
}

void subir_media(ServiceClient& client, const SubirMediaInput& input, QObject* context,
                 std::function<void(const SubirMediaResult&)> done)
{
    // A missing coordinate becomes an empty text, so its field is still sent. 0.0 counts as a set
    // value and goes through positionText.
    auto position = [](const std::optional<double>& value) {
        return value ? positionText(*value) : QString();
    };
    const FormFields fields = {
        {QStringLiteral("value1"), input.companyUser},
        {QStringLiteral("value2"), position(input.latitude)},
        {QStringLiteral("value3"), position(input.longitude)},
        {QStringLiteral("value4"), input.recordCode},
        {QStringLiteral("value5"), QString()},
        {QStringLiteral("value6"), input.workerPassword},
        {QStringLiteral("value7"), input.branchId},
        {QStringLiteral("value8"), input.clockType},
    };
    if (!input.photoFile) {
        post(client, kForm, fields, context, &parseSubirMedia, std::move(done));
        return;
    }
    // upload() delivers the raw reply, while post() takes the parser as an argument, so the
    // parsing has to happen in this lambda.
    client.upload(
        kUpload, fields, *input.photoFile, context,
        [done = std::move(done)](const ServiceReply& reply) { done(parseSubirMedia(reply)); });
}

} // namespace vt::service
