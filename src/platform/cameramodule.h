#pragma once
// The interface of the camera module: the part of the camera layer that runs Qt Multimedia. It is
// a plugin of its own, loaded with the first camera the terminal lists, so that starting the
// terminal loads none of the media libraries. This header is all the program and the module
// share: the interface, plain values and the texts both sides answer with; no compiled code.
#include <QList>
#include <QString>
#include <QtPlugin>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace vt::cameramodule {

// Answers given by the module and by the program alike (when the module cannot be loaded).
inline QString cameraGoneText()
{
    return QStringLiteral("La cámara ya no está disponible.");
}
inline QString cameraNotActiveText()
{
    return QStringLiteral("La cámara no está activa.");
}

// One video input, as the media stack lists it.
struct Device {
    QString id;
    QString name;
};

// One camera, opened and released on the UI thread. Every answer arrives later from the event
// loop, never from inside the call; a controller that is destroyed, or released, before answering
// never calls back.
class Controller {
public:
    using Done = std::function<void(bool ok, const QString& textOrPath)>;

    virtual ~Controller() = default;
    virtual void open(Done done) = 0;
    virtual bool isInitialized() const = 0;
    // A live preview; the caller owns the widget. Only the newest preview shows the picture.
    virtual QWidget* createPreview(QWidget* parent) = 0;
    // Writes the picture to the file picturePath() names (asked only once the camera can take
    // it; an existing file is replaced); done(true, path) once it is there.
    virtual void takePicture(const std::function<QString()>& picturePath, Done done) = 0;
    // Stops the camera and frees the device; done() once that is over. Cancels what is under way.
    virtual void release(std::function<void()> done) = 0;
};

class Module {
public:
    virtual ~Module() = default;
    virtual QList<Device> videoInputs() = 0;
    // A controller for the input of that id (an input that is not there fails to open).
    // smallestFormat asks for the device's smallest picture size; timeLimit bounds open() and
    // takePicture().
    virtual std::unique_ptr<Controller> createController(const QString& id, bool smallestFormat,
                                                         std::chrono::milliseconds timeLimit) = 0;
};

} // namespace vt::cameramodule

#define VT_CAMERA_MODULE_IID "com.velmora.terminal.CameraModule/1.0"
// The module's metadata also names the version of the build it belongs to ("MetaData" holds
// {"version": "<version>"}): only the module of the program's own build is loaded.
Q_DECLARE_INTERFACE(vt::cameramodule::Module, VT_CAMERA_MODULE_IID)
