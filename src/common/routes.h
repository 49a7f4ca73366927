#pragma once
#include <QString>
#include <optional>

namespace vt::routes {

// The named routes of the terminal.
inline const QString home = QStringLiteral("/home");
inline const QString perfil = QStringLiteral("/perfil");
inline const QString completo = QStringLiteral("/completo");
inline const QString sinUbicacion = QStringLiteral("/sinubicacion");
inline const QString sinFoto = QStringLiteral("/sinfoto");
inline const QString sinNada = QStringLiteral("/sinnada");
inline const QString calendario = QStringLiteral("/calendario");
inline const QString beneficios = QStringLiteral("/beneficios");

// The clock-in route of a clock type: "1" completo, "2" sinFoto, "3" sinUbicacion, "4" sinNada;
// nothing for any other text (the terminal stays where it is).
std::optional<QString> forClockType(const QString& clockType);

} // namespace vt::routes
