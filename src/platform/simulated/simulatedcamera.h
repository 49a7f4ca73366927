#pragma once
#include "platform/camera.h"

#include <QString>

namespace vt {

// A camera for demonstrations on machines without one: one camera, "Cámara simulada", whose
// preview is a moving generated picture and whose pictures are generated JPEG files. Only demo
// builds (VT_SIMULATED_CAMERA) link it into the terminal.
class SimulatedCameraLayer : public CameraLayer {
public:
    // Pictures are written into `folder`; empty for the terminal's private temporary folder.
    explicit SimulatedCameraLayer(QString folder = {});

    QList<CameraDescription> availableCameras(bool* ok = nullptr) override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera) override;

    // The picture the camera shows at a moment (milliseconds since it opened).
    static QImage frame(QSize size, qint64 elapsedMs);

private:
    QString folder_;
};

} // namespace vt
