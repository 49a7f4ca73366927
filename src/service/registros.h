#pragma once
#include "service/request.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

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

struct RegistrosInput {
    QString usuario;    // the signed-in account
    QString fecha;      // "yyyy-MM-dd"
    QString passtrabus; // the worker password as typed, possibly empty
};

// What registros.php answered.
struct RegistrosResult {
    enum class Kind {
        Records,       // a JSON array of records (possibly empty), in reply order
        NoRecords,     // "null": the worker has no record that day
        UnknownWorker, // "El trabajador no existe"
        Failed,        // no answer, or an answer that cannot be read
    };
    Kind kind = Kind::Failed;
    QList<Registro> records;
    QString error; // why it failed, for the debug console

    static inline const QString noRecordsReply = QStringLiteral("null");
    static inline const QString unknownWorkerReply = QStringLiteral("El trabajador no existe");
};

// Reads a reply of registros.php; pure.
RegistrosResult parseRegistros(const ServiceReply& reply);

// Posts "usuario", "fecha" and "passtrabus" to registros.php with no time limit; `done` gets the
// parsed reply while `context` exists.
void registros(ServiceClient& client, const RegistrosInput& input, QObject* context,
               std::function<void(const RegistrosResult&)> done);

} // namespace vt
