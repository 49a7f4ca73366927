/*
 * Stands in for the camera, location, permissions, lifecycle, address opener and shell, so that
 * tests can set the answers and count the calls. A call is counted or journalled at once, while
 * answers given through a callback come later from a timer tied to the fake, which Qt drops if the
 * fake is destroyed first. Most answers are fixed when the call is made, so changing a setting
 * afterwards affects the next call and not the waiting one. Camera controllers read their settings
 * from the layer that created them and report back to its counters. FakePlatform joins the fakes
 * and gives them one journal.
 */
#include "support/fakes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#ifdef Q_OS_WIN
// Qt's switch for reading access lists into QFileInfo::permissions() (see QFileDevice).
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace vt::testing {

namespace {

// A fake used on its own has no journal; its calls are then counted but not written down.
void append(QStringList* journal, const QString& entry)
{
    if (journal)
        journal->append(entry);
}

} // namespace

// --- camera ---------------------------------------------------------------------------------

FakeCameraController::FakeCameraController(FakeCameraLayer* layer,
                                           const CameraDescription& description)
    : layer_(layer)
    , description_(description)
{
    // Paired with the destructor, so controllersAlive shows whether the code under test let go of
    // its controllers. The layer is held by a QPointer, so a controller may outlive it.
    if (layer_)
        ++layer_->controllersAlive;
}

FakeCameraController::~FakeCameraController()
{
    if (layer_)
        --layer_->controllersAlive;
}

void FakeCameraController::log(const QString& what) const
{
    // Both values go into one arg() call, which fills the places in a single pass: a name that
    // contains "%1" stays as it is.
    if (layer_)
        append(layer_->journal, QStringLiteral("camera.%1(%2)").arg(what, description_.name));
}

void FakeCameraController::open(OpenDone done)
{
    log(QStringLiteral("open"));
    QString error;
    int delay = 0;
    if (layer_) {
        ++layer_->opens;
        layer_->openedNames.append(description_.name);
        // Looked up by id, so two cameras with the same name can behave differently. A camera
        // without an entry gives an empty text, which means success.
        error = layer_->openErrors.value(description_.id);
        delay = layer_->openDelayMs;
    } else {
        error = QStringLiteral("La cámara ya no está disponible.");
    }
    // The number tells whether release() came in between. Opened at 0 and then released, the
    // controller is at 1 when the timer fires; 0 and 1 differ, so `done` is not called.
    const quint64 generation = generation_;
    QTimer::singleShot(delay, this, [this, generation, error, done = std::move(done)] {
        if (generation != generation_)
            return; // released meanwhile
        // Set before the callback, so code inside it already sees isInitialized() with the new
        // value.
        initialized_ = error.isEmpty();
        done(initialized_, error);
    });
}

QWidget* FakeCameraController::createPreview(QWidget* parent)
{
    log(QStringLiteral("preview"));
    auto* label = new QLabel(QStringLiteral("vista previa"), parent);
    label->setObjectName(QStringLiteral("fakeCameraPreview"));
    label->setAlignment(Qt::AlignCenter);
    if (layer_) {
        ++layer_->previewsCreated;
        layer_->lastPreview = label;
    }
    return label;
}

void FakeCameraController::takePicture(PictureDone done)
{
    log(QStringLiteral("picture"));
    QString error;
    // Judged when the picture is asked for: a request made while open() is still waiting fails,
    // even if the camera is ready by the time the answer comes. An inactive camera is reported
    // ahead of a missing layer or a set pictureError.
    if (!initialized_)
        error = QStringLiteral("La cámara no está activa.");
    else if (!layer_)
        error = QStringLiteral("La cámara ya no está disponible.");
    else
        error = layer_->pictureError;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation, error, done = std::move(done)] {
        if (generation != generation_)
            return;
        // The layer is tested again because it can be destroyed between the request and this
        // timer.
        if (!error.isEmpty() || !layer_) {
            done(false,
                 error.isEmpty() ? QStringLiteral("La cámara ya no está disponible.") : error);
            return;
        }
        // Counted before the file is written, so a failed write uses up a number and its colour
        // too.
        const int shot = ++layer_->picturesTaken;
        QImage image(layer_->pictureSize, QImage::Format_RGB32);
        image.fill(FakeCameraLayer::shotColour(shot));
        {
            // A black top-left quarter shows which way up the picture is.
            QPainter painter(&image);
            // For the default 640 by 480 picture this is the 320 by 240 corner. The block ends the
            // painter before the image is written.
            painter.fillRect(0, 0, image.width() / 2, image.height() / 2, Qt::black);
        }
        const QString path = layer_->picturePath();
        {
            // Closed before the picture is handed over, as a real camera's file is: on Windows
            // a file still open cannot be removed.
            QImageWriter writer(path, layer_->pictureFormat);
            // A high quality keeps JPEG from moving the fill far from shotColour(), which matters
            // to a test that compares colours.
            writer.setQuality(95);
            if (!writer.write(image)) {
                done(false,
                     QStringLiteral("No se pudo escribir la foto: ") + writer.errorString());
                return;
            }
        }
        done(true, path);
    });
}

