#include "clockin/registration.h"

#include "clockin/camerasession.h"
#include "clockin/locationstep.h"
#include "clockin/photo.h"
#include "common/context.h"
#include "service/request.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace vt {

namespace {
const QString kDefaultPhoto = QStringLiteral(":/assets/foto-perfil.png");
} // namespace

Registration::Registration(AppContext& context, const ClockInVariant& variant, Record record,
                           CameraSession* camera, LocationStep* location, UploadClient* uploads,
                           QObject* parent)
    : QObject(parent)
    , ctx_(context)
    , variant_(variant)
    , record_(std::move(record))
    , camera_(camera)
    , location_(location)
    , uploads_(uploads)
{
}

void Registration::setState(State state)
{
    state_ = state;
    emit stateChanged(state);
}

void Registration::finish()
{
    if (finished_)
        return;
    finished_ = true;
    overlay_.dismiss();
    emit finished();
    deleteLater();
}

void Registration::start()
{
    if (!variant_.photo) {
        setState(State::WorkerCheck);
        if (variant_.overlayDuringWorkerCheck)
            overlay_ = ctx_.overlay->mostrar_loading();
        sendWorkerCheck();
        return;
    }
    setState(State::Photo);
    overlay_ = ctx_.overlay->mostrar_loading();
    camera_->takePhoto(ctx_.timings.pictureDelay,
                       [this](const PhotoResult& photo) { photoTaken(photo); });
}

void Registration::photoTaken(const PhotoResult& photo)
{
    overlay_.dismiss();
    if (!photo.ok) {
        const QString text = QStringLiteral("Error al tomar la foto: ") + photo.error;
        qDebug().noquote() << text;
        emit message(text, false);
        finish();
        return;
    }
    photoFile_ = photo.path;
    setState(State::WorkerCheck);
    sendWorkerCheck();
}

void Registration::sendWorkerCheck()
{
    const FormFields check = {
        {QStringLiteral("trabajador"), record_.password},
        {QStringLiteral("empresa"), record_.companyUser},
        {QStringLiteral("sucursal"), record_.branchId},
        {QStringLiteral("configuracion"), record_.clockType},
    };
    ctx_.service->request(QStringLiteral("confirmar_trabajador.php"), check, {}, this,
                          [this](const ServiceReply& reply) { workerReply(reply); });
}

void Registration::workerReply(const ServiceReply& reply)
{
    overlay_.dismiss();
    if (reply.ok()) {
        qDebug().noquote() << "Respuesta:" << reply.text;
        const QStringList fields = splitFields(reply.text);
        if (fields.value(0) == QLatin1String("1") && fields.size() >= 2) {
            confirm(fields.at(1));
            return;
        }
        if (fields.value(0) != QLatin1String("1")) {
            // A refusal: the reply itself is the message.
            emit passwordSpent();
            emit message(reply.text, false);
            emit photoDropped(false);
            finish();
            return;
        }
    }
    // No answer in time, or an exchange or a reply that could not be used: the password stays.
    emit message(reply.status == ServiceReply::Status::TimedOut ? kConnectionTimeout
                                                                : kHttpConnectionError,
                 false);
    emit photoDropped(false);
    finish();
}

// enviar_registro
void Registration::confirm(const QString& name)
{
    overlay_.dismiss();
    setState(State::Confirming);
    if (variant_.photo)
        emit photoAccepted(photoFile_);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (variant_.photo) {
        auto* photo = new QLabel;
        photo->setObjectName(QStringLiteral("confirmationPhoto"));
        // Read from disk each time: every photo bears the same file name.
        QImage image(photoFile_.isEmpty() ? kDefaultPhoto : photoFile_);
        if (image.isNull())
            image.load(kDefaultPhoto);
        photo->setPixmap(QPixmap::fromImage(image.scaledToWidth(60, Qt::SmoothTransformation)));
        photo->setFixedWidth(60);
        photo->setAlignment(Qt::AlignTop);
        row->addWidget(photo, 0, Qt::AlignTop);
    }
    auto* question = new QLabel(name + variant_.question + record_.kind);
    question->setTextFormat(Qt::PlainText);
    question->setObjectName(QStringLiteral("confirmationText"));
    question->setWordWrap(true);
    question->setFont(style::rregular(16));
    row->addWidget(question, 1);

    QPointer<Registration> self(this);
    confirmation_ = openDialog(ctx_.navigator, content,
                               {{QStringLiteral("Aceptar"),
                                 [self] {
                                     if (self)
                                         self->upload();
                                 }},
                                {QStringLiteral("Cancelar"), [self] {
                                     if (self)
                                         self->cancel();
                                 }}});
}

void Registration::cancel()
{
    overlay_.dismiss();
    if (confirmation_)
        ctx_.navigator->remove(confirmation_);
    emit photoDropped(true);
    emit passwordSpent();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    finish();
}

// subir_imagen
void Registration::upload()
{
    if (confirmation_)
        ctx_.navigator->remove(confirmation_);
    setState(State::Uploading);
    QPointer<Registration> self(this);
    overlay_ = ctx_.overlay->mostrar_loading(this, [self] {
        if (self)
            emit self->overlayClosed();
    });
    const bool located = variant_.location && location_ && location_->latitude();
    const FormFields fields = {
        {QStringLiteral("value1"), record_.companyUser},
        {QStringLiteral("value2"), located ? positionText(*location_->latitude()) : QString()},
        {QStringLiteral("value3"), located ? positionText(*location_->longitude()) : QString()},
        {QStringLiteral("value4"), record_.code},
        {QStringLiteral("value5"), QString()},
        {QStringLiteral("value6"), record_.password},
        {QStringLiteral("value7"), record_.branchId},
        {QStringLiteral("value8"), record_.clockType},
    };
    const QString script = QStringLiteral("subir_media.php");
    auto handle = [this](const ServiceReply& reply) { uploadReply(reply); };
    if (variant_.photo)
        uploads_->upload(script, fields, photoFile_, this, handle);
    else
        ctx_.service->request(script, fields, {}, this, handle);
}

void Registration::uploadReply(const ServiceReply& reply)
{
    overlay_.dismiss();
    setState(State::Message);
    const bool stored = reply.ok() && reply.text == QLatin1String("1");
    const QString success =
        QStringLiteral("Tu ") + record_.kind + QStringLiteral(" se registró correctamente");
    if (detached_) {
        // A newer registration may be under way: this reply only reports how this one ended
        // and leaves the screen's password, photo and camera alone.
        if (stored)
            emit this->stored();
        emit message(stored           ? success
                     : reply.ok()     ? reply.text
                     : variant_.photo ? variant_.uploadFailurePrefix + reply.error
                                      : reply.shownText(),
                     false);
        finish();
        return;
    }
    if (!reply.ok()) {
        qDebug().noquote() << "Error al subir el registro:" << reply.error;
        // Password, camera and photo stay as they are.
        if (variant_.photo)
            emit message(variant_.uploadFailurePrefix + reply.error, true);
        else
            emit message(reply.shownText(), false);
        finish();
        return;
    }
    qDebug().noquote() << "Respuesta:" << reply.text;
    emit passwordSpent();
    if (stored) {
        emit this->stored(); // the notice is fetched while the message shows
        emit message(success, false);
    } else {
        emit message(reply.text, false);
    }
    if (variant_.photo)
        emit uploadAnswered();
    else
        finish();
}

} // namespace vt
