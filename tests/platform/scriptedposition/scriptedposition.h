#pragma once
// A position module for tests: it takes the place of the real one and gives fixed answers that
// the program's layer never gives by itself, so a test sees that answers come from the module.
#include "platform/positionmodule.h"

#include <QObject>

namespace vt::testing {

// Service on, permission "always", the position 12.5, -7.25; each answer from the event loop.
class ScriptedPositionModule : public QObject, public positionmodule::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VT_POSITION_MODULE_IID FILE "vtposition.json")
    Q_INTERFACES(vt::positionmodule::Module)
public:
    std::unique_ptr<Geolocation> createGeolocation() override;
};

} // namespace vt::testing
