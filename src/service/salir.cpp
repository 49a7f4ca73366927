/*
 * Posts the sign-out form and sorts the reply in a fixed order: a failed exchange first, then the
 * exact text "1", then everything else, even an empty text, as a refusal.
 */
#include "service/salir.h"

namespace vt::service {

const Script kScript{"salir.php", TimeLimit::Client};

SalirResult parseSalir(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    if (reply.text == QLatin1String("1"))
        return SignedOut{};
    return Refusal{reply.text};
}

void salir(ServiceClient& client, const SalirInput& input, QObject* context,
           std::function<void(const SalirResult&)> done)
{
    const FormFields fields = {{QStringLiteral("usuario"), input.usuario},
                               {QStringLiteral("pass"), input.password}};
    post(client, kScript, fields, context, &parseSalir, std::move(done));
}

} // namespace vt::service
