#pragma once
#include "platform/cameramodule.h"

#include <QCameraDevice>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QVideoWidget;

namespace vt::cameramodule {

// The camera module over Qt Multimedia. The media stack starts with the first listing.
class MediaCameraModule : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VT_CAMERA_MODULE_IID FILE "vtcamera.json")
    Q_INTERFACES(vt::cameramodule::Module)
public:
    QList<Device> videoInputs() override;
    std::unique_ptr<Controller> createController(const QString& id, bool smallestFormat,
                                                 std::chrono::milliseconds timeLimit) override;
};

// One camera. The Qt Multimedia objects (camera, image capture, capture session) exist only from
// open() to release(), so a released controller holds no device and a camera that is not there
// never gets a pipeline at all.
class MediaCameraController : public QObject, public Controller {
    Q_OBJECT
public:
    MediaCameraController(const QCameraDevice& device, bool smallestFormat,
                          std::chrono::milliseconds timeLimit);
    ~MediaCameraController() override;

    void open(Done done) override;
    bool isInitialized() const override { return initialized_; }
    QWidget* createPreview(QWidget* parent) override;
    void takePicture(const std::function<QString()>& picturePath, Done done) override;
    void release(std::function<void()> done) override;

private:
    struct Capture;
    void createCapture();
    void destroyCapture();
    void finishOpen(bool ok, const QString& error);
    void finishPicture(bool ok, const QString& pathOrError);
    void failLater(Done done, const QString& error);

    QCameraDevice device_;
    bool smallestFormat_;
    bool initialized_ = false;
    quint64 generation_ = 0; // bumped by release(): answers of an earlier generation are dropped

    std::unique_ptr<Capture> capture_;
    QPointer<QVideoWidget> preview_;

    Done pendingOpen_;
    QTimer openTimer_;
    Done pendingPicture_;
    int pendingPictureId_ = -1;
    QTimer pictureTimer_;
};

} // namespace vt::cameramodule
