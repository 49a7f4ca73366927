#pragma once
#include "platform/platform.h"
#include "platform/qtcamera.h"
#include "platform/qtgeolocation.h"
#include "platform/qtlifecycle.h"
#include "platform/qtpermissions.h"
#include "platform/qtshell.h"
#include "platform/qturlopener.h"

namespace vt {

// One instance of each Qt implementation, for the application. Create it after the
// QApplication, keep it alive as long as any screen uses platform().
class QtPlatform {
public:
    // simulatedPosition: see QtGeolocation.
    explicit QtPlatform(const QString& simulatedPosition = {})
        : geolocation(simulatedPosition)
    {
    }
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    Platform platform();

    QtCameraLayer camera;
    QtGeolocation geolocation;
    QtPermissionLayer permissions;
    QtLifecycle lifecycle;
    QtUrlOpener urls;
    QtShell shell;
};

} // namespace vt
