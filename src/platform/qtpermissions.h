#pragma once
#include "platform/permissions.h"

#include <QObject>

namespace vt {

// Desktop Qt 6.4 has no runtime permission API (QPermission arrived in Qt 6.5): the desktop
// grants an application its camera and files by itself, or refuses when the device is used.
// Every status and every request therefore answers Granted, from the event loop.
class QtPermissionLayer : public PermissionLayer {
public:
    void status(Permission permission, Done done) override;
    void request(Permission permission, Done done) override;

private:
    QObject context_;
};

} // namespace vt
