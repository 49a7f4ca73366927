#pragma once
#include <QString>
#include <optional>

namespace vt {

class SettingsStore;

// The clock-in route of a clock type: "1" "/completo", "2" "/sinfoto", "3" "/sinubicacion",
// "4" "/sinnada"; nothing for any other text (the terminal stays where it is).
std::optional<QString> routeForClockType(const QString& clockType);

// guardar_prefs_sucursales_configuracion: writes "tipo_checador", "sucursal" and "nsucursal", in
// this order, each write persisted before the next. The sign-in screen passes no branch name
// (stored as ""); the branch selection passes the chosen entry's name. True when all three
// writes were persisted.
bool guardar_prefs_sucursales_configuracion(SettingsStore& store, const QString& clockType,
                                            const QString& branchId,
                                            const QString& branchName = QString());

} // namespace vt
