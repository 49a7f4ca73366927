#pragma once
#include "service/request.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace vt {

// One record of a worker's day, built from one object of the registros.php array.
struct Registro {
    QString nombre;
    QString fecha;
    QString colre; // without "#"
    QString registro;
    QString hora;
    QString coldif; // without "#"
    QString diferencia;
    QString sucursal;
    QString direccion;

    // The two colours must be hexadecimal texts ("#" removed); each of the seven other keys a
    // text, or missing or null for an empty field; "id" may be missing, null or a text and is
    // not kept; other keys are ignored. Nothing when the object does not follow these rules.
    static std::optional<Registro> fromJson(const QJsonObject& object);

    // "0xff" + the colour text read as the low 32 bits of a hexadecimal number.
    QColor registroColor() const;
    QColor diferenciaColor() const;

    bool operator==(const Registro&) const = default;
};

namespace service {

struct RegistrosInput {
    QString usuario;    // the signed-in account
    QString fecha;      // "yyyy-MM-dd"
    QString passtrabus; // the worker password as typed, possibly empty
};

// A JSON array of records (possibly empty), in reply order.
struct Records {
    QList<Registro> records;

    bool operator==(const Records&) const = default;
};

// "null": the worker has no record that day.
struct NoRecords {
    static inline const QString reply = QStringLiteral("null");

    bool operator==(const NoRecords&) const = default;
};

// The worker is not known: Refusal with this text, shown as it is.
inline const QString kUnknownWorkerReply = QStringLiteral("El trabajador no existe");

// Records, NoRecords, Refusal ("El trabajador no existe") or Failure: no answer, or an answer that
// cannot be read (`description` says why, for the debug console).
using RegistrosResult = std::variant<Records, NoRecords, Refusal, Failure>;

// Reads a reply of registros.php; pure.
RegistrosResult parseRegistros(const ServiceReply& reply);

// Posts "usuario", "fecha" and "passtrabus", in this order, with no time limit.
void registros(ServiceClient& client, const RegistrosInput& input, QObject* context,
               std::function<void(const RegistrosResult&)> done);

} // namespace service

} // namespace vt
