/*
 * Turns a location permission into a fixed text, with the undetermined state reported as
 * unableToDetermine.
 */
#include "platform/geolocation.h"

namespace vt {

QString toString(LocationPermission permission)
{
    switch (permission) {
    case LocationPermission::Denied:
        return QStringLiteral("LocationPermission.denied");
    case LocationPermission::DeniedForever:
        return QStringLiteral("LocationPermission.deniedForever");
    case LocationPermission::WhileInUse:
        return QStringLiteral("LocationPermission.whileInUse");
    case LocationPermission::Always:
        return QStringLiteral("LocationPermission.always");
    case LocationPermission::Undetermined:
        return QStringLiteral("LocationPermission.unableToDetermine");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; without this return
    // the function would end without a result.
    return QStringLiteral("LocationPermission.unableToDetermine");
}

} // namespace vt
