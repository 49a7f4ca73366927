/*
 * Keeps one camera for a clock-in screen and takes it through a chain of callbacks: release of the
 * old one, a short wait, the permission step, the listing, and the opening. Start-ups may overlap,
 * so late answers compare the controller they were asked of with camera_ before touching shared
 * state. Callbacks that may outlive the session check a QPointer to it first. preparing_ and
 * opening_ cover the two halves of a start-up, and photoCamera_ marks the controller that a
 * running photo still needs.
 */
#include "clockin/camerasession.h"

#include "clockin/log.h"
#include "clockin/photo.h"
#include "ui/style.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

namespace vt {

namespace {
// Ownership leaves the unique_ptr here: the controller lives on until its release has answered and
// then deletes itself from the event loop. The session can therefore be destroyed without waiting
// for the camera.
void forget(std::unique_ptr<CameraController> camera)
{
    CameraController* released = camera.release();
    released->release([released] { released->deleteLater(); });
}
} // namespace

CameraSession::CameraSession(CameraLayer* layer, std::chrono::milliseconds releaseWait,
                             PermissionStep permissionStep, QObject* parent)
    : QObject(parent)
    , layer_(layer)
    , releaseWait_(releaseWait)
    , permissionStep_(std::move(permissionStep))
    , icon_(style::icon::cameraRear)
{
}

CameraSession::~CameraSession()
{
    if (camera_)
        forget(std::move(camera_));
}

// With no camera held, done() runs before this returns; otherwise it runs from the controller's
// answer, and not at all once the session is gone.
void CameraSession::release(std::function<void()> done)
{
    CameraController* camera = camera_.get();
    if (!camera) {
        done();
        return;
    }
    QPointer<CameraSession> self(this);
    camera->release([self, camera, done = std::move(done)] {
        if (!self)
            return;
        // An overlapping start-up may have put another controller in camera_ by now; that one must
        // survive the answer of the old one.
        if (self->camera_.get() == camera) {
            self->camera_.reset();
            self->opening_ = false;
        }
        done();
    });
}

void CameraSession::stop()
{
    // The controller stays in camera_, unlike after release().
    if (camera_)
        camera_->release([] {});
    opening_ = false;
}

bool CameraSession::needsStart() const
{
    // The permission answer counts preparing_ down and sets opening_ in the same run of code, so
    // no event in between sees an idle session.
    return preparing_ == 0 && !opening_ && !ready();
}

void CameraSession::inicio(bool fromSwitch, std::function<void()> done)
{
    // A count, not a flag: with two overlapping start-ups it goes to 2, and the first answer
    // leaves 1, so needsStart() stays false.
    ++preparing_;
    if (camera_) {
        qDebug().noquote() << "Liberando cámara existente...";
        release([this, fromSwitch, done] {
            // The timer is bound to the session, so the wait ends silently when the session is
            // destroyed.
            QTimer::singleShot(releaseWait_, this,
                               [this, fromSwitch, done] { afterRelease(fromSwitch, done); });
        });
    } else {
        qDebug().noquote() << "No había cámara activa.";
        afterRelease(fromSwitch, done);
    }
}

void CameraSession::afterRelease(bool fromSwitch, const std::function<void()>& done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    QPointer<CameraSession> self(this);
    permissionStep_([self, fromSwitch, finish](bool ok) {
        if (!self)
            return;
        // Counted off before any of the early returns below, or a refused permission would keep
        // needsStart() false for good.
        --self->preparing_;
        if (!ok) {
            finish();
            return;
        }
        bool listed = false;
        QList<CameraDescription> cameras;
        if (self->layer_)
            cameras = self->layer_->availableCameras(&listed);
        // A listing that did not succeed, or no layer at all, leaves the earlier list_ and index_
        // in place and reports no failure.
        if (!listed) {
            finish();
            return;
        }
        self->list_ = cameras;
        if (cameras.isEmpty()) {
            emit self->failed(QStringLiteral("No se encontraron cámaras disponibles."));
            finish();
            return;
        }
        // A switch has already set index_. Otherwise the first back camera wins: for front, back,
        // back the index is 1, and with no back camera it stays 0.
        if (!fromSwitch) {
            self->index_ = 0;
            for (int i = 0; i < cameras.size(); ++i) {
                if (cameras[i].facing == CameraDescription::Facing::Back) {
                    self->index_ = i;
                    break;
                }
            }
        }
        self->open(finish);
    });
}

void CameraSession::open(const std::function<void()>& done)
{
    // Needs a list_ that is set and not empty, which afterRelease() has just ensured. The clamp
    // covers an index from an earlier, longer list: index 2 with two cameras now listed opens
    // camera 1.
    const QList<CameraDescription>& cameras = *list_;
    const CameraDescription description =
        cameras.value(std::clamp(index_, 0, int(cameras.size()) - 1));
    // Overlapping start-ups: one camera is held. One that is taking the photo of a registration
    // stays; any other created earlier is let go.
    if (photoCamera_ && camera_.get() == photoCamera_) {
        qDebug().noquote() << "La cámara está tomando una foto; se conserva.";
        done();
        return;
    }
    if (camera_)
        forget(std::move(camera_));
    qCDebug(lcClockIn) << "camera opening";
    camera_ = layer_->createController(description);
    CameraController* camera = camera_.get();
    opening_ = true;
    emit changed();
    QPointer<CameraSession> self(this);
    camera->open([self, camera, done](bool ok, const QString& error) {
        if (!self)
            return;
        // An answer from a replaced controller must not end the opening of its successor. Its
        // failure is still reported, and done() runs either way.
        if (self->camera_.get() == camera)
            self->opening_ = false;
        qCDebug(lcClockIn) << (ok ? "camera open" : "camera failed");
        if (!ok)
            emit self->failed(QStringLiteral("Error al inicializar la cámara: ") + error);
        else if (self->camera_.get() == camera)
            emit self->changed();
        done();
    });
}

void CameraSession::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    emit changed();
}

void CameraSession::switchCamera()
{
    if (locked_)
        return;
    if (!list_ || list_->isEmpty()) {
        qDebug().noquote() << "No hay cámaras disponibles.";
        return;
    }
    // The index moves on only after the release, so the list is read as it is then. It wraps
    // round: with two cameras, 1 is followed by 0.
    release([this] {
        if (!list_ || list_->isEmpty())
            return; // another start-up found no camera meanwhile
        const QList<CameraDescription>& cameras = *list_;
        index_ = (index_ + 1) % int(cameras.size());
        icon_ = cameras[index_].facing == CameraDescription::Facing::Front
                    ? style::icon::cameraFront
                    : style::icon::cameraRear;
        emit changed();
        inicio(true);
    });
}

void CameraSession::takePhoto(std::chrono::milliseconds delay,
                              std::function<void(const PhotoResult&)> done)
{
    // Marked before the delay starts, so that open() keeps this controller if a start-up overlaps.
    // If it is destroyed meanwhile the QPointer turns null and the caller gets an error result.
    photoCamera_ = camera_.get();
    QTimer::singleShot(delay, this, [this, done] {
        QPointer<CameraController> camera = photoCamera_;
        if (!camera) {
            PhotoResult gone;
            gone.error = QStringLiteral("La cámara ya no está disponible.");
            done(gone);
            return;
        }
        QPointer<CameraSession> self(this);
        takePhotoFile(*camera, [self, done](const PhotoResult& photo) {
            if (!self)
                return;
            // Cleared before done(), so the caller already finds takingPhoto() false and may start
            // the camera again.
            self->photoCamera_.clear();
            done(photo);
        });
    });
}

} // namespace vt
