#pragma once
#include "clockin/variant.h"
#include "service/confirmar_trabajador.h"
#include "service/subir_media.h"
#include "ui/overlay.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace vt {

struct AppContext;
struct PhotoResult;
class CameraSession;
class ServiceClient;

// One registration of an arrival or a departure, from the press of a button with a password to
// the message that ends it: photo (where the screen has a camera), worker check, confirmation,
// upload. It holds its own loading overlay and tells its screen what to show; it never touches
// the screen's widgets.
class Registration : public QObject {
    Q_OBJECT
public:
    // What the record carries besides the photo and the position.
    struct Record {
        QString companyUser;
        QString branchId;
        QString clockType;
        QString code; // "1" Entrada, "2" Salida
        QString kind; // "Entrada" or "Salida"
        QString password;
        // The last position read before the press (none where the screen reads none): a
        // position read later is not this registration's.
        std::optional<double> latitude;
        std::optional<double> longitude;
    };

    // `camera` and `uploads` where the screen takes photos.
    Registration(AppContext& context, const ClockInVariant& variant, Record record,
                 CameraSession* camera, ServiceClient* uploads,
                 QObject* parent);

    // foto: the photo (where there is a camera), then the worker check.
    void start();
    // The worker's answer to the confirmation question: subir_imagen, or "Cancelar".
    void upload();
    void cancel();
    // The screen is done with the registration (after the camera has been reset, where the
    // screen has one): finished() follows.
    void finish();
    const Record& record() const { return record_; }
    // The photo the worker check accepted, for the preview and the upload.
    const QString& photoFile() const { return photoFile_; }
    // True while the registration waits for the service: its worker check or its upload.
    bool waiting() const { return waiting_; }

signals:
    // The signals below that touch the password field, the photo or the camera are for the
    // screen to apply while this is the registration it started last; a newer one owns them.

    // The worker was accepted: the preview shows the photo from now on.
    void photoAccepted(const QString& path);
    // enviar_registro: the screen asks the worker this question (with the photo, where it has a
    // camera) and answers with upload() or cancel().
    void confirmationAsked(const QString& question);
    // The photo is of no more use: refused, failed or cancelled (`cancelled`: delete the file).
    void photoDropped(bool cancelled);
    // A message for the message dialog; `takeFocus`: the keyboard focus is taken away at once.
    void message(const QString& text, bool takeFocus);
    // The service answered: the password field is emptied.
    void passwordSpent();
    // The record was stored: the notice of the registration is fetched.
    void stored();
    // The upload was answered and the screen has a camera: it resets camera and photo and then
    // calls finish().
    void uploadAnswered();
    // The worker tapped the upload's overlay away: the upload goes on, and its reply is handled
    // as usual when it comes. (A message shown meanwhile hides the overlay without this: the
    // registration still holds the terminal until its reply.)
    void overlayClosed();
    // waiting() changed.
    void waitingChanged();
    void finished();

private:
    void photoTaken(const PhotoResult& photo);
    void sendWorkerCheck();
    void workerReply(const service::ConfirmarTrabajadorResult& result);
    void confirm(const QString& name);
    void uploadReply(const service::SubirMediaResult& result);
    void setWaiting(bool waiting);

    AppContext& ctx_;
    const ClockInVariant& variant_;
    Record record_;
    QPointer<CameraSession> camera_;
    ServiceClient* uploads_;
    OverlayTicket overlay_;
    QString photoFile_;
    bool waiting_ = false;
    bool finished_ = false;
};

} // namespace vt
