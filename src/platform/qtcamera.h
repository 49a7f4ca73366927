#pragma once
#include "platform/camera.h"
#include "platform/modules.h"

#include <QStringList>
#include <chrono>

namespace vt {

namespace cameramodule {
class Controller;
class Module;
} // namespace cameramodule

// The camera module: Qt Multimedia.
ModuleKind cameraModule();

// The camera layer over Qt Multimedia. Qt Multimedia runs in the camera module, which is loaded
// with the first listing of the cameras: until a screen asks for one, the terminal holds none of
// the media libraries. Desktop cameras carry no reliable facing, so every camera is reported as
// front-facing; its name is the system's description of the device.
class QtCameraLayer : public CameraLayer {
public:
    // timeLimit bounds open() and takePicture(): Qt 6.4 may never answer either on a camera
    // that has gone away.
    explicit QtCameraLayer(QStringList moduleFolders = defaultModuleFolders(),
                           std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
    ~QtCameraLayer() override;

    // Fails (ok == false) when the camera module cannot be loaded.
    QList<CameraDescription> availableCameras(bool* ok = nullptr) override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera,
                                                       ResolutionPreset preset,
                                                       bool enableAudio) override;

    // The file every picture is written to: "shot.jpg" in the terminal's private temporary folder
    // (privateTempFolder), replaced each time; the photo step removes it once read. Empty when
    // there is no such folder.
    static QString pictureFilePath();

private:
    // The loaded module; null when it cannot be loaded (said once on the debug console).
    cameramodule::Module* module();

    ModuleLoader module_;
    std::chrono::milliseconds timeLimit_;
};

// One camera, run by the module's controller.
class QtCameraController : public CameraController {
    Q_OBJECT
public:
    // A null controller stands for a camera the layer cannot run: it fails to open.
    QtCameraController(const CameraDescription& description,
                       std::unique_ptr<cameramodule::Controller> controller,
                       QObject* parent = nullptr);
    ~QtCameraController() override;

    const CameraDescription& description() const override { return description_; }
    void open(OpenDone done) override;
    bool isInitialized() const override;
    QWidget* createPreview(QWidget* parent) override;
    void takePicture(PictureDone done) override;
    void release(std::function<void()> done) override;

private:
    CameraDescription description_;
    std::unique_ptr<cameramodule::Controller> controller_;
};

} // namespace vt
