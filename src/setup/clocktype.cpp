/*
 * Turns a clock type into its route and stores a branch choice. The two are independent: storing
 * does not check that the clock type has a route.
 */
#include "setup/clocktype.h"

#include "settings/store.h"

namespace vt {

std::optional<QString> routeForClockType(const QString& clockType)
{
    // The comparison is exact, so "01" or "1 " gives no route.
    if (clockType == QLatin1String("1"))
        return QStringLiteral("/completo");
    if (clockType == QLatin1String("2"))
        return QStringLiteral("/sinfoto");
    if (clockType == QLatin1String("3"))
        return QStringLiteral("/sinubicacion");
    if (clockType == QLatin1String("4"))
        return QStringLiteral("/sinnada");
    return std::nullopt;
}

bool guardar_prefs_sucursales_configuracion(SettingsStore& store, const QString& clockType,
                                            const QString& branchId, const QString& branchName)
{
    bool persisted = store.write(keys::tipoChecador, clockType);
    // With the operands swapped, a failed first write would skip this one.
    persisted = store.write(keys::sucursal, branchId) && persisted;
    persisted = store.write(keys::nsucursal, branchName) && persisted;
    return persisted;
}

} // namespace vt
