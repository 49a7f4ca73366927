#pragma once
#include "platform/geolocation.h"
#include "platform/modules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace vt {

// The position module: Qt Positioning.
ModuleKind positionModule();

// The geolocation layer over Qt Positioning. Qt Positioning runs in the position module, which is
// loaded with the first question asked of the layer: until a screen asks, the terminal holds none
// of it. Without the module the layer answers as a system without a location service.
class QtGeolocation : public Geolocation {
public:
    // simulatedPosition: "lat,lon" answers that position at once, without any source or module
    // (demo builds only); empty uses the system's default source. The default is the build
    // setting vt::build::simulatedPosition.
    explicit QtGeolocation(QStringList moduleFolders = defaultModuleFolders());
    QtGeolocation(QStringList moduleFolders, const QString& simulatedPosition);
    ~QtGeolocation() override;

    void isServiceEnabled(std::function<void(bool)> done) override;
    void checkPermission(std::function<void(LocationPermission)> done) override;
    void currentPosition(PositionDone done) override;

    // "lat,lon" in decimal degrees; false unless both are numbers within range.
    static bool parsePosition(const QString& text, Position* position);

private:
    // The module's layer, made at the first call; null with a simulated position and when the
    // module cannot be loaded.
    Geolocation* system();
    // done() from the event loop, while this layer lives.
    void later(std::function<void()> done);

    QObject context_;
    QString simulated_;
    ModuleLoader module_;
    std::unique_ptr<Geolocation> system_;
};

} // namespace vt
