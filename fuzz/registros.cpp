// The history reply: "null", "El trabajador no existe" or a JSON array of record objects.
#include "service/registros.h"
#include "replyinput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace service = vt::service;

// Ties the two fixed replies to their results, then checks the rules of each record and that the
// records survive being written as JSON and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const service::RegistrosResult result = service::parseRegistros(reply);
    // Equality of the two conditions checks both directions: the exact text must give this result,
    // and no other text may give it. The refusal below works the same way.
    FUZZ_CHECK(std::holds_alternative<service::NoRecords>(result) ==
               (reply.text == service::NoRecords::reply));
    FUZZ_CHECK(std::holds_alternative<service::Refusal>(result) ==
               (reply.text == service::kUnknownWorkerReply));
    if (const auto* failure = std::get_if<service::Failure>(&result))
        FUZZ_CHECK(!failure->description.isEmpty());
    // Null for a failure as well as for the two fixed replies, so all three stop here.
    const auto* day = std::get_if<service::Records>(&result);
    if (!day)
        return 0;
    // The records written back as an array of objects read the same.
    QJsonArray array;
    for (const vt::Registro& record : day->records) {
        // The stored colour texts have no "#", yet each must still yield a valid colour, whatever
        // the reply held.
        FUZZ_CHECK(!record.colre.contains(u'#') && !record.coldif.contains(u'#'));
        FUZZ_CHECK(record.registroColor().isValid() && record.diferenciaColor().isValid());
        const QJsonObject object = {
            {QStringLiteral("nombre"), record.nombre},
            {QStringLiteral("fecha"), record.fecha},
            {QStringLiteral("colre"), record.colre},
            {QStringLiteral("registro"), record.registro},
            {QStringLiteral("hora"), record.hora},
            {QStringLiteral("coldif"), record.coldif},
            {QStringLiteral("diferencia"), record.diferencia},
            {QStringLiteral("sucursal"), record.sucursal},
            {QStringLiteral("direccion"), record.direccion},
        };
        // Each record is read back alone first, so a mismatch shows up here before the array as a
        // whole is compared.
        FUZZ_CHECK(vt::Registro::fromJson(object) == record);
        array.append(object);
    }
    const QString written = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    const service::RegistrosResult again = service::parseRegistros(vtfuzz::reply(written));
    // The order and number of records count too. An empty list is written as "[]" and must come
    // back as an empty list, not as one of the other results.
    FUZZ_CHECK(again == result);
    return 0;
}
