#pragma once
// confirmar_trabajador.php: the worker check before a record.
#include "service/request.h"

#include <QString>
#include <variant>

namespace vt::service {

struct ConfirmarTrabajadorInput {
    QString workerPassword; // "trabajador": the worker password as typed
    QString companyUser;    // "empresa": the stored "usuario"
    QString branchId;       // "sucursal": the stored branch id ("" without branches)
    QString clockType;      // "configuracion": the stored clock type
};

// Field 0 "1" and a field 1.
struct WorkerAccepted {
    QString name;  // field 1
    QString reply; // the whole reply as received

    bool operator==(const WorkerAccepted&) const = default;
};

// WorkerAccepted, or Refusal with the whole reply (separators included), or Failure: the
// exchange failed ("Connection Timeout" with timedOut, "Http Connection Error"), or a reply "1"
// without a field 1 ("Http Connection Error", the reply in `received`).
using ConfirmarTrabajadorResult = std::variant<WorkerAccepted, Refusal, Failure>;

ConfirmarTrabajadorResult parseConfirmarTrabajador(const ServiceReply& reply);

// Posts "trabajador", "empresa", "sucursal" and "configuracion", in this order, with the time
// limit.
void confirmar_trabajador(ServiceClient& client, const ConfirmarTrabajadorInput& input,
                          QObject* context,
                          std::function<void(const ConfirmarTrabajadorResult&)> done);

} // namespace vt::service
