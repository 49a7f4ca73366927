#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vt {

// What the camera layer says about one camera.
struct CameraDescription {
    enum class Facing { Front, Back, External };
    QString id;
    QString name;
    Facing facing = Facing::Front;
};

// One opened camera. Every asynchronous answer arrives on the UI thread; a controller that is
// destroyed before answering never calls back.
class CameraController : public QObject {
    Q_OBJECT
public:
    using OpenDone = std::function<void(bool ok, const QString& error)>;
    using PictureDone = std::function<void(bool ok, const QString& pathOrError)>;

    using QObject::QObject;
    ~CameraController() override = default;

    virtual const CameraDescription& description() const = 0;
    // Starts opening; done(false, text) on failure.
    virtual void open(OpenDone done) = 0;
    // True once open() has succeeded and until release().
    virtual bool isInitialized() const = 0;
    // A live preview of this camera; the caller owns the widget. Only the newest preview shows
    // the picture; a preview may be deleted at any time, before or after its controller.
    virtual QWidget* createPreview(QWidget* parent) = 0;
    // Takes a picture; the path names a file the layer wrote.
    virtual void takePicture(PictureDone done) = 0;
    // Stops the camera; done() once it is released. An open() or takePicture() still under way
    // is cancelled: its callback is not called. The controller may be opened again afterwards.
    virtual void release(std::function<void()> done) = 0;
};

class CameraLayer {
public:
    virtual ~CameraLayer() = default;
    // Fails (ok == false) when the system cannot list its cameras.
    virtual QList<CameraDescription> availableCameras(bool* ok = nullptr) = 0;
    // A controller for that camera, to take still pictures (no sound).
    virtual std::unique_ptr<CameraController> createController(const CameraDescription& camera) = 0;
};

} // namespace vt
