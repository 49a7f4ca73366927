#pragma once
#include "ui/navigator.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/camera.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace vt {

struct AppContext;
class AppBar;
class DialogBox;
class Diseno;
class UploadClient;
struct ServiceReply;

// What tells the four clock-in screens apart. Everything else is one road.
struct ClockInVariant {
    bool photo = true;    // camera, preview box, photo before the worker check
    bool location = true; // position read before the buttons appear, sent with the record
    bool overlayDuringWorkerCheck = false;
    bool locationPermissionLine = false; // writes "Permiso actual de ubicación: ..." when checking
    bool cameraPermissionAfterPosition = true;
    bool storagePermission = false; // asks camera and storage instead of reading a position
    bool followsLifecycle = true;   // "resumed" checks the location again
    QString question;               // between the worker's name and the record kind
    QString uploadFailurePrefix;
    bool dismissOverlayAfterMessage = false; // "Aceptar" dismisses the overlay a moment later

    static ClockInVariant completo();
};

// The state of a clock-in screen; names follow the domain.
struct ClockInState {
    bool loading = false;
    bool showBranch = false;
    QString branchId;
    QString branchName;
    std::optional<QString> companyUser;
    std::optional<QString> clockType;
    std::optional<QString> recordCode;
    std::optional<QString> recordKind;
    std::optional<QString> photoFile;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool located = false;
    int permissionRetries = 0;
    std::unique_ptr<CameraController> camera;
    int cameraIndex = 0;
    QString cameraIcon;
    std::optional<QList<CameraDescription>> cameraList;
};

class PreviewBox;

// A clock-in screen: a worker types the password and presses "Entrada" or "Salida"; the screen
// takes the photo, checks the worker, asks for confirmation and uploads the record.
class ClockInScreen : public QWidget, public BackHandler {
    Q_OBJECT
public:
    ClockInScreen(AppContext& context, ClockInVariant variant, QWidget* parent = nullptr);
    ~ClockInScreen() override;

    const ClockInState& state() const { return state_; }
    const ClockInVariant& variant() const { return variant_; }
    Diseno* design() const { return design_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QPushButton* entradaButton() const { return entrada_; }
    QPushButton* salidaButton() const { return salida_; }
    QToolButton* cameraSwitchButton() const;
    AppBar* appBar() const { return appBar_; }
    PreviewBox* previewBox() const { return preview_; }
    // True from a press with a password until the registration road is idle again.
    bool registrationUnderWay() const { return busy_; }

    // The road, named as the domain names it.
    void inicio(bool fromSwitch = false, std::function<void()> done = {});
    void mostrar_campos();
    void getPermission(std::function<void(bool ok)> done = {});
    void getCurrentLocation(std::function<void(bool ok)> done);
    void openLocationSettings(std::function<void(bool ok)> done);
    void foto(const QString& recordKind, const QString& password);
    void enviar_registro(const QString& password, const QString& name, const QString& recordKind);
    void subir_imagen(const QString& password);
    // The notice of the registration just stored; its record code is the screen's unless given.
    void avisero(const QString& password, std::optional<QString> recordCode = std::nullopt);
    void mensaje_final(const QString& text);
    void mostrar_loading();
    void switchCamera();

    bool refuseBack() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void start();
    void press(const QString& code, const QString& kind);
    void refresh();
    void buildView();
    void releaseCamera(std::function<void()> done);
    void openCamera(std::function<void()> done);
    void workerReply(const ServiceReply& reply, const QString& password, const QString& kind);
    void uploadReply(const ServiceReply& reply, const QString& password, const QString& recordKind,
                     const QString& recordCode, bool current);
    void resetCameraAndPhoto();
    // Deletes the photo file; the file system's description of a failure, or "".
    QString deletePhotoFile();
    void beginRegistration()
    {
        busy_ = true;
        ++registration_;
    }
    void endRegistration() { busy_ = false; }

    AppContext& ctx_;
    ClockInVariant variant_;
    ClockInState state_;
    Diseno* design_;
    std::unique_ptr<UploadClient> uploadClient_;
    bool busy_ = false;
    int registration_ = 0;                   // counts the registrations started on this screen
    bool uploading_ = false;                 // an upload is waiting for its reply
    QPointer<CameraController> photoCamera_; // the camera taking the photo of a registration
    QPointer<DialogBox> confirmation_;
    std::optional<QString> shownPhoto_; // the photo file the preview box was last given

    QStackedLayout* views_ = nullptr;
    AppBar* loadingBar_ = nullptr;
    AppBar* appBar_ = nullptr;
    QLabel* branchBand_ = nullptr;
    PreviewBox* preview_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QWidget* locatingRow_ = nullptr;
    QWidget* buttonsRow_ = nullptr;
    QPushButton* entrada_ = nullptr;
    QPushButton* salida_ = nullptr;
};

// The full clock-in screen: photo and location.
class Completo : public ClockInScreen {
    Q_OBJECT
public:
    explicit Completo(AppContext& context, QWidget* parent = nullptr);
};

} // namespace vt
