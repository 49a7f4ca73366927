/*
 * Stores a branch choice in three writes. Each write stands left of its &&, so a failed one lowers
 * the result without skipping the rest.
 */
#include "setup/branchsettings.h"

#include "settings/store.h"

namespace vt {

bool guardar_prefs_sucursales_configuracion(SettingsStore& store, const QString& clockType,
                                            const QString& branchId, const QString& branchName)
{
    bool persisted = store.write(keys::tipoChecador, clockType);
    persisted = store.write(keys::sucursal, branchId) && persisted;
    persisted = store.write(keys::nsucursal, branchName) && persisted;
    return persisted;
}

} // namespace vt
