/*
 * Gathers pointers to this object's members, which keep their ownership.
 */
#include "platform/qtplatform.h"

namespace vt {

Platform QtPlatform::platform()
{
    return Platform{&camera, &geolocation, &permissions, &lifecycle, &urls, &shell};
}

} // namespace vt
