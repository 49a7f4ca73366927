#pragma once
// salir.php: signing the workstation out once the administrator password is confirmed.
#include "service/request.h"

#include <QString>
#include <variant>

namespace vt::service {

struct SalirInput {
    QString usuario;  // "usuario": the stored company user
    QString password; // "pass": the administrator password as typed
};

// The reply "1", exactly.
struct SignedOut {
    bool operator==(const SignedOut&) const = default;
};

// SignedOut, or Refusal with the whole reply (it is not split), or Failure ("Connection
// Timeout", "Http Connection Error").
using SalirResult = std::variant<SignedOut, Refusal, Failure>;

SalirResult parseSalir(const ServiceReply& reply);

// Posts "usuario" and "pass", in this order, with the time limit.
void salir(ServiceClient& client, const SalirInput& input, QObject* context,
           std::function<void(const SalirResult&)> done);

} // namespace vt::service
