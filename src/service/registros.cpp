/*
 * Fetches attendance records and turns the JSON array of the reply into Registro objects.
 * registros() posts the query with parseRegistros, which first recognises two fixed replies and
 * then gives each element to readRegistro. That function is shared with Registro::fromJson, so
 * both ways in apply the same checks. The colours stay in the record as text and are converted
 * when asked for.
 */
#include "service/registros.h"

#include "settings/diseno.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vt {

namespace {

// A whole day of records may take long to gather: no time limit.
const Script kScript{"registros.php", TimeLimit::None};

// A colour text as the card draws it; invalid when it is not hexadecimal.
QColor recordColor(const QString& text)
{
    return Diseno::storedColor(text, QColor());
}

// Builds a record, or says why the object cannot be one.
std::optional<Registro> readRegistro(const QJsonObject& object, QString* why)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    // A missing id passes like a null one, while a number such as 7 rejects the record. The value
    // is only checked here, not copied into the record.
    if (!id.isUndefined() && !id.isNull() && !id.isString()) {
        *why = QStringLiteral("\"id\" is neither a text nor null");
        return std::nullopt;
    }
    Registro record;
    struct Key {
        QLatin1String name;
        QString Registro::*field;
    };
    // The order of the table decides which fault is reported when an object has several.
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
        // The two colours are told apart by their member pointers. They are mandatory, as the
        // record is refused below without valid ones.
        const bool colour = key.field == &Registro::colre || key.field == &Registro::coldif;
        // A text other than the colours may be missing or null: its field holds nothing.
        if (!colour && (value.isUndefined() || value.isNull()))
            continue;
        // "missing" and "null" can only be reported for a colour, since the other texts were
        // skipped above in those cases.
        if (!value.isString()) {
            *why = QStringLiteral("\"%1\" is %2")
                       .arg(key.name, value.isUndefined() ? QStringLiteral("missing")
                                      : value.isNull()    ? QStringLiteral("null")
                                                          : QStringLiteral("not a text"));
            return std::nullopt;
        }
        record.*key.field = value.toString();
    }
    // The marks are dropped before the check, so the record keeps "FF0000" for a received
    // "#FF0000".
    record.colre.remove(u'#');
    record.coldif.remove(u'#');
    // A record that passes here gives valid colours from registroColor() and diferenciaColor() as
    // long as its texts are not changed.
    if (!recordColor(record.colre).isValid() || !recordColor(record.coldif).isValid()) {
        *why = QStringLiteral("a colour is not hexadecimal");
        return std::nullopt;
    }
    return record;
}

} // namespace

std::optional<Registro> Registro::fromJson(const QJsonObject& object)
{
    // The reason is required by readRegistro but dropped here; the caller only learns that there
    // is no record.
    QString why;
    return readRegistro(object, &why);
}

QColor Registro::registroColor() const
{
    // Converted anew at each call. A Registro filled in by other means has not been checked, so
    // its colour may be invalid.
    return recordColor(colre);
}

QColor Registro::diferenciaColor() const
{
    return recordColor(coldif);
}

namespace service {

RegistrosResult parseRegistros(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    // The fixed replies must match the whole text exactly and are tested before the JSON reading;
    // with even one extra space the text would go on to the parser.
    if (reply.text == NoRecords::reply)
        return NoRecords{};
    if (reply.text == kUnknownWorkerReply)
        return Refusal{reply.text};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return unusableReply(
            reply, QStringLiteral("the reply is not JSON (%1)").arg(parseError.errorString()));
    }
    if (!document.isArray())
        return unusableReply(reply, QStringLiteral("the reply is not a JSON array"));
    // An empty array that gets this far gives Records with an empty list, not NoRecords.
    const QJsonArray array = document.array();
    Records result;
    result.records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        // This first value serves elements that are not objects; readRegistro replaces it whenever
        // it refuses one.
        QString why = QStringLiteral("not an object");
        std::optional<Registro> record;
        if (element.isObject())
            record = readRegistro(element.toObject(), &why);
        // One bad element discards the whole reply, including the records already read, so a day
        // is not shown with gaps. The number in the description counts from 0: "record 2" is the
        // third element.
        if (!record)
            return unusableReply(reply, QStringLiteral("record %1: %2").arg(i).arg(why));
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
    post(client, kScript, fields, context, &parseRegistros, std::move(done));
}

} // namespace service

} // namespace vt
