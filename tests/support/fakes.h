#pragma once
// Fakes of the platform layers for tests. Like the real layers they answer asynchronously, from
// zero-timers on the UI thread, so code under test sees the same ordering; nothing answers once
// the fake (or, for the camera, the controller) is gone.
//
// Every fake can write what it is asked, at the moment it is asked, into a shared journal
// (FakePlatform connects all of them to FakePlatform::journal), e.g.
//   "geolocation.isServiceEnabled", "geolocation.checkPermission", "geolocation.currentPosition",
//   "permissions.status(camera)", "permissions.request(storage)", "camera.list",
//   "camera.create(Cámara 1)", "camera.open(Cámara 1)", "camera.preview(Cámara 1)",
//   "camera.picture(Cámara 1)", "camera.release(Cámara 1)", "shell.openLocationSettings",
//   "urls.open(https://x)", "lifecycle.exit".

#include "platform/camera.h"
#include "platform/geolocation.h"
#include "platform/lifecycle.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/urlopener.h"

#include <QColor>
#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <vector>

namespace vt::testing {

class FakeCameraLayer;

// One opened fake camera; created by FakeCameraLayer::createController.
class FakeCameraController : public CameraController {
    Q_OBJECT
public:
    FakeCameraController(FakeCameraLayer* layer, const CameraDescription& description);
    ~FakeCameraController() override;

    const CameraDescription& description() const override { return description_; }
    // Answers after the layer's openDelayMs: ok, or the layer's open failure for this camera.
    void open(OpenDone done) override;
    bool isInitialized() const override { return initialized_; }
    // A QLabel "vista previa" (object name "fakeCameraPreview").
    QWidget* createPreview(QWidget* parent) override;
    // Writes a picture file (size and format from the layer) or fails with the layer's
    // pictureError, or with "La cámara no está activa." when not open.
    void takePicture(PictureDone done) override;
    // Cancels a pending open or picture (no answer for them) and answers done from a zero-timer.
    void release(std::function<void()> done) override;

    // The camera goes away while open (unplugged, or taken by another program): it is no longer
    // initialized, as the real layer reports it.
    void lose() { initialized_ = false; }

    int releaseCount() const { return releaseCount_; }

private:
    void log(const QString& what) const;

    QPointer<FakeCameraLayer> layer_;
    CameraDescription description_;
    bool initialized_ = false;
    int releaseCount_ = 0;
    quint64 generation_ = 0;
};

class FakeCameraLayer : public QObject, public CameraLayer {
    Q_OBJECT
public:
    FakeCameraLayer();
    ~FakeCameraLayer() override;

    // Adds a camera "fake-<n>"; openError non-empty makes opening it fail with that text.
    CameraDescription addCamera(const QString& name,
                                CameraDescription::Facing facing = CameraDescription::Facing::Front,
                                const QString& openError = {});

    QList<CameraDescription> availableCameras(bool* ok = nullptr) override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera) override;

    // The fill colour of the n-th picture (1-based): every shot differs from the one before.
    static QColor shotColour(int shot);
    // The picture file every shot replaces, "<temp dir>/foto.<ext of pictureFormat>".
    QString picturePath() const;

    // Configuration.
    QList<CameraDescription> cameras;
    bool listFails = false;            // availableCameras reports ok == false, no cameras
    QMap<QString, QString> openErrors; // camera id -> open failure text
    int openDelayMs = 0;               // open answers after this long
    QSize pictureSize{640, 480};
    QByteArray pictureFormat = "JPEG"; // any format QImageWriter writes ("PNG", "BMP", ...)
    QString pictureError;              // non-empty: takePicture fails with it
    QStringList* journal = nullptr;

    // What happened.
    int listCalls = 0;
    int controllersCreated = 0;
    int controllersAlive = 0;
    int opens = 0;
    int releases = 0;
    int picturesTaken = 0;
    int previewsCreated = 0;
    QPointer<QWidget> lastPreview;
    QPointer<FakeCameraController> lastController;
    QStringList openedNames; // camera names in the order open() was called

private:
    friend class FakeCameraController;
    QTemporaryDir dir_;
    int nextId_ = 1;
};