void FakeCameraController::release(std::function<void()> done)
{
    log(QStringLiteral("release"));
    // Makes the waiting open and picture answers stale. The answer to release() itself does not
    // look at this number, so a second release does not cancel the first one's callback.
    ++generation_;
    ++releaseCount_;
    initialized_ = false;
    if (layer_)
        ++layer_->releases;
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done();
    });
}

FakeCameraLayer::FakeCameraLayer() = default;
FakeCameraLayer::~FakeCameraLayer() = default;

CameraDescription FakeCameraLayer::addCamera(const QString& name, CameraDescription::Facing facing,
                                             const QString& openError)
{
    // Ids count up from "fake-1" and are not used again, even if a test takes a camera out of
    // `cameras`.
    CameraDescription camera{QStringLiteral("fake-%1").arg(nextId_++), name, facing};
    cameras.append(camera);
    if (!openError.isEmpty())
        openErrors.insert(camera.id, openError);
    return camera;
}

QList<CameraDescription> FakeCameraLayer::availableCameras(bool* ok)
{
    ++listCalls;
    append(journal, QStringLiteral("camera.list"));
    // Unlike the camera's other answers this one is immediate. `ok` may be null, and a failing
    // list leaves `cameras` untouched for when listFails is cleared.
    if (ok)
        *ok = !listFails;
    return listFails ? QList<CameraDescription>() : cameras;
}

std::unique_ptr<CameraController> FakeCameraLayer::createController(const CameraDescription& camera)
{
    append(journal, QStringLiteral("camera.create(%1)").arg(camera.name));
    ++controllersCreated;
    auto controller = std::make_unique<FakeCameraController>(this, camera);
    // The caller owns the controller; the layer keeps a QPointer, which turns null when the
    // controller is destroyed.
    lastController = controller.get();
    return controller;
}

QColor FakeCameraLayer::shotColour(int shot)
{
    // The hue moves on by 67 degrees a shot: 67 for the first, 134 for the second, and 402 - 360 =
    // 42 for the sixth. As 67 and 360 share no factor, a hue returns after 360 shots.
    return QColor::fromHsv((shot * 67) % 360, 200, 230);
}

QString FakeCameraLayer::picturePath() const
{
    // "JPEG" gives "foto.jpeg". The name follows the current pictureFormat, so changing the format
    // also changes the path returned for earlier shots.
    return dir_.filePath(QStringLiteral("foto.") + QString::fromLatin1(pictureFormat.toLower()));
}

// --- geolocation ----------------------------------------------------------------------------

void FakeGeolocation::log(const QString& what) const
{
    append(journal, QStringLiteral("geolocation.") + what);
}

void FakeGeolocation::isServiceEnabled(std::function<void(bool)> done)
{
    ++serviceChecks;
    log(QStringLiteral("isServiceEnabled"));
    const bool enabled = serviceEnabled;
    QTimer::singleShot(0, this, [done = std::move(done), enabled] { done(enabled); });
}

void FakeGeolocation::checkPermission(std::function<void(LocationPermission)> done)
{
    ++permissionChecks;
    log(QStringLiteral("checkPermission"));
    const LocationPermission answer = permission;
    QTimer::singleShot(0, this, [done = std::move(done), answer] { done(answer); });
}

void FakeGeolocation::currentPosition(PositionDone done)
{
    ++positionRequests;
    log(QStringLiteral("currentPosition"));
    // In manual mode neither `position` nor positionError is read here; the answer is chosen when
    // the test releases the queue.
    if (manualPositions) {
        pending_.push_back(std::move(done));
        return;
    }
    const Position answer = position;
    const QString error = positionError;
    QTimer::singleShot(0, this, [this, done = std::move(done), answer, error] {
        ++positionsAnswered;
        done(error.isEmpty(), error.isEmpty() ? answer : Position{}, error);
    });
}

