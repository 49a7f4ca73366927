// The profile reply: one JSON object of eleven texts.
#include "service/datos_perfil.h"
#include "replyinput.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const vt::DatosPerfilResult result = vt::parseDatosPerfil(reply);
    FUZZ_CHECK(result.ok == result.error.isEmpty());
    if (!result.ok) {
        FUZZ_CHECK(result.datos == vt::DatosPerfil());
        return 0;
    }
    // The profile written back as an object reads the same.
    const vt::DatosPerfil& datos = result.datos;
    const QJsonObject object = {
        {QStringLiteral("imagen"), datos.imagen},
        {QStringLiteral("nombre"), datos.nombre},
        {QStringLiteral("idvelmora"), datos.idvelmora},
        {QStringLiteral("puesto"), datos.puesto},
        {QStringLiteral("correo"), datos.correo},
        {QStringLiteral("telmovil"), datos.telmovil},
        {QStringLiteral("telfijo"), datos.telfijo},
        {QStringLiteral("pais"), datos.pais},
        {QStringLiteral("estado"), datos.estado},
        {QStringLiteral("ciudad"), datos.ciudad},
        {QStringLiteral("direccion"), datos.direccion},
    };
    const QString written = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const vt::DatosPerfilResult again = vt::parseDatosPerfil(vtfuzz::reply(written));
    FUZZ_CHECK(again.ok && again.datos == datos);
    return 0;
}
