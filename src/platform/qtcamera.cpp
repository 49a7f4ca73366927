#include "platform/qtcamera.h"

#include "platform/privatefolder.h"

#include <QCamera>
#include <QCameraFormat>
#include <QDebug>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>
#include <algorithm>

namespace vt {

namespace {

QString cameraId(const QCameraDevice& device)
{
    return QString::fromLatin1(device.id());
}

qint64 pixelCount(const QCameraFormat& format)
{
    return qint64(format.resolution().width()) * format.resolution().height();
}

} // namespace

QtCameraLayer::QtCameraLayer(std::chrono::milliseconds timeLimit)
    : timeLimit_(timeLimit)
{
}

QList<CameraDescription> QtCameraLayer::availableCameras(bool* ok)
{
    if (ok)
        *ok = true;
    QList<CameraDescription> cameras;
    // Desktop drivers rarely say where a camera points: all of them count as front-facing.
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& input : inputs)
        cameras.append({cameraId(input), input.description(), CameraDescription::Facing::Front});
    return cameras;
}

std::unique_ptr<CameraController> QtCameraLayer::createController(const CameraDescription& camera)
{
    QCameraDevice device;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& candidate : inputs) {
        if (cameraId(candidate) == camera.id) {
            device = candidate;
            break;
        }
    }
    return std::make_unique<QtCameraController>(camera, device, timeLimit_);
}

QString QtCameraLayer::pictureFilePath()
{
    const QString folder = privateTempFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/shot.jpg");
}

struct QtCameraController::Capture {
    explicit Capture(const QCameraDevice& device)
        : camera(device)
    {
    }
    // Declared before the session, which refers to them, so that the session goes first.
    QCamera camera;
    QImageCapture imageCapture;
    QMediaCaptureSession session;
};

QtCameraController::QtCameraController(const CameraDescription& description,
                                       const QCameraDevice& device,
                                       std::chrono::milliseconds timeLimit)
    : description_(description)
    , device_(device)
{
    openTimer_.setSingleShot(true);
    openTimer_.setInterval(timeLimit);
    pictureTimer_.setSingleShot(true);
    pictureTimer_.setInterval(timeLimit);
    connect(&openTimer_, &QTimer::timeout, this, [this] {
        if (capture_)
            capture_->camera.stop();
        finishOpen(false, QStringLiteral("La cámara no respondió a tiempo."));
    });
    connect(&pictureTimer_, &QTimer::timeout, this, [this] {
        finishPicture(false, QStringLiteral("La cámara no entregó la foto a tiempo."));
    });
}

QtCameraController::~QtCameraController()
{
    pendingOpen_ = {};
    pendingPicture_ = {};
    destroyCapture();
}

void QtCameraController::createCapture()
{
    capture_ = std::make_unique<Capture>(device_);
    QCamera& camera = capture_->camera;
    // The smallest picture the device offers: enough for a face, light to upload.
    const QList<QCameraFormat> formats = device_.videoFormats();
    const auto smallest = std::min_element(formats.begin(), formats.end(),
                                           [](const QCameraFormat& a, const QCameraFormat& b) {
                                               return pixelCount(a) < pixelCount(b);
                                           });
    if (smallest != formats.end())
        camera.setCameraFormat(*smallest);
    capture_->imageCapture.setFileFormat(QImageCapture::JPEG);
    // Still pictures only: no audio input in the session.
    capture_->session.setCamera(&camera);
    capture_->session.setImageCapture(&capture_->imageCapture);
    if (preview_)
        capture_->session.setVideoOutput(preview_.data());

    connect(&camera, &QCamera::activeChanged, this, [this](bool active) {
        if (active && pendingOpen_)
            finishOpen(true, {});
        else if (!active)
            initialized_ = false; // unplugged, or taken by another program
    });
    connect(&camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& errorString) {
                const QString text =
                    errorString.isEmpty() ? QStringLiteral("Error de la cámara.") : errorString;
                if (pendingOpen_) {
                    // Stopped, not destroyed: this is the camera's own signal. A later open()
                    // starts it again; release() takes it apart.
                    capture_->camera.stop();
                    finishOpen(false, text);
                } else {
                    // A camera lost while in use is no longer ready: the next press looks for
                    // one again.
                    qWarning() << "Camera error:" << text;
                    initialized_ = false;
                }
            });
    connect(&capture_->imageCapture, &QImageCapture::imageSaved, this,
            [this](int id, const QString& fileName) {
                if (pendingPicture_ && id == pendingPictureId_)
                    finishPicture(true, fileName);
            });
    connect(&capture_->imageCapture, &QImageCapture::errorOccurred, this,
            [this](int id, QImageCapture::Error, const QString& errorString) {
                if (pendingPicture_ && id == pendingPictureId_) {
                    finishPicture(false, errorString.isEmpty()
                                             ? QStringLiteral("No se pudo tomar la foto.")
                                             : errorString);
                }
            });
}

