#include "service/subir_media.h"

namespace vt::service {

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
    const QString script = QStringLiteral("subir_media.php");
    if (!input.photoFile) {
        post(client, script, fields, context, &parseSubirMedia, std::move(done));
        return;
    }
    ServiceClient::Options options;
    options.timeLimit = false;
    client.upload(
        script, fields, *input.photoFile, options, context,
        [done = std::move(done)](const ServiceReply& reply) { done(parseSubirMedia(reply)); });
}

} // namespace vt::service
