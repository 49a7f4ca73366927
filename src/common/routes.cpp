/*
 * Maps a clock type to its route by exact comparison, so "01", " 1" or an empty text gives no
 * route.
 */
#include "common/routes.h"

namespace vt::routes {

std::optional<QString> forClockType(const QString& clockType)
{
    if (clockType == QLatin1String("1"))
        return completo;
    if (clockType == QLatin1String("2"))
        return sinFoto;
    if (clockType == QLatin1String("3"))
        return sinUbicacion;
    if (clockType == QLatin1String("4"))
        return sinNada;
    return std::nullopt;
}

} // namespace vt::routes
