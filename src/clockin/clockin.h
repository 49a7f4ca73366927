#pragma once
#include "clockin/registration.h"
#include "clockin/variant.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace vt {

struct AppContext;
class AppBar;
class CameraSession;
class Diseno;
class LocationStep;
class PreviewBox;
class Registration;
class ServiceClient;

// What a clock-in screen shows and keeps between registrations; names follow the domain. The
// camera and the position live in their own parts (CameraSession, LocationStep).
struct ClockInState {
    bool loading = false;
    bool showBranch = false;
    QString branchId;
    QString branchName;
    std::optional<QString> companyUser;
    std::optional<QString> clockType;
    std::optional<QString> photoFile; // the photo shown in the preview box
};

// A clock-in screen: a worker types the password and presses "Entrada" or "Salida"; the screen
// runs a Registration. Its variant decides which captures it has (camera session, location step)
// and the few texts and steps in which the four screens differ.
class ClockInScreen : public QWidget, public BackHandler {
    Q_OBJECT
public:
    ClockInScreen(AppContext& context, ClockInVariant variant, QWidget* parent = nullptr);
    ~ClockInScreen() override;

    bool refuseBack() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The road, named as the domain names it.
    void mostrar_campos();
    void getPermission(std::function<void(bool ok)> done = {});
    void mensaje_final(const QString& text);
    // The notice of a registration just stored: asks avisero.php (service::avisero) and, when
    // there is one, opens the notice board (Avisero, clockin/avisero.h).
    void avisero(const QString& password, const QString& recordCode);
    void start();
    void press(const QString& code, const QString& kind);
    // The registration just started becomes the current one.
    void watch(Registration* registration);
    // A registration still under way when a newer one starts (its upload's overlay was tapped
    // away) keeps only what is its own.
    void demote(Registration* registration);
    // While a registration holds the press, "Entrada" and "Salida" are greyed out (they take no
    // press: one press, one record) and the camera is not switched.
    void holdPress(bool held);
    void resetCameraAndPhoto(Registration* registration);
    void dropPhoto(bool cancelled);
    // Deletes the photo file; the file system's description of a failure, or "".
    QString deletePhotoFile();
    void refresh();
    // The company's colours and logo on both app bars: at the start and when the design changes.
    void applyDesign();
    // A quiet busy cue under the buttons while the registration that holds the press waits for
    // the service and no loading overlay shows it.
    void showBusyCue();
    void buildView();

    AppContext& ctx_;
    ClockInVariant variant_;
    ClockInState state_;
    Diseno* design_;
    CameraSession* camera_ = nullptr;
    LocationStep* location_ = nullptr;
    std::unique_ptr<ServiceClient> uploadClient_; // a connection of its own, no time limit
    QPointer<Registration> current_; // the one started last, until it ends
    bool held_ = false;              // a registration holds the press
    std::optional<QString> shownPhoto_; // the photo file the preview box was last given
    bool buttonsShown_ = false;         // "Entrada" and "Salida" have been shown once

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
    QWidget* busyCue_ = nullptr;
};

// The full clock-in screen: photo and location.
class Completo : public ClockInScreen {
    Q_OBJECT
public:
    explicit Completo(AppContext& context, QWidget* parent = nullptr);
};

// Location, no photo.
class SinFoto : public ClockInScreen {
    Q_OBJECT
public:
    explicit SinFoto(AppContext& context, QWidget* parent = nullptr);
};

// Photo, no location.
class SinUbicacion : public ClockInScreen {
    Q_OBJECT
public:
    explicit SinUbicacion(AppContext& context, QWidget* parent = nullptr);
};

// Neither photo nor location.
class SinNada : public ClockInScreen {
    Q_OBJECT
public:
    explicit SinNada(AppContext& context, QWidget* parent = nullptr);
};

} // namespace vt
