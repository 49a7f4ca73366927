#pragma once
#include <QString>

namespace vt {

// What tells the four clock-in screens apart. Everything else is one road.
struct ClockInVariant {
    // What the screen asks of the platform before it can take registrations.
    enum class Permissions {
        LocationThenCamera, // service, location permission, position, then the camera permission
        LocationOnly,       // service, location permission, position
        CameraAndStorage,   // the camera and the storage permissions, no location at all
        None,
    };

    bool photo = true;    // camera, preview box, photo before the worker check, multipart upload
    bool location = true; // position read before the buttons appear, sent with the record
    Permissions permissions = Permissions::LocationThenCamera;
    bool locationPermissionLine = false; // writes "Permiso actual de ubicación: ..." when checking
    bool followsLifecycle = true;        // "resumed" runs the permission step again
    bool overlayDuringWorkerCheck = false;
    QString question;                        // between the worker's name and the record kind
    QString uploadFailurePrefix;             // before the failure's text of a multipart upload
    bool dismissOverlayAfterMessage = false; // "Aceptar" dismisses the overlay a moment later

    static ClockInVariant completo();
    static ClockInVariant sinFoto();
    static ClockInVariant sinUbicacion();
    static ClockInVariant sinNada();
};

inline ClockInVariant ClockInVariant::completo()
{
    ClockInVariant v;
    // Spelled so on purpose: the full screen's question reads this way.
    v.question = QStringLiteral(", Realmentessss quieres registrar tu ");
    return v;
}

inline ClockInVariant ClockInVariant::sinFoto()
{
    ClockInVariant v;
    v.photo = false;
    v.permissions = Permissions::LocationOnly;
    v.locationPermissionLine = true;
    v.overlayDuringWorkerCheck = true;
    v.question = QStringLiteral(", Realmente quieres registrar tu ");
    return v;
}

inline ClockInVariant ClockInVariant::sinUbicacion()
{
    ClockInVariant v;
    v.location = false;
    v.permissions = Permissions::CameraAndStorage;
    v.followsLifecycle = false;
    v.question = QStringLiteral(", Realmente quieres registrar tu ");
    v.uploadFailurePrefix = QStringLiteral("errorr: "); // spelled so on purpose
    return v;
}

inline ClockInVariant ClockInVariant::sinNada()
{
    ClockInVariant v;
    v.photo = false;
    v.location = false;
    v.permissions = Permissions::None;
    v.followsLifecycle = false;
    v.overlayDuringWorkerCheck = true;
    v.question = QStringLiteral(", Realmente quieres registrar tu ");
    v.dismissOverlayAfterMessage = true;
    return v;
}

} // namespace vt
