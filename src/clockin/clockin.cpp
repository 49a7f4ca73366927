#include "clockin/clockin.h"

#include "clockin/camerasession.h"
#include "clockin/locationstep.h"
#include "clockin/log.h"
#include "clockin/registration.h"

#include "clockin/avisero.h"
#include "clockin/confirmation.h"
#include "clockin/photo.h"
#include "clockin/previewbox.h"
#include "common/context.h"
#include "common/menu.h"
#include "platform/geolocation.h"
#include "platform/lifecycle.h"
#include "platform/permissions.h"
#include "platform/shell.h"
#include "service/avisero.h"
#include "service/request.h"
#include "settings/diseno.h"
#include "settings/store.h"
#include "ui/access.h"
#include "ui/appbar.h"
#include "ui/modaldialog.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

// The threshold is info, so the qCDebug lines of this category stay silent until a logging rule
// enables them; plain qDebug lines do not depend on it.
Q_LOGGING_CATEGORY(lcClockIn, "vt.clockin", QtInfoMsg)

namespace vt {

ClockInScreen::ClockInScreen(AppContext& context, ClockInVariant variant, QWidget* parent)
    : QWidget(parent)
    , ctx_(context)
    , variant_(std::move(variant))
    , design_(new Diseno(context.store, this))
{
    if (variant_.location) {
        location_ = new LocationStep(
            ctx_.platform,
            {variant_.locationPermissionLine,
             variant_.permissions == ClockInVariant::Permissions::LocationThenCamera},
            this);
        connect(location_, &LocationStep::changed, this, &ClockInScreen::refresh);
    }
    if (variant_.photo) {
        camera_ = new CameraSession(
            ctx_.platform.camera, ctx_.timings.cameraReleaseWait,
            [this](auto done) { getPermission(std::move(done)); }, this);
        connect(camera_, &CameraSession::changed, this, &ClockInScreen::refresh);
        connect(camera_, &CameraSession::failed, this,
                [this](const QString& text) { mensaje_final(text); });
        uploadClient_ = ctx_.service->withOwnConnection();
    }
    buildView();
    applyDesign();
    connect(design_, &Diseno::loaded, this, &ClockInScreen::applyDesign);
    if (ctx_.overlay)
        connect(ctx_.overlay, &OverlayHost::shownChanged, this, &ClockInScreen::showBusyCue);
    start();
}

// A camera still held is released by its session, which goes with the screen. The overlay
// facility outlives the screen: a registration's overlay closing while the screen's children
// go must not reach the screen half destroyed.
ClockInScreen::~ClockInScreen()
{
    if (ctx_.overlay)
        disconnect(ctx_.overlay, nullptr, this, nullptr);
}

void ClockInScreen::start()
{
    qCDebug(lcClockIn) << "start";
    state_.loading = true;
    // inicio() runs the permission step itself, so it is asked for directly only when there is no
    // camera. Doing both would ask twice.
    if (camera_)
        camera_->inicio();
    else if (location_)
        getPermission();
    if (ctx_.platform.lifecycle) {
        // Coming back to the foreground repeats only the permission step, without a callback, and
        // does not start the camera again.
        connect(ctx_.platform.lifecycle, &Lifecycle::stateChanged, this,
                [this](Lifecycle::State s) {
                    if (s == Lifecycle::State::Resumed && variant_.followsLifecycle)
                        getPermission();
                });
    }
    mostrar_campos();
}

// done may be empty, as in start(). The two location cases use location_ unchecked, so a variant
// with those permissions must also have a location step.
void ClockInScreen::getPermission(std::function<void(bool ok)> done)
{
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    switch (variant_.permissions) {
    case ClockInVariant::Permissions::LocationThenCamera:
    case ClockInVariant::Permissions::LocationOnly:
        location_->getPermission(finish);
        return;
    case ClockInVariant::Permissions::CameraAndStorage:
        // Answers true whatever was granted: a camera that was refused shows up as a failed
        // opening, not as a failed permission step.
        askPermissions(ctx_.platform.permissions, {Permission::Camera, Permission::Storage}, this,
                       [finish] { finish(true); });
        return;
    case ClockInVariant::Permissions::None:
        finish(true);
        return;
    }
}

void ClockInScreen::mostrar_campos()
{
    // The store answers at once; the settings are taken over after the view has been drawn once.
    QTimer::singleShot(0, this, [this] {
        SettingsStore* store = ctx_.store;
        const QString sucursal = store->text(keys::sucursal);
        const QString nsucursal = store->text(keys::nsucursal);
        const std::optional<QString> usuario = store->read(keys::usuario);
        const std::optional<QString> tipo = store->read(keys::tipoChecador);
        if (!sucursal.isEmpty()) {
            state_.showBranch = true;
            state_.branchName = nsucursal;
            refresh();
        }
        // Settings missing from the store stay unset here and become empty strings when press()
        // builds the record.
        state_.companyUser = usuario;
        state_.clockType = tipo;
        state_.branchId = sucursal;
        state_.loading = false;
        refresh();
    });
}

void ClockInScreen::refresh()
{
    views_->setCurrentIndex(state_.loading ? 0 : 1);
    branchBand_->setVisible(state_.showBranch);
    branchBand_->setText(state_.branchName);
    const bool buttons = (location_ && location_->located()) || !variant_.location;
    if (buttons && !state_.loading && !buttonsShown_) {
        buttonsShown_ = true;
        qCDebug(lcClockIn) << "buttons shown";
    }
    locatingRow_->parentWidget()->setVisible(!buttons);
    buttonsRow_->parentWidget()->setVisible(buttons);
    if (preview_) {
        if (state_.photoFile && shownPhoto_ != state_.photoFile) {
            preview_->showPhoto(*state_.photoFile);
        } else if (!state_.photoFile) {
            preview_->showCamera(camera_->camera());
        }
        shownPhoto_ = state_.photoFile;
        preview_->setSwitchIcon(camera_->cameraIcon());
        style::setPressable(preview_->switchButton(), !camera_->locked());
    }
}

void ClockInScreen::applyDesign()
{
    for (AppBar* bar : {loadingBar_, appBar_}) {
        bar->setBackground(design_->backgroundColor());
        bar->setIconColour(design_->iconColor());
        bar->setLogo(design_->logoSource());
    }
}

void ClockInScreen::showBusyCue()
{
    const bool overlayShown = ctx_.overlay && ctx_.overlay->isShown();
    busyCue_->setVisible(held_ && current_ && current_->waiting() && !overlayShown);
}

void ClockInScreen::mousePressEvent(QMouseEvent* event)
{
    // A tap outside the fields takes the focus from the screen's own widgets.
    access::dropFocusWithin(this);
    QWidget::mousePressEvent(event);
}

// ---- Registration ---------------------------------------------------------------------------

void ClockInScreen::press(const QString& code, const QString& kind)
{
    // One registration at a time: the buttons are greyed out while one is under way, and a press
    // that still comes (a key) starts nothing and does not touch the record kind of that one.
    if (held_)
        return;
    const QString password = passwordField_->text();
    if (password.isEmpty()) {
        mensaje_final(QStringLiteral(
            "Debes de colocar tu contraseña de trabajador antes de registrar Entrada o Salida"));
        return;
    }
    if (camera_ && !camera_->ready()) {
        qDebug().noquote() << "Error: La cámara no está inicializada.";
        // A camera missing, busy or lost until now may be back: it is looked for again.
        if (camera_->needsStart())
            camera_->inicio();
        return;
    }
    Registration::Record record{state_.companyUser.value_or(QString()),
                                state_.branchId,
                                state_.clockType.value_or(QString()),
                                code,
                                kind,
                                password,
                                location_ ? location_->latitude() : std::nullopt,
                                location_ ? location_->longitude() : std::nullopt};
    auto* registration =
        new Registration(ctx_, variant_, std::move(record), camera_, uploadClient_.get(), this);
    watch(registration);
    registration->start();
}

void ClockInScreen::watch(Registration* registration)
{
    // The registration started last is the current one: it owns the password field, the photo
    // and the camera until it ends or a newer one starts, and holds the press until it ends or
    // the worker taps its upload's overlay away.
    if (current_)
        demote(current_);
    current_ = registration;
    holdPress(true);
    Registration* r = registration;
    connect(r, &Registration::message, this, [this](const QString& text, bool takeFocus) {
        mensaje_final(text);
        if (takeFocus)
            access::dropFocusWithin(this);
    });
    connect(r, &Registration::stored, this,
            [this, r] { avisero(r->record().password, r->record().code); });
    connect(r, &Registration::photoAccepted, this, [this](const QString& path) {
        state_.photoFile = path;
        shownPhoto_.reset(); // a new photo under the same name
        refresh();
    });
    connect(r, &Registration::confirmationAsked, this, [this, r](const QString& question) {
        const auto photo = variant_.photo ? std::optional(r->photoFile()) : std::nullopt;
        QPointer<Registration> guard(r);
        QPointer<ClockInScreen> self(this);
        openConfirmation(
            ctx_.navigator, question, photo, [guard] { if (guard) guard->upload(); },
            [self, guard] {
                if (guard)
                    guard->cancel();
                if (QWidget* focused = QApplication::focusWidget(); self && focused)
                    focused->clearFocus();
            });
    });
    connect(r, &Registration::photoDropped, this, &ClockInScreen::dropPhoto);
    connect(r, &Registration::passwordSpent, this, [this] { style::emptyField(passwordField_); });
    connect(r, &Registration::uploadAnswered, this, [this, r] { resetCameraAndPhoto(r); });
    // The worker chose not to wait for the upload: the next worker may register meanwhile.
    connect(r, &Registration::overlayClosed, this, [this] { holdPress(false); });
    connect(r, &Registration::finished, this, [this] {
        current_.clear();
        holdPress(false);
    });
    connect(r, &Registration::waitingChanged, this, &ClockInScreen::showBusyCue);
}

void ClockInScreen::demote(Registration* registration)
{
    // A newer registration owns the screen now: this one only shows how it ended, fetches its
    // notice and deletes its own photo.
    disconnect(registration, nullptr, this, nullptr);
    Registration* r = registration;
    connect(r, &Registration::message, this,
            [this](const QString& text, bool) { mensaje_final(text); });
    connect(r, &Registration::stored, this,
            [this, r] { avisero(r->record().password, r->record().code); });
    connect(r, &Registration::uploadAnswered, r, &Registration::finish);
    connect(r, &Registration::finished, this, [this, r] {
        // Every registration writes its photo under the same name: once the current one has
        // taken its own photo, the file is that one's.
        const QString photo = r->photoFile();
        if (!photo.isEmpty() && !(current_ && current_->photoFile() == photo))
            QFile::remove(photo);
    });
}

void ClockInScreen::holdPress(bool held)
{
    held_ = held;
    showBusyCue();
    if (camera_)
        camera_->setLocked(held);
    style::setPressable(entrada_, !held);
    style::setPressable(salida_, !held);
}

void ClockInScreen::mensaje_final(const QString& text)
{
    QPointer<ClockInScreen> self(this);
    const bool dismissLater = variant_.dismissOverlayAfterMessage;
    const auto delay = ctx_.timings.overlayDismissDelay;
    OverlayHost* overlay = ctx_.overlay;
    showMessage(ctx_.navigator, text, [self, dismissLater, delay, overlay] {
        if (!self)
            return;
        if (dismissLater) {
            // Whatever loading overlay is still up a moment later closes, while the screen lives.
            QTimer::singleShot(delay, self, [overlay] {
                if (overlay)
                    overlay->closeTop();
            });
        }
        // The button of a message dialog above keeps the focus; the screen's own widgets lose it.
        access::dropFocusWithin(self);
    });
}

void ClockInScreen::dropPhoto(bool cancelled)
{
    // The photo is always read from its file, never from an image cache: nothing stale can
    // show, and the company's images stay cached.
    if (cancelled)
        deletePhotoFile();
    state_.photoFile.reset();
    refresh();
}

void ClockInScreen::resetCameraAndPhoto(Registration* registration)
{
    QPointer<Registration> guard(registration);
    camera_->release([this, guard] {
        refresh();
        camera_->inicio();
        if (const QString error = deletePhotoFile(); !error.isEmpty()) {
            // A failure ends the handling: the photo stays as it was.
            mensaje_final(variant_.uploadFailurePrefix + error);
            access::dropFocusWithin(this);
        } else {
            state_.photoFile.reset();
            refresh();
        }
        if (guard)
            guard->finish();
    });
}

// No photo, or a file that is already gone, counts as success. The path in state_ is left for the
// caller to reset.
QString ClockInScreen::deletePhotoFile()
{
    if (!state_.photoFile || !QFile::exists(*state_.photoFile))
        return {};
    QFile file(*state_.photoFile);
    if (file.remove())
        return {};
    qDebug().noquote() << "No se pudo borrar la foto" << *state_.photoFile << file.errorString();
    return file.errorString();
}

void ClockInScreen::avisero(const QString& password, const QString& recordCode)
{
    service::avisero(*ctx_.service, {state_.companyUser.value_or(QString()), password, recordCode},
                     this, [this](const service::AviseroResult& result) {
                         // By now the registration itself is stored; a failure here concerns only
                         // the notice and undoes nothing.
                         if (const auto* failure = std::get_if<service::Failure>(&result)) {
                             qDebug().noquote()
                                 << (failure->timedOut ? kConnectionTimeout : kHttpConnectionError);
                             mensaje_final(failure->text);
                             return;
                         }
                         const auto& notice = std::get<service::Notice>(result);
                         qDebug().noquote() << notice.respuesta;
                         // The service can answer without a notice to show; then the screen stays
                         // as it is.
                         if (!notice.show)
                             return;
                         ctx_.navigator->push(new Avisero(ctx_, notice.coltit, notice.fondotit,
                                                          notice.titulo, notice.mensaje),
                                              RouteKind::FullscreenDialog);
                     });
}

// While the settings load, back is left to the caller. Afterwards the screen takes it over: it
// asks the camera to stop without waiting for the answer, requests the exit and returns true.
bool ClockInScreen::refuseBack()
{
    if (state_.loading)
        return false;
    if (camera_)
        camera_->stop();
    if (ctx_.platform.lifecycle)
        ctx_.platform.lifecycle->requestExit();
    return true;
}

// The four named screens add no behaviour of their own; each only picks the variant that the
// shared class works from.
Completo::Completo(AppContext& context, QWidget* parent)
    : ClockInScreen(context, ClockInVariant::completo(), parent)
{
}

SinFoto::SinFoto(AppContext& context, QWidget* parent)
    : ClockInScreen(context, ClockInVariant::sinFoto(), parent)
{
}

SinUbicacion::SinUbicacion(AppContext& context, QWidget* parent)
    : ClockInScreen(context, ClockInVariant::sinUbicacion(), parent)
{
}

SinNada::SinNada(AppContext& context, QWidget* parent)
    : ClockInScreen(context, ClockInVariant::sinNada(), parent)
{
}

} // namespace vt
