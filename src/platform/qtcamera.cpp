#include "platform/qtcamera.h"

#include "buildconfig.h"
#include "platform/cameramodule.h"
#include "platform/tempfolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTimer>
#include <QWidget>

namespace vt {

QStringList defaultCameraModuleFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder};
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') +
                                              QLatin1String(build::cameraModuleFolderFromProgram));
    if (!folders.contains(installed))
        folders << installed;
    return folders;
}

QString findCameraModule(const QStringList& folders, QString* error)
{
    const QString fileName = QLatin1String(build::cameraModuleFile);
    const QString version = QLatin1String(build::version);
    QStringList looked;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile()) {
            looked << QStringLiteral("%1 (missing)").arg(path);
            continue;
        }
        // The metadata is read from the file; nothing is loaded or run. A file that Qt does not
        // take for a plugin of its own version has none.
        const QJsonObject metaData = QPluginLoader(path).metaData();
        const QJsonObject own = metaData.value(QLatin1String("MetaData")).toObject();
        if (metaData.value(QLatin1String("IID")).toString() ==
                QLatin1String(VT_CAMERA_MODULE_IID) &&
            own.value(QLatin1String("version")).toString() == version)
            return path;
        looked << QStringLiteral("%1 (not the camera module of version %2)").arg(path, version);
    }
    if (error)
        *error = QStringLiteral("no camera module at %1").arg(looked.join(QLatin1String(", ")));
    return {};
}

QtCameraLayer::QtCameraLayer(QStringList moduleFolders, std::chrono::milliseconds timeLimit)
    : moduleFolders_(std::move(moduleFolders))
    , timeLimit_(timeLimit)
{
}

// The module stays loaded until the program ends: Qt never unloads a plugin by itself.
QtCameraLayer::~QtCameraLayer() = default;

cameramodule::Module* QtCameraLayer::module()
{
    if (triedLoading_)
        return module_;
    triedLoading_ = true;
    QString error;
    const QString path = findCameraModule(moduleFolders_, &error);
    if (!path.isEmpty()) {
        loader_ = std::make_unique<QPluginLoader>(path);
        module_ = qobject_cast<cameramodule::Module*>(loader_->instance());
        if (!module_)
            error = loader_->errorString();
    }
    if (!module_)
        qWarning().noquote() << QStringLiteral("The camera module cannot be loaded: %1").arg(error);
    return module_;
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
