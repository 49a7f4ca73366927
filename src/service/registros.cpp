#include "service/registros.h"

#include "settings/diseno.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vt {

namespace {

const QString kScript = QStringLiteral("registros.php");

// A colour text as the card draws it; invalid when it is not hexadecimal.
QColor recordColor(const QString& text)
{
    return Diseno::storedColor(text, QColor());
}

// Builds a record, or says why the object cannot be one.
std::optional<Registro> readRegistro(const QJsonObject& object, QString* why)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isNull() && !id.isString()) {
        *why = QStringLiteral("\"id\" is neither a text nor null");
        return std::nullopt;
    }
    Registro record;
    struct Key {
        QLatin1String name;
        QString Registro::*field;
    };
    static const Key keys[] = {
        {QLatin1String("nombre"), &Registro::nombre},
        {QLatin1String("fecha"), &Registro::fecha},
        {QLatin1String("colre"), &Registro::colre},
        {QLatin1String("registro"), &Registro::registro},
        {QLatin1String("hora"), &Registro::hora},
        {QLatin1String("coldif"), &Registro::coldif},
        {QLatin1String("diferencia"), &Registro::diferencia},
        {QLatin1String("sucursal"), &Registro::sucursal},
        {QLatin1String("direccion"), &Registro::direccion},
    };
    for (const Key& key : keys) {
        const QJsonValue value = object.value(key.name);
        const bool colour = key.field == &Registro::colre || key.field == &Registro::coldif;
        // A text other than the colours may be missing or null: its field holds nothing.
        if (!colour && (value.isUndefined() || value.isNull()))
            continue;
        if (!value.isString()) {
            *why = QStringLiteral("\"%1\" is %2")
                       .arg(key.name, value.isUndefined() ? QStringLiteral("missing")
                                      : value.isNull()    ? QStringLiteral("null")
                                                          : QStringLiteral("not a text"));
            return std::nullopt;
        }
        record.*key.field = value.toString();
    }
    record.colre.remove(u'#');
    record.coldif.remove(u'#');
    if (!recordColor(record.colre).isValid() || !recordColor(record.coldif).isValid()) {
        *why = QStringLiteral("a colour is not hexadecimal");
        return std::nullopt;
    }
    return record;
}

RegistrosResult failure(QString error)
{
    RegistrosResult result;
    result.kind = RegistrosResult::Kind::Failed;
    result.error = std::move(error);
    return result;
}

} // namespace

std::optional<Registro> Registro::fromJson(const QJsonObject& object)
{
    QString why;
    return readRegistro(object, &why);
}

QColor Registro::registroColor() const
{
    return recordColor(colre);
}

QColor Registro::diferenciaColor() const
{
    return recordColor(coldif);
}

RegistrosResult parseRegistros(const ServiceReply& reply)
{
    if (!reply.ok())
        return failure(reply.error);
    RegistrosResult result;
    if (reply.text == RegistrosResult::noRecordsReply) {
        result.kind = RegistrosResult::Kind::NoRecords;
        return result;
    }
    if (reply.text == RegistrosResult::unknownWorkerReply) {
        result.kind = RegistrosResult::Kind::UnknownWorker;
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("the reply is not JSON (%1)").arg(parseError.errorString()));
    if (!document.isArray())
        return failure(QStringLiteral("the reply is not a JSON array"));
    const QJsonArray array = document.array();
    result.kind = RegistrosResult::Kind::Records;
    result.records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        QString why = QStringLiteral("not an object");
        std::optional<Registro> record;
        if (element.isObject())
            record = readRegistro(element.toObject(), &why);
        if (!record)
            return failure(QStringLiteral("record %1: %2").arg(i).arg(why));
        result.records.append(std::move(*record));
    }
    return result;
}

void registros(ServiceClient& client, const RegistrosInput& input, QObject* context,
               std::function<void(const RegistrosResult&)> done)
{
    const FormFields fields = {{QStringLiteral("usuario"), input.usuario},
                               {QStringLiteral("fecha"), input.fecha},
                               {QStringLiteral("passtrabus"), input.passtrabus}};
    ServiceClient::Options options;
    options.timeLimit = false;
    client.request(
        kScript, fields, options, context,
        [done = std::move(done)](const ServiceReply& reply) { done(parseRegistros(reply)); });
}

} // namespace vt