class FakeGeolocation : public QObject, public Geolocation {
    Q_OBJECT
public:
    void isServiceEnabled(std::function<void(bool)> done) override;
    void checkPermission(std::function<void(LocationPermission)> done) override;
    // Immediate mode (default): answers from a zero-timer with `position`, or fails with
    // positionError when it is set. Manual mode: waits for answerPositions()/failPositions().
    void currentPosition(PositionDone done) override;

    int pendingPositions() const { return int(pending_.size()); }
    // Answers every waiting request (from a zero-timer) with `position`.
    void answerPositions();
    void failPositions(const QString& error);

    // Configuration.
    bool serviceEnabled = true;
    LocationPermission permission = LocationPermission::WhileInUse;
    Position position{-34.60370, -58.38160};
    QString positionError;
    bool manualPositions = false;
    QStringList* journal = nullptr;

    // What happened.
    int serviceChecks = 0;
    int permissionChecks = 0;
    int positionRequests = 0;
    int positionsAnswered = 0;

private:
    void log(const QString& what) const;
    std::vector<PositionDone> pending_;
};

class FakePermissionLayer : public QObject, public PermissionLayer {
    Q_OBJECT
public:
    // status answers statuses[permission] (Granted when not set).
    void status(Permission permission, Done done) override;
    // request answers requestAnswers[permission] (Granted when not set) and stores it as the
    // new status.
    void request(Permission permission, Done done) override;

    static QString name(Permission permission); // "camera", "storage"

    QMap<Permission, PermissionStatus> statuses;
    QMap<Permission, PermissionStatus> requestAnswers;
    QStringList* journal = nullptr;

    QMap<Permission, int> statusCalls;
    QMap<Permission, int> requestCalls;
};

class FakeLifecycle : public Lifecycle {
    Q_OBJECT
public:
    explicit FakeLifecycle(QObject* parent = nullptr)
        : Lifecycle(parent)
    {
    }
    // Counts the request; nothing ends.
    void requestExit() override;
    // Emits stateChanged at once (as the application object would).
    void emitState(State state) { emit stateChanged(state); }
    void resume() { emitState(State::Resumed); }

    int exitRequests = 0;
    QStringList* journal = nullptr;
};

class FakeUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl& url) const override;
    // Records every address it is given; true when canOpen and openResult.
    bool open(const QUrl& url) override;

    bool canOpenResult = true;
    bool openResult = true;
    QList<QUrl> opened;
    QStringList* journal = nullptr;
};

class FakeShell : public QObject, public Shell {
    Q_OBJECT
public:
    // Answers from a timer after delayMs: ok, or failure when `failure` is set.
    void openLocationSettings(Done done) override;

    int delayMs = 0;
    QString failure;
    int locationSettingsOpened = 0;
    QStringList* journal = nullptr;
};

// All fakes together; the journal collects what every fake is asked, in order.
struct FakePlatform {
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    vt::Platform platform();

    QStringList journal;
    FakeCameraLayer camera;
    FakeGeolocation geolocation;
    FakePermissionLayer permissions;
    FakeLifecycle lifecycle;
    FakeUrlOpener urls;
    FakeShell shell;
};

// The rights a file or folder gives to anyone but its owner, as the system keeps them: on Unix
// the group and other permission bits; on Windows its access list, read through Qt's NTFS
// permission lookup (the rights of Everyone, shown as "other"). Windows has no permission bits:
// there a private folder is private by the access list it inherits from the user's own
// temporary folder.
QFileDevice::Permissions rightsOfOthers(const QString& path);
// False where the system keeps no rights to read: Wine gives every folder of its Unix file
// system to everyone, the user's temporary folder included.
bool rightsOfOthersKept();

} // namespace vt::testing
