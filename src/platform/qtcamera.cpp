#include "platform/qtcamera.h"

#include "buildconfig.h"
#include "platform/cameramodule.h"
#include "platform/tempfolder.h"

#include <QTimer>
#include <QWidget>

namespace vt {

ModuleKind cameraModule()
{
    return {build::cameraModuleFile, VT_CAMERA_MODULE_IID, "camera module"};
}

QtCameraLayer::QtCameraLayer(QStringList moduleFolders, std::chrono::milliseconds timeLimit)
    : module_(std::move(moduleFolders), cameraModule())
    , timeLimit_(timeLimit)
{
}

QtCameraLayer::~QtCameraLayer() = default;

cameramodule::Module* QtCameraLayer::module()
{
    return qobject_cast<cameramodule::Module*>(module_.instance());
}

QList<CameraDescription> QtCameraLayer::availableCameras(bool* ok)
{
    QList<CameraDescription> cameras;
    cameramodule::Module* const media = module();
    if (ok)
        *ok = media != nullptr;
    if (!media)
        return cameras;
    // Desktop drivers rarely say where a camera points: all of them count as front-facing.
    for (const cameramodule::Device& device : media->videoInputs())
        cameras.append({device.id, device.name, CameraDescription::Facing::Front});
    return cameras;
}

std::unique_ptr<CameraController> QtCameraLayer::createController(const CameraDescription& camera,
                                                                  ResolutionPreset preset,
                                                                  bool enableAudio)
{
    // Only still pictures are taken, so no audio input is ever attached to the session.
    Q_UNUSED(enableAudio);
    cameramodule::Module* const media = module();
    return std::make_unique<QtCameraController>(
        camera,
        media ? media->createController(camera.id, preset == ResolutionPreset::Low, timeLimit_)
              : nullptr);
}

QString QtCameraLayer::pictureFilePath()
{
    const QString folder = privateTempFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/shot.jpg");
}

QtCameraController::QtCameraController(const CameraDescription& description,
                                       std::unique_ptr<cameramodule::Controller> controller,
                                       QObject* parent)
    : CameraController(parent)
    , description_(description)
    , controller_(std::move(controller))
{
}

// The module's controller goes with this one, and with it every answer still to come.
QtCameraController::~QtCameraController() = default;

void QtCameraController::open(OpenDone done)
{
    if (!controller_) {
        QTimer::singleShot(
            0, this, [done = std::move(done)] { done(false, cameramodule::cameraGoneText()); });
        return;
    }
    controller_->open(std::move(done));
}

bool QtCameraController::isInitialized() const
{
    return controller_ && controller_->isInitialized();
}

QWidget* QtCameraController::createPreview(QWidget* parent)
{
    return controller_ ? controller_->createPreview(parent) : new QWidget(parent);
}

void QtCameraController::takePicture(PictureDone done)
{
    if (!controller_) {
        QTimer::singleShot(0, this, [done = std::move(done)] {
            done(false, cameramodule::cameraNotActiveText());
        });
        return;
    }
    controller_->takePicture(&QtCameraLayer::pictureFilePath, std::move(done));
}

void QtCameraController::release(std::function<void()> done)
{
    if (controller_)
        return controller_->release(std::move(done));
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done();
    });
}

} // namespace vt
