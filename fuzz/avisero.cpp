// The notice reply: a JSON object whose "respuesta" is the text "1" when there is a notice.
#include "service/avisero.h"
#include "replyinput.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vt::service;

// Sorts the parsed reply into a notice to show, a notice not to show or a failure, and checks the
// rules of that case. It returns 0 in each of them; a broken rule aborts inside FUZZ_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const AviseroResult result = parseAvisero(reply);
    if (const auto* notice = std::get_if<Notice>(&result)) {
        // A notice that is not shown must carry no texts. It ends here, without the round trip
        // below, which writes "1" and so fits only a shown notice.
        if (!notice->show) {
            FUZZ_CHECK(notice->titulo.isEmpty() && notice->coltit.isEmpty() &&
                       notice->fondotit.isEmpty() && notice->mensaje.isEmpty());
            return 0;
        }
        FUZZ_CHECK(notice->respuesta == QLatin1String("1"));
        // The notice written as the service writes one reads the same.
        const QJsonObject object = {{QStringLiteral("respuesta"), QStringLiteral("1")},
                                    {QStringLiteral("titulo"), notice->titulo},
                                    {QStringLiteral("coltit"), notice->coltit},
                                    {QStringLiteral("fondotit"), notice->fondotit},
                                    {QStringLiteral("mensaje"), notice->mensaje}};
        const QString written =
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        // Compares the whole result, so a text changed by JSON escaping shows up: a `titulo`
        // holding a quote is written as \" and must come back as the bare quote.
        FUZZ_CHECK(parseAvisero(vtfuzz::reply(written)) == result);
    } else {
        // std::get throws if the result holds anything but a Failure, which ends the run too.
        const Failure& failure = std::get<Failure>(result);
        FUZZ_CHECK(failure.text.startsWith(QStringLiteral("Respuesta no válida del servidor: ")));
        FUZZ_CHECK(!failure.timedOut && failure.received == reply.text);
    }
    return 0;
}
