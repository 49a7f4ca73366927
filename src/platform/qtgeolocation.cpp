/*
 * Answers location questions in one of two ways, fixed at construction: forwarded to a
 * SourceGeolocation, or answered here from a simulated position. Each question first asks
 * system(); a non-null layer takes the callback over, while null leads to the simulated branch,
 * which answers through later().
 */
#include "platform/qtgeolocation.h"

#include "platform/sourcegeolocation.h"

#include <QDebug>
#include <QTimer>
#include <cmath>

namespace vt {

QtGeolocation::QtGeolocation(const QString& simulatedPosition)
    : simulated_(simulatedPosition.trimmed())
{
    // Malformed text only warns here. It stays set, so system() keeps returning null and
    // currentPosition() answers with an error.
    Position unused;
    if (!simulated_.isEmpty() && !parsePosition(simulated_, &unused))
        qWarning() << "Simulated position is not 'lat,lon':" << simulated_;
}

// The system's layer goes with this one, and with it every answer still to come.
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
    if (!system_ && simulated_.isEmpty())
        system_ = std::make_unique<SourceGeolocation>();
    return system_.get();
}

void QtGeolocation::later(std::function<void()> done)
{
    // With context_ as the receiver, destroying this layer drops callbacks still waiting.
    QTimer::singleShot(0, &context_, std::move(done));
}

void QtGeolocation::isServiceEnabled(std::function<void(bool)> done)
{
    if (Geolocation* positions = system())
        return positions->isServiceEnabled(std::move(done));
    later([done = std::move(done)] { done(true); });
}

void QtGeolocation::checkPermission(std::function<void(LocationPermission)> done)
{
    if (Geolocation* positions = system())
        return positions->checkPermission(std::move(done));
    // A simulated position: nothing refuses.
    later([done = std::move(done)] { done(LocationPermission::WhileInUse); });
}

void QtGeolocation::currentPosition(PositionDone done)
{
    if (Geolocation* positions = system())
        return positions->currentPosition(std::move(done));
    Position position;
    const bool ok = parsePosition(simulated_, &position);
    const QString error =
        ok ? QString() : QStringLiteral("Posición simulada no válida: ") + simulated_;
    later([done = std::move(done), ok, position, error] { done(ok, position, error); });
}

} // namespace vt