void QtCameraController::destroyCapture()
{
    if (!capture_)
        return;
    // Nothing the objects emit on their way out may reach this controller.
    QObject::disconnect(&capture_->camera, nullptr, this, nullptr);
    QObject::disconnect(&capture_->imageCapture, nullptr, this, nullptr);
    // Take the pipeline apart piece by piece, preview first: on Qt 6.4's GStreamer back-end,
    // destroying a session whose preview and camera are still attached can stall the UI thread
    // ("Failed to start video surface due to main thread blocked") or hang.
    capture_->session.setVideoOutput(nullptr);
    capture_->camera.stop();
    capture_->session.setImageCapture(nullptr);
    capture_->session.setCamera(nullptr);
    capture_.reset();
}

void QtCameraController::open(OpenDone done)
{
    if (initialized_) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(true, {}); });
        return;
    }
    if (pendingOpen_) {
        QTimer::singleShot(0, this, [done = std::move(done)] {
            done(false, QStringLiteral("La cámara ya se está abriendo."));
        });
        return;
    }
    if (device_.isNull()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false, QStringLiteral("La cámara ya no está disponible.")); });
        return;
    }
    pendingOpen_ = std::move(done);
    if (!capture_)
        createCapture();
    openTimer_.start();
    capture_->camera.start();
    // A back-end that starts synchronously does not repeat activeChanged later.
    if (capture_ && capture_->camera.isActive() && pendingOpen_)
        finishOpen(true, {});
}

void QtCameraController::finishOpen(bool ok, const QString& error)
{
    openTimer_.stop();
    OpenDone done = std::move(pendingOpen_);
    pendingOpen_ = {};
    if (!done)
        return;
    initialized_ = ok;
    // Always answer from the event loop, never from inside open(); a release() in between
    // cancels the answer.
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation, ok, error, done = std::move(done)] {
        if (generation == generation_)
            done(ok, error);
    });
}

QWidget* QtCameraController::createPreview(QWidget* parent)
{
    // The session feeds one output: a newer preview takes over. One that its owner deletes
    // detaches itself (its video sink unregisters from the session as it goes).
    auto* widget = new QVideoWidget(parent);
    preview_ = widget;
    if (capture_)
        capture_->session.setVideoOutput(widget);
    return widget;
}

void QtCameraController::failLater(PictureDone done, const QString& error)
{
    QTimer::singleShot(0, this, [done = std::move(done), error] { done(false, error); });
}

void QtCameraController::takePicture(PictureDone done)
{
    if (pendingPicture_)
        return failLater(std::move(done), QStringLiteral("Ya se está tomando una foto."));
    // Qt 6.4 accepts a capture on a dead camera and then never answers: check first.
    if (!initialized_ || !capture_ || !capture_->camera.isActive())
        return failLater(std::move(done), QStringLiteral("La cámara no está activa."));
    QImageCapture& imageCapture = capture_->imageCapture;
    if (!imageCapture.isReadyForCapture()) {
        return failLater(std::move(done),
                         QStringLiteral("La cámara no está lista para tomar la foto."));
    }
    const QString path = QtCameraLayer::pictureFilePath();
    if (path.isEmpty())
        return failLater(std::move(done), QStringLiteral("No se pudo crear la carpeta de fotos."));
    QFile::remove(path);
    const int id = imageCapture.captureToFile(path);
    if (id < 0) {
        const QString error = imageCapture.errorString();
        return failLater(std::move(done),
                         error.isEmpty() ? QStringLiteral("No se pudo tomar la foto.") : error);
    }
    pendingPicture_ = std::move(done);
    pendingPictureId_ = id;
    pictureTimer_.start();
}

void QtCameraController::finishPicture(bool ok, const QString& pathOrError)
{
    pictureTimer_.stop();
    PictureDone done = std::move(pendingPicture_);
    pendingPicture_ = {};
    pendingPictureId_ = -1;
    if (!done)
        return;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation, ok, pathOrError, done = std::move(done)] {
        if (generation == generation_)
            done(ok, pathOrError);
    });
}

void QtCameraController::release(std::function<void()> done)
{
    ++generation_;
    openTimer_.stop();
    pictureTimer_.stop();
    pendingOpen_ = {};
    pendingPicture_ = {};
    pendingPictureId_ = -1;
    initialized_ = false;
    destroyCapture(); // the device is free for the next controller
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done();
    });
}

} // namespace vt
