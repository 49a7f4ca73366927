#pragma once
// avisero.php: whether the company has a notice for an accepted record, and the notice.
#include "service/request.h"

#include <QString>
#include <variant>

namespace vt::service {

struct AviseroInput {
    QString companyUser;    // "usuario": the stored "usuario"
    QString workerPassword; // "passtra": the worker password of the record
    QString recordCode;     // "es": "1" Entrada, "2" Salida
};

// A reply that is a JSON object.
struct Notice {
    bool show = false; // "respuesta" is the text "1" (a number 1 is not)
    QString respuesta; // the value of "respuesta" as console text ("" when missing or null)
    // The members of the notice when `show`, each "" when missing or not a text (the board then
    // draws its own default colour for a colour member).
    QString titulo;
    QString coltit;   // title text colour: six hexadecimal digits, "#" optional
    QString fondotit; // title background colour, likewise
    QString mensaje;  // an HTML fragment

    bool operator==(const Notice&) const = default;
};

// Notice, or Failure whose `text` is what the board's caller shows: "Connection Timeout"
// (timedOut) for a time-out, the client's description for another failed exchange, "Respuesta
// no válida del servidor: " and the parser's description for a reply that is not JSON, and
// "Respuesta no válida del servidor: no es un objeto" for JSON that is not an object.
using AviseroResult = std::variant<Notice, Failure>;

AviseroResult parseAvisero(const ServiceReply& reply);

// Posts "usuario", "passtra" and "es", in this order, with the time limit.
void avisero(ServiceClient& client, const AviseroInput& input, QObject* context,
             std::function<void(const AviseroResult&)> done);

} // namespace vt::service
