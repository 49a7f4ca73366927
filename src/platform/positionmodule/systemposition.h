#pragma once
#include "platform/positionmodule.h"

#include <QObject>

namespace vt::positionmodule {

// The position module over Qt Positioning.
class SystemPositionModule : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VT_POSITION_MODULE_IID FILE "vtposition.json")
    Q_INTERFACES(vt::positionmodule::Module)
public:
    std::unique_ptr<Geolocation> createGeolocation() override;
};

} // namespace vt::positionmodule
