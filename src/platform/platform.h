#pragma once

namespace vt {

class CameraLayer;
class Geolocation;
class PermissionLayer;
class Lifecycle;
class UrlOpener;
class Shell;

// The platform layers a screen may use. Not owned.
struct Platform {
    CameraLayer* camera = nullptr;
    Geolocation* geolocation = nullptr;
    PermissionLayer* permissions = nullptr;
    Lifecycle* lifecycle = nullptr;
    UrlOpener* urls = nullptr;
    Shell* shell = nullptr;
};

} // namespace vt