void FakeGeolocation::answerPositions()
{
    std::vector<PositionDone> waiting;
    // Swapping empties the queue before any callback runs. pendingPositions() is 0 at once, and a
    // callback that asks again joins the new queue instead of being answered in this round.
    waiting.swap(pending_);
    const Position answer = position;
    QTimer::singleShot(0, this, [this, waiting = std::move(waiting), answer] {
        for (const PositionDone& done : waiting) {
            ++positionsAnswered;
            done(true, answer, QString());
        }
    });
}

void FakeGeolocation::failPositions(const QString& error)
{
    std::vector<PositionDone> waiting;
    waiting.swap(pending_);
    QTimer::singleShot(0, this, [this, waiting = std::move(waiting), error] {
        for (const PositionDone& done : waiting) {
            ++positionsAnswered;
            done(false, Position{}, error);
        }
    });
}

// --- permissions ----------------------------------------------------------------------------

QString FakePermissionLayer::name(Permission permission)
{
    return permission == Permission::Camera ? QStringLiteral("camera") : QStringLiteral("storage");
}

void FakePermissionLayer::status(Permission permission, Done done)
{
    ++statusCalls[permission];
    append(journal, QStringLiteral("permissions.status(%1)").arg(name(permission)));
    const PermissionStatus answer = statuses.value(permission, PermissionStatus::Granted);
    QTimer::singleShot(0, this, [done = std::move(done), answer] { done(answer); });
}

void FakePermissionLayer::request(Permission permission, Done done)
{
    ++requestCalls[permission];
    append(journal, QStringLiteral("permissions.request(%1)").arg(name(permission)));
    const PermissionStatus answer = requestAnswers.value(permission, PermissionStatus::Granted);
    // Stored now, ahead of the answer: a status() call made right after request() already gets the
    // new value.
    statuses[permission] = answer;
    QTimer::singleShot(0, this, [done = std::move(done), answer] { done(answer); });
}

// --- lifecycle, URLs, shell -----------------------------------------------------------------

void FakeLifecycle::requestExit()
{
    ++exitRequests;
    append(journal, QStringLiteral("lifecycle.exit"));
}

bool FakeUrlOpener::canOpen(const QUrl& url) const
{
    Q_UNUSED(url);
    return canOpenResult;
}

bool FakeUrlOpener::open(const QUrl& url)
{
    // Written down before the outcome is known, so refused addresses appear in the journal and in
    // `opened` too.
    append(journal, QStringLiteral("urls.open(%1)").arg(url.toString()));
    opened.append(url);
    return canOpen(url) && openResult;
}

void FakeShell::openLocationSettings(Done done)
{
    ++locationSettingsOpened;
    append(journal, QStringLiteral("shell.openLocationSettings"));
    const QString error = failure;
    QTimer::singleShot(delayMs, this,
                       [done = std::move(done), error] { done(error.isEmpty(), error); });
}

// --- all together ---------------------------------------------------------------------------

FakePlatform::FakePlatform()
{
    // The fakes point at this object's own journal, which is why FakePlatform cannot be copied.
    // The journal is declared first and so is destroyed after them.
    camera.journal = &journal;
    geolocation.journal = &journal;
    permissions.journal = &journal;
    lifecycle.journal = &journal;
    urls.journal = &journal;
    shell.journal = &journal;
}

vt::Platform FakePlatform::platform()
{
    // The pointers follow the order of vt::Platform's members and stay valid as long as this
    // FakePlatform lives.
    return vt::Platform{&camera, &geolocation, &permissions, &lifecycle, &urls, &shell};
}

QFileDevice::Permissions rightsOfOthers(const QString& path)
{
#ifdef Q_OS_WIN
    // The switch is a global counter. Raising and lowering it around this one query leaves other
    // permission reads as they were.
    ++qt_ntfs_permission_lookup;
    const QFileDevice::Permissions rights = QFileInfo(path).permissions();
    --qt_ntfs_permission_lookup;
    return rights & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
#else
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
#endif
}

bool rightsOfOthersKept()
{
#ifdef Q_OS_WIN
    // The user's temporary folder serves as the probe: if others have rights even there, the
    // rights read for folders inside it say nothing about privacy.
    return rightsOfOthers(QDir::tempPath()) == QFileDevice::Permissions();
#else
    return true;
#endif
}

} // namespace vt::testing
