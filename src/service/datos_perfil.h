#pragma once
#include "service/request.h"

#include <QObject>
#include <QString>
#include <functional>
#include <variant>

namespace vt {

// The profile of an account as datos_perfil.php sends it: eleven texts.
struct DatosPerfil {
    QString imagen; // address of the photo
    QString nombre;
    QString idvelmora;
    QString puesto;
    QString correo;
    QString telmovil;
    QString telfijo;
    QString pais;
    QString estado;
    QString ciudad;
    QString direccion;

    bool operator==(const DatosPerfil&) const = default;
};

namespace service {

struct DatosPerfilInput {
    QString usuario; // the signed-in account
};

// DatosPerfil, or Failure: no answer, or an answer that cannot be read (`description` says why,
// for the debug console).
using DatosPerfilResult = std::variant<DatosPerfil, Failure>;

// Reads a reply of datos_perfil.php: one JSON object holding the eleven keys, each a text (other
// keys ignored); pure.
DatosPerfilResult parseDatosPerfil(const ServiceReply& reply);

// Posts "usuario" with no time limit.
void datos_perfil(ServiceClient& client, const DatosPerfilInput& input, QObject* context,
                  std::function<void(const DatosPerfilResult&)> done);

} // namespace service

} // namespace vt
