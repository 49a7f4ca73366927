/*
 * Sends one record over one of two transports, chosen by whether a photo path is set. Both carry
 * the same eight fields and end in the same parser, so the caller gets one result type either way.
 */
#include "service/subir_media.h"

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
