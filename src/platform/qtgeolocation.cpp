#include "platform/qtgeolocation.h"

#include "buildconfig.h"
#include "platform/positionmodule.h"

#include <QDebug>
#include <QTimer>
#include <cmath>

namespace vt {

ModuleKind positionModule()
{
    return {build::positionModuleFile, VT_POSITION_MODULE_IID, "position module"};
}

QtGeolocation::QtGeolocation(QStringList moduleFolders)
    : QtGeolocation(std::move(moduleFolders), QString::fromUtf8(build::simulatedPosition))
{
}

QtGeolocation::QtGeolocation(QStringList moduleFolders, const QString& simulatedPosition)
    : simulated_(simulatedPosition.trimmed())
    , module_(std::move(moduleFolders), positionModule())
{
    Position unused;
    if (!simulated_.isEmpty() && !parsePosition(simulated_, &unused))
        qWarning() << "Simulated position is not 'lat,lon':" << simulated_;
}

// The module's layer goes first (it is declared after the loader), and with it every answer
// still to come.
QtGeolocation::~QtGeolocation() = default;

bool QtGeolocation::parsePosition(const QString& text, Position* position)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool latOk = false;
    bool lonOk = false;
    const double lat = parts[0].trimmed().toDouble(&latOk);
    const double lon = parts[1].trimmed().toDouble(&lonOk);
    if (!latOk || !lonOk || !std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 ||
        std::abs(lon) > 180)
        return false;
    position->latitude = lat;
    position->longitude = lon;
    return true;
}

Geolocation* QtGeolocation::system()
{
    if (!system_ && simulated_.isEmpty()) {
        // The loader tries once: a module that cannot be loaded is not looked for again.
        if (auto* positions = qobject_cast<positionmodule::Module*>(module_.instance()))
            system_ = positions->createGeolocation();
    }
    return system_.get();
}

void QtGeolocation::later(std::function<void()> done)
{
    QTimer::singleShot(0, &context_, std::move(done));
}

void QtGeolocation::isServiceEnabled(std::function<void(bool)> done)
{
    if (Geolocation* positions = system()) {
        positions->isServiceEnabled(std::move(done));
        return;
    }
    const bool enabled = !simulated_.isEmpty();
    later([done = std::move(done), enabled] { done(enabled); });
}

void QtGeolocation::checkPermission(std::function<void(LocationPermission)> done)
{
    if (Geolocation* positions = system()) {
        positions->checkPermission(std::move(done));
        return;
    }
    // A simulated position, or no location service at all: nothing refuses.
    later([done = std::move(done)] { done(LocationPermission::WhileInUse); });
}

void QtGeolocation::currentPosition(PositionDone done)
{
    if (Geolocation* positions = system()) {
        positions->currentPosition(std::move(done));
        return;
    }
    if (!simulated_.isEmpty()) {
        Position position;
        const bool ok = parsePosition(simulated_, &position);
        const QString error =
            ok ? QString() : QStringLiteral("Posición simulada no válida: ") + simulated_;
        later([done = std::move(done), ok, position, error] { done(ok, position, error); });
        return;
    }
    later([done = std::move(done)] { done(false, {}, positionmodule::noServiceText()); });
}

} // namespace vt
