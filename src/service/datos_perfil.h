#pragma once
#include "service/request.h"

#include <QObject>
#include <QString>
#include <functional>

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

struct DatosPerfilInput {
    QString usuario; // the signed-in account
};

struct DatosPerfilResult {
    bool ok = false; // false: no answer, or an answer that cannot be read
    DatosPerfil datos;
    QString error; // why it failed, for the debug console
};

// Reads a reply of datos_perfil.php: one JSON object holding the eleven keys, each a text (other
// keys ignored); pure.
DatosPerfilResult parseDatosPerfil(const ServiceReply& reply);

// Posts "usuario" to datos_perfil.php with no time limit; `done` gets the parsed reply while
// `context` exists.
void datos_perfil(ServiceClient& client, const DatosPerfilInput& input, QObject* context,
                  std::function<void(const DatosPerfilResult&)> done);

} // namespace vt
