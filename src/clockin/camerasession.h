#pragma once
#include "platform/camera.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vt {

struct PhotoResult;

// The camera of a clock-in screen: start-up (inicio), switch, release and the photo of a
// registration. The screen holds one camera at a time.
class CameraSession : public QObject {
    Q_OBJECT
public:
    // The permission step a start-up waits for; the camera opens only after done(true).
    using PermissionStep = std::function<void(std::function<void(bool ok)> done)>;

    CameraSession(CameraLayer* layer, std::chrono::milliseconds releaseWait,
                  PermissionStep permissionStep, QObject* parent = nullptr);
    // A camera still held is released and then forgotten.
    ~CameraSession() override;

    // inicio: releases the camera held (and waits a moment), runs the permission step, lists the
    // cameras and opens the chosen one (the first back camera, unless the switch chose).
    void inicio(bool fromSwitch = false, std::function<void()> done = {});
    // Moves on to the next camera.
    void switchCamera();
    // Releases the camera held; done() once released (and forgotten).
    void release(std::function<void()> done);
    // Asks the camera held to stop, without waiting.
    void stop();

    // The photo of a registration, `delay` from now, with the camera held now; that camera stays
    // held meanwhile even when a start-up overlaps. No answer when the session goes first.
    void takePhoto(std::chrono::milliseconds delay, std::function<void(const PhotoResult&)> done);

    CameraController* camera() const { return camera_.get(); }
    bool ready() const { return camera_ && camera_->isInitialized(); }
    // No camera is ready and no start-up is on its way to one: none was listed, opening failed
    // (the camera busy in another program), or the camera was lost. A press then starts inicio
    // again, so that a camera that is back is taken without restarting the terminal.
    bool needsStart() const;
    int cameraIndex() const { return index_; }
    const QString& cameraIcon() const { return icon_; }
    const std::optional<QList<CameraDescription>>& cameraList() const { return list_; }
    // While a registration uses the camera the switch is not offered (and does nothing).
    void setLocked(bool locked);
    bool locked() const { return locked_; }

signals:
    // The camera held, its state or its icon changed.
    void changed();
    // A start-up failure the screen shows in its message dialog.
    void failed(const QString& text);

private:
    void afterRelease(bool fromSwitch, const std::function<void()>& done);
    void open(const std::function<void()>& done);

    CameraLayer* layer_;
    std::chrono::milliseconds releaseWait_;
    PermissionStep permissionStep_;
    std::unique_ptr<CameraController> camera_;
    bool opening_ = false; // camera_ has not answered its open() yet
    int preparing_ = 0;    // start-ups between inicio and the opening of their camera
    QPointer<CameraController> photoCamera_;
    int index_ = 0;
    QString icon_;
    std::optional<QList<CameraDescription>> list_;
    bool locked_ = false;
};

} // namespace vt
