// The history reply: "null", "El trabajador no existe" or a JSON array of record objects.
#include "service/registros.h"
#include "replyinput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using vt::RegistrosResult;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const RegistrosResult result = vt::parseRegistros(reply);
    FUZZ_CHECK((result.kind == RegistrosResult::Kind::NoRecords) ==
               (reply.text == RegistrosResult::noRecordsReply));
    FUZZ_CHECK((result.kind == RegistrosResult::Kind::UnknownWorker) ==
               (reply.text == RegistrosResult::unknownWorkerReply));
    if (result.kind != RegistrosResult::Kind::Records) {
        FUZZ_CHECK(result.records.isEmpty());
        FUZZ_CHECK((result.kind == RegistrosResult::Kind::Failed) == !result.error.isEmpty());
        return 0;
    }
    // The records written back as an array of objects read the same.
    QJsonArray array;
    for (const vt::Registro& record : result.records) {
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
        FUZZ_CHECK(vt::Registro::fromJson(object) == record);
        array.append(object);
    }
    const QString written = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    const RegistrosResult again = vt::parseRegistros(vtfuzz::reply(written));
    FUZZ_CHECK(again.kind == RegistrosResult::Kind::Records && again.records == result.records);
    return 0;
}
