#pragma once
#include "platform/geolocation.h"
#include "platform/permissions.h"
#include "platform/platform.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vt {

// Asks the permission layer for each permission in turn: its status, and a request when it is
// denied. `done` runs once all have been answered, while `guard` lives.
void askPermissions(PermissionLayer* permissions, QList<Permission> which, QObject* guard,
                    std::function<void()> done);

// The location step of a clock-in screen (getPermission): the location service, the location
// permission, the position, and, where the screen has a camera, the camera permission after the
// position. Several runs may be under way at once; each successful read overwrites the position.
class LocationStep : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool permissionLine = false; // "Permiso actual de ubicación: ..." on each check
        bool cameraPermissionAfterPosition = false;
    };

    LocationStep(const Platform& platform, Options options, QObject* parent = nullptr);

    // One run; `done(ok)` when it has ended: false when the position could not be read or the
    // settings page, where it had to be opened, could not be.
    void getPermission(std::function<void(bool ok)> done = {});
    void getCurrentLocation(std::function<void(bool ok)> done);
    void openLocationSettings(std::function<void(bool ok)> done);

    std::optional<double> latitude() const { return latitude_; }
    std::optional<double> longitude() const { return longitude_; }
    bool located() const { return located_; }
    int permissionRetries() const { return permissionRetries_; }

signals:
    // A position was read.
    void changed();

private:
    using Done = std::shared_ptr<std::function<void(bool)>>;
    void serviceChecked(bool enabled, const Done& done);
    void permissionChecked(LocationPermission permission, const Done& done);
    void positionRead(bool ok, const Done& done);
    static void finish(const Done& done, bool ok);

    Platform platform_;
    Options options_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    bool located_ = false;
    int permissionRetries_ = 0;
};

} // namespace vt
