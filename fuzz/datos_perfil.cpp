// The profile reply: one JSON object of eleven texts.
#include "service/datos_perfil.h"
#include "replyinput.h"

#include <QJsonDocument>
#include <QJsonObject>

// Parses the input as a profile and, when that works, writes the profile out as JSON and parses it
// again. Input that is no profile must give a failure with a description.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const vt::service::DatosPerfilResult result = vt::service::parseDatosPerfil(reply);
    const auto* read = std::get_if<vt::DatosPerfil>(&result);
    if (!read) {
        FUZZ_CHECK(!std::get<vt::service::Failure>(result).description.isEmpty());
        return 0;
    }
    // The profile written back as an object reads the same.
    const vt::DatosPerfil datos = *read;
    // The keys must be the ones the parser looks up. QJsonObject keeps them sorted, so the order
    // of this list does not reach the written text.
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
    const vt::service::DatosPerfilResult again =
        vt::service::parseDatosPerfil(vtfuzz::reply(written));
    // Compares the results, not just the profiles, so a second parse that ends in a failure is
    // caught as well.
    FUZZ_CHECK(again == result);
    return 0;
}
