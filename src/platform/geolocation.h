#pragma once
#include <QString>
#include <functional>

namespace vt {

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always, Undetermined };

struct Position {
    double latitude = 0;
    double longitude = 0;
};

// Location service and permission as the system reports them. Answers arrive on the UI thread.
class Geolocation {
public:
    using PositionDone = std::function<void(bool ok, Position position, const QString& error)>;
    virtual ~Geolocation() = default;
    virtual void isServiceEnabled(std::function<void(bool)> done) = 0;
    virtual void checkPermission(std::function<void(LocationPermission)> done) = 0;
    // High accuracy, minimum distance 0, no time limit.
    virtual void currentPosition(PositionDone done) = 0;
};

QString toString(LocationPermission permission);

} // namespace vt
