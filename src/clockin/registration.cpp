#include "clockin/registration.h"

#include "clockin/camerasession.h"
#include "clockin/photo.h"
#include "common/context.h"
#include "service/confirmar_trabajador.h"
#include "service/subir_media.h"

#include <QDebug>
#include <QTimer>

namespace vt {

Registration::Registration(AppContext& context, const ClockInVariant& variant, Record record,
                           CameraSession* camera, ServiceClient* uploads,
                           QObject* parent)
    : QObject(parent)
    , ctx_(context)
    , variant_(variant)
    , record_(std::move(record))
    , camera_(camera)
    , uploads_(uploads)
{
}

void Registration::finish()
{
    // Both the steps here and the screen may call this; a second call must not emit finished()
    // again.
    if (finished_)
        return;
    // Set before the signal, so a slot that calls finish() again returns at once.
    finished_ = true;
    overlay_.dismiss();
    emit finished();
    // Deferred, because finish() runs inside this object's own callbacks and signals, which still
    // have to return through it.
    deleteLater();
}

void Registration::start()
{
    // Without a photo the check starts at once, and photoFile_ stays empty.
    if (!variant_.photo) {
        if (variant_.overlayDuringWorkerCheck)
            overlay_ = ctx_.overlay->mostrar_loading();
        sendWorkerCheck();
        return;
    }
    // This overlay covers only the taking of the photo: photoTaken() dismisses it before the
    // check, and overlayDuringWorkerCheck is not read on this path.
    overlay_ = ctx_.overlay->mostrar_loading();
    camera_->takePhoto(ctx_.timings.pictureDelay,
                       [this](const PhotoResult& photo) { photoTaken(photo); });
}

void Registration::photoTaken(const PhotoResult& photo)
{
    overlay_.dismiss();
    // The worker check has not run yet, so neither passwordSpent() nor photoDropped() is emitted.
    if (!photo.ok) {
        const QString text = QStringLiteral("Error al tomar la foto: ") + photo.error;
        qDebug().noquote() << text;
        emit message(text, false);
        finish();
        return;
    }
    photoFile_ = photo.path;
    sendWorkerCheck();
}

void Registration::setWaiting(bool waiting)
{
    if (waiting_ == waiting)
        return;
    waiting_ = waiting;
    emit waitingChanged();
}

void Registration::sendWorkerCheck()
{
    setWaiting(true);
    service::confirmar_trabajador(
        *ctx_.service, {record_.password, record_.companyUser, record_.branchId, record_.clockType},
        this, [this](const service::ConfirmarTrabajadorResult& result) { workerReply(result); });
}

void Registration::workerReply(const service::ConfirmarTrabajadorResult& result)
{
    overlay_.dismiss();
    setWaiting(false);
    if (const auto* accepted = std::get_if<service::WorkerAccepted>(&result)) {
        // The reply carries the worker's name, which no log keeps.
        qDebug().noquote() << "Respuesta: 1";
        confirm(accepted->name);
        return;
    }
    if (const auto* refusal = std::get_if<service::Refusal>(&result)) {
        // A refusal: the reply itself is the message, and the worker types the password again.
        qDebug().noquote() << "Respuesta:" << refusal->message;
        emit passwordSpent();
        emit message(refusal->message, false);
    } else {
        // No answer in time, or an exchange or a reply that could not be used: the password
        // stays.
        const auto& failure = std::get<service::Failure>(result);
        if (failure.received)
            qDebug().noquote() << "Respuesta:" << *failure.received;
        emit message(failure.text, false);
    }
    emit photoDropped(false);
    finish();
}

// enviar_registro
void Registration::confirm(const QString& name)
{
    overlay_.dismiss();
    // Emitted before the question, so the preview can already show the photo when the worker is
    // asked.
    if (variant_.photo)
        emit photoAccepted(photoFile_);
    // With the sinFoto variant, name X and kind "Entrada" this reads "X, Realmente quieres
    // registrar tu Entrada".
    emit confirmationAsked(name + variant_.question + record_.kind);
}

void Registration::cancel()
{
    overlay_.dismiss();
    emit photoDropped(true);
    emit passwordSpent();
    finish();
}

// subir_imagen
void Registration::upload()
{
    QPointer<Registration> self(this);
    overlay_ = ctx_.overlay->mostrar_loading(this, [self] {
        if (self)
            emit self->overlayClosed();
    });
    service::SubirMediaInput input;
    input.companyUser = record_.companyUser;
    input.latitude = record_.latitude;
    input.longitude = record_.longitude;
    input.recordCode = record_.code;
    input.workerPassword = record_.password;
    input.branchId = record_.branchId;
    input.clockType = record_.clockType;
    if (variant_.photo)
        input.photoFile = photoFile_;
    setWaiting(true);
    // With a photo: the upload client of the screen, without a time limit.
    ServiceClient& client = variant_.photo ? *uploads_ : *ctx_.service;
    service::subir_media(client, input, this,
                         [this](const service::SubirMediaResult& result) { uploadReply(result); });
}

void Registration::uploadReply(const service::SubirMediaResult& result)
{
    overlay_.dismiss();
    setWaiting(false);
    const bool stored = std::holds_alternative<service::RecordStored>(result);
    const auto* refusal = std::get_if<service::Refusal>(&result);
    const auto* failure = std::get_if<service::Failure>(&result);
    // What the worker reads: the success, the service's own text, or the failure (the client's
    // description where the screen uploads a photo, the common texts elsewhere).
    const QString text =
        stored ? QStringLiteral("Tu ") + record_.kind + QStringLiteral(" se registró correctamente")
        : refusal        ? refusal->message
        : variant_.photo ? variant_.uploadFailurePrefix + failure->description
                         : failure->text;
    if (failure) {
        qDebug().noquote() << "Error al subir el registro:" << failure->description;
        // Password, camera and photo stay as they are.
        emit message(text, variant_.photo);
        finish();
        return;
    }
    qDebug().noquote() << "Respuesta:" << (stored ? QStringLiteral("1") : refusal->message);
    emit passwordSpent();
    if (stored)
        emit this->stored(); // the notice is fetched while the message shows
    emit message(text, false);
    if (variant_.photo)
        emit uploadAnswered();
    else
        finish();
}

} // namespace vt
