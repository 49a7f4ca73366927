/*
 * Asks the server for a notice and reads its JSON answer. avisero() sends three form fields and
 * hands post() both parseAvisero and the caller's callback, so the callback deals with a Notice or
 * a Failure instead of raw text. The parser puts its own wording into the failure's text, because
 * that text is shown to the user.
 */
#include "service/avisero.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace vt::service {

const Script kScript{"avisero.php", TimeLimit::Client};

AviseroResult parseAvisero(const ServiceReply& reply)
{
    if (!reply.ok()) {
        Failure failure = exchangeFailure(reply);
        // A time-out keeps the text exchangeFailure gave it; for other failed exchanges
        // reply.error takes its place.
        if (!failure.timedOut)
            failure.text = reply.error;
        return failure;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(reply.text.toUtf8(), &parseError);
    // A parse error leaves a null document, so this one test catches both broken JSON and valid
    // JSON of another kind. The array [1] parses without error and gets the "no es un objeto"
    // wording.
    if (!json.isObject()) {
        const QString description =
            parseError.error != QJsonParseError::NoError
                ? QStringLiteral("Respuesta no válida del servidor: ") + parseError.errorString()
                : QStringLiteral("Respuesta no válida del servidor: no es un objeto");
        Failure failure = unusableReply(reply, description);
        failure.text = description;
        return failure;
    }
    const QJsonObject object = json.object();
    const QJsonValue respuesta = object.value(QStringLiteral("respuesta"));
    Notice notice;
    notice.respuesta = respuesta.toVariant().toString();
    // A numeric 1 gives respuesta "1" but leaves show false, so callers must test show and not the
    // text.
    notice.show = respuesta.isString() && respuesta.toString() == QLatin1String("1");
    if (notice.show) {
        auto member = [&object](const char* key) {
            const QJsonValue value = object.value(QLatin1String(key));
            return value.isString() ? value.toString() : QString();
        };
        notice.titulo = member("titulo");
        notice.coltit = member("coltit");
        notice.fondotit = member("fondotit");
        notice.mensaje = member("mensaje");
    }
    return notice;
}

void avisero(ServiceClient& client, const AviseroInput& input, QObject* context,
             std::function<void(const AviseroResult&)> done)
{
    const FormFields fields = {
        {QStringLiteral("usuario"), input.companyUser},
        {QStringLiteral("passtra"), input.workerPassword},
        {QStringLiteral("es"), input.recordCode},
    };
    post(client, kScript, fields, context, &parseAvisero, std::move(done));
}

} // namespace vt::service
