#pragma once
#include <QString>
#include <optional>

namespace vt {

class SettingsStore;

// guardar_prefs_sucursales_configuracion: writes "tipo_checador", "sucursal" and "nsucursal", in
// this order, each write persisted before the next. The sign-in screen passes no branch name
// (stored as ""); the branch selection passes the chosen entry's name. True when all three
// writes were persisted.
bool guardar_prefs_sucursales_configuracion(SettingsStore& store, const QString& clockType,
                                            const QString& branchId,
                                            const QString& branchName = QString());

} // namespace vt
