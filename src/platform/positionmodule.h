#pragma once
// The interface of the position module: the part of the geolocation layer that runs Qt
// Positioning. It is a plugin of its own, loaded with the first question a screen asks of the
// location service, so that starting the terminal loads none of Qt Positioning. This header is
// all the program and the module share: the interface and plain values; no compiled code.
#include "platform/geolocation.h"

#include <QtPlugin>
#include <memory>

namespace vt::positionmodule {

// The failure of a position asked for on a system without a location service: given by the module
// and by the program alike (when the module cannot be loaded).
inline QString noServiceText()
{
    return QStringLiteral("No hay servicio de ubicación.");
}

class Module {
public:
    virtual ~Module() = default;
    // The geolocation layer over the system's default position source, made when first asked
    // for; a system without one reports the service off and fails every position.
    virtual std::unique_ptr<Geolocation> createGeolocation() = 0;
};

} // namespace vt::positionmodule

#define VT_POSITION_MODULE_IID "com.velmora.terminal.PositionModule/1.0"
// The module's metadata also names the version of the build it belongs to ("MetaData" holds
// {"version": "<version>"}): only the module of the program's own build is loaded.
Q_DECLARE_INTERFACE(vt::positionmodule::Module, VT_POSITION_MODULE_IID)
