/*
 * Fetches an account's profile and turns the JSON reply into a DatosPerfil. datos_perfil() posts
 * the account and leaves the reading to parseDatosPerfil, which goes through a table of keys and
 * stops at the first one that is missing or not a text. A profile is therefore returned whole or
 * not at all.
 */
#include "service/datos_perfil.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vt {

namespace {

// No time limit.
const Script kScript{"datos_perfil.php", TimeLimit::None};

} // namespace

namespace service {

DatosPerfilResult parseDatosPerfil(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.text.toUtf8(), &parseError);
    // Tested before isObject(), since a failed parse also gives a document that is no object and
    // the parser's reason would be lost.
    if (parseError.error != QJsonParseError::NoError) {
        return unusableReply(
            reply, QStringLiteral("the reply is not JSON (%1)").arg(parseError.errorString()));
    }
    if (!document.isObject())
        return unusableReply(reply, QStringLiteral("the reply is not a JSON object"));
    const QJsonObject object = document.object();

    // Pairs a JSON key with the member that receives its value, so one loop can check and copy all
    // the texts.
    struct Key {
        QLatin1String name;
        QString DatosPerfil::*field;
    };
    // A new text in DatosPerfil needs a line here too, or it stays empty without any failure. Each
    // key listed becomes mandatory in the reply.
    static const Key keys[] = {
        {QLatin1String("imagen"), &DatosPerfil::imagen},
        {QLatin1String("nombre"), &DatosPerfil::nombre},
        {QLatin1String("idvelmora"), &DatosPerfil::idvelmora},
        {QLatin1String("puesto"), &DatosPerfil::puesto},
        {QLatin1String("correo"), &DatosPerfil::correo},
        {QLatin1String("telmovil"), &DatosPerfil::telmovil},
        {QLatin1String("telfijo"), &DatosPerfil::telfijo},
        {QLatin1String("pais"), &DatosPerfil::pais},
        {QLatin1String("estado"), &DatosPerfil::estado},
        {QLatin1String("ciudad"), &DatosPerfil::ciudad},
        {QLatin1String("direccion"), &DatosPerfil::direccion},
    };
    DatosPerfil result;
    for (const Key& key : keys) {
        const QJsonValue value = object.value(key.name);
        // An empty text is accepted. A null is refused and reported as "not a text", because only
        // an absent key reads as undefined.
        if (!value.isString()) {
            return unusableReply(
                reply, QStringLiteral("\"%1\" is %2")
                           .arg(key.name, value.isUndefined() ? QStringLiteral("missing")
                                                              : QStringLiteral("not a text")));
        }
        result.*key.field = value.toString();
    }
    return result;
}

void datos_perfil(ServiceClient& client, const DatosPerfilInput& input, QObject* context,
                  std::function<void(const DatosPerfilResult&)> done)
{
    post(client, kScript, {{QStringLiteral("usuario"), input.usuario}}, context, &parseDatosPerfil,
         std::move(done));
}

} // namespace service

} // namespace vt
