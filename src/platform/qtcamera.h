#pragma once
#include "platform/camera.h"

#include <QCameraDevice>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QVideoWidget;

namespace vt {

// The camera layer over Qt Multimedia. Desktop cameras carry no reliable facing, so every camera
// is reported as front-facing; its name is the system's description of the device. Nothing here
// touches the media stack before a screen first lists the cameras.
class QtCameraLayer : public CameraLayer {
public:
    // timeLimit bounds open() and takePicture(): Qt 6.4 may never answer either on a camera
    // that has gone away.
    explicit QtCameraLayer(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

    QList<CameraDescription> availableCameras(bool* ok = nullptr) override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera) override;

    // The file every picture is written to: "shot.jpg" in the terminal's private temporary folder
    // (privateTempFolder), replaced each time; the photo step removes it once read. Empty when
    // there is no such folder.
    static QString pictureFilePath();

private:
    std::chrono::milliseconds timeLimit_;
};

// One camera, at the smallest picture size it offers. The Qt Multimedia objects (camera, image
// capture, capture session) exist only from open() to release(), so a released controller holds
// no device and a camera that is not there never gets a pipeline at all.
class QtCameraController : public CameraController {
    Q_OBJECT
public:
    // A null device stands for a camera that is not there: it fails to open.
    QtCameraController(const CameraDescription& description, const QCameraDevice& device,
                       std::chrono::milliseconds timeLimit);
    ~QtCameraController() override;

    const CameraDescription& description() const override { return description_; }
    void open(OpenDone done) override;
    bool isInitialized() const override { return initialized_; }
    QWidget* createPreview(QWidget* parent) override;
    void takePicture(PictureDone done) override;
    void release(std::function<void()> done) override;

private:
    struct Capture;
    void createCapture();
    void destroyCapture();
    void finishOpen(bool ok, const QString& error);
    void finishPicture(bool ok, const QString& pathOrError);
    void failLater(PictureDone done, const QString& error);

    CameraDescription description_;
    QCameraDevice device_;
    bool initialized_ = false;
    quint64 generation_ = 0; // bumped by release(): answers of an earlier generation are dropped

    std::unique_ptr<Capture> capture_;
    QPointer<QVideoWidget> preview_;

    OpenDone pendingOpen_;
    QTimer openTimer_;
    PictureDone pendingPicture_;
    int pendingPictureId_ = -1;
    QTimer pictureTimer_;
};

} // namespace vt
