/*
 * Checks a worker with the server and sorts the plain-text answer into accepted, refused or
 * failed. confirmar_trabajador() posts the four fields with parseConfirmarTrabajador as the reader
 * of the reply.
 */
#include "service/confirmar_trabajador.h"

namespace vt::service {

const Script kScript{"confirmar_trabajador.php", TimeLimit::Client};

ConfirmarTrabajadorResult parseConfirmarTrabajador(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    const QStringList fields = splitFields(reply.text);
    // The code must be exactly "1"; any other first field is a refusal, not a failure.
    if (fields.first() != QLatin1String("1"))
        return Refusal{reply.text};
    // Guards the at(1) below: a bare "1" has one field and ends here, while "1##Ana" goes on with
    // the name "Ana".
    if (fields.size() < 2)
        return unusableReply(reply, QStringLiteral("a success reply without the worker's name"));
    return WorkerAccepted{fields.at(1), reply.text};
}

void confirmar_trabajador(ServiceClient& client, const ConfirmarTrabajadorInput& input,
                          QObject* context,
                          std::function<void(const ConfirmarTrabajadorResult&)> done)
{
    const FormFields fields = {
        {QStringLiteral("trabajador"), input.workerPassword},
        {QStringLiteral("empresa"), input.companyUser},
        {QStringLiteral("sucursal"), input.branchId},
        {QStringLiteral("configuracion"), input.clockType},
    };
    post(client, kScript, fields, context,
         &parseConfirmarTrabajador, std::move(done));
}

} // namespace vt::service
