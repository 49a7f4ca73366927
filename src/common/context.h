#pragma once
#include "platform/platform.h"

#include <QString>
#include <QUrl>
#include <chrono>

namespace vt {

// The message when a write of the stored settings could not be saved; the store's own
// description follows.
inline const QString kSettingsNotSaved = QStringLiteral("No se pudo guardar la configuración: ");

class Navigator;
class OverlayHost;
class SettingsStore;
class ServiceClient;
class ImageLoader;

// The waits of the terminal; tests shorten them.
struct Timings {
    std::chrono::milliseconds requestTimeout{90000};
    std::chrono::milliseconds pictureDelay{500};
    std::chrono::milliseconds cameraReleaseWait{1000};
    std::chrono::milliseconds overlayDismissDelay{250};
};

// What every screen is built with. Nothing here is owned by the context.
struct AppContext {
    Navigator* navigator = nullptr;
    OverlayHost* overlay = nullptr;
    SettingsStore* store = nullptr;
    ServiceClient* service = nullptr;
    ImageLoader* images = nullptr;
    Platform platform;
    Timings timings;
    QUrl serviceBase;
    QUrl privacyUrl;
    QUrl profilePhotoUrl;
};

} // namespace vt
