/*
 * Hands each caller a new SourceGeolocation as a plain Geolocation, owned by the caller.
 */
#include "platform/positionmodule/systemposition.h"

#include "platform/positionmodule/sourcegeolocation.h"

namespace vt::positionmodule {

std::unique_ptr<Geolocation> SystemPositionModule::createGeolocation()
{
    return std::make_unique<SourceGeolocation>();
}

} // namespace vt::positionmodule
