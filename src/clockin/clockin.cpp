#include "clockin/clockin.h"

#include "app/context.h"
#include "clockin/avisero.h"
#include "clockin/photo.h"
#include "clockin/previewbox.h"
#include "platform/geolocation.h"
#include "platform/lifecycle.h"
#include "platform/permissions.h"
#include "platform/shell.h"
#include "service/request.h"
#include "settings/diseno.h"
#include "settings/store.h"
#include "setup/menu.h"
#include "ui/appbar.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vt {

namespace {

const QString kEntrada = QStringLiteral("Entrada");
const QString kSalida = QStringLiteral("Salida");

// A button drawn as one of the packaged images, scaled to the button's width.
class ImageButton : public QPushButton {
public:
    ImageButton(const QString& source, const QString& name, QWidget* parent)
        : QPushButton(parent)
        , image_(source)
    {
        setAccessibleName(name);
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        return image_.isNull() ? 60 : qRound(w * qreal(image_.height()) / image_.width());
    }
    QSize sizeHint() const override { return {180, heightForWidth(180)}; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QPushButton::resizeEvent(e);
        setFixedHeight(heightForWidth(width()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(isDown() ? 0.8 : 1.0);
        p.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

// A 12-column row: `widget` spans `span` columns after `offset` empty ones.
QWidget* gridRow(QWidget* widget, int offset, int span, int topMargin)
{
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, topMargin, 0, 0);
    style::twelveColumns(grid);
    grid->addWidget(widget, 0, offset, 1, span);
    return row;
}

} // namespace

ClockInVariant ClockInVariant::completo()
{
    ClockInVariant v;
    v.photo = true;
    v.location = true;
    v.overlayDuringWorkerCheck = false;
    v.cameraPermissionAfterPosition = true;
    v.followsLifecycle = true;
    v.question = QStringLiteral(", Realmentessss quieres registrar tu ");
    return v;
}

ClockInScreen::ClockInScreen(AppContext& context, ClockInVariant variant, QWidget* parent)
    : QWidget(parent)
    , ctx_(context)
    , variant_(std::move(variant))
    , design_(new Diseno(context.store, this))
{
    state_.cameraIcon = style::icon::cameraRear;
    if (variant_.photo)
        uploadClient_ = std::make_unique<UploadClient>(context.serviceBase);
    buildView();
    connect(design_, &Diseno::loaded, this, &ClockInScreen::refresh);
    // An upload has no time limit: once the worker closes its overlay early, the terminal takes
    // the next registration.
    connect(ctx_.overlay, &OverlayHost::shownChanged, this, [this](bool shown) {
        if (!shown && uploading_) {
            uploading_ = false;
            endRegistration();
        }
    });
    start();
}

ClockInScreen::~ClockInScreen()
{
    // A camera still held is released and then forgotten, whatever happens to this screen.
    if (state_.camera) {
        CameraController* camera = state_.camera.release();
        camera->release([camera] { camera->deleteLater(); });
    }
}

void ClockInScreen::start()
{
    state_.loading = true;
    if (variant_.photo)
        inicio();
    else if (variant_.location)
        getPermission();
    if (ctx_.platform.lifecycle) {
        connect(ctx_.platform.lifecycle, &Lifecycle::stateChanged, this,
                [this](Lifecycle::State s) {
                    if (s == Lifecycle::State::Resumed && variant_.followsLifecycle)
                        getPermission();
                });
    }
    mostrar_campos();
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
        state_.companyUser = usuario;
        state_.clockType = tipo;
        state_.branchId = sucursal;
        state_.loading = false;
        refresh();
    });
}

// ---- View -----------------------------------------------------------------------------------

void ClockInScreen::buildView()
{
    views_ = new QStackedLayout(this);

    // Loading view: app bar and a progress indicator.
    auto* loadingView = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loadingView);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingBar_ = new AppBar(ctx_.images);
    loadingLayout->addWidget(loadingBar_);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 8);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    views_->addWidget(loadingView);

    // Full view.
    auto* fullView = new QWidget;
    auto* fullLayout = new QVBoxLayout(fullView);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullLayout->setSpacing(0);
    appBar_ = new AppBar(ctx_.images);
    appBar_->setLeading(AppBar::Control::Menu);
    connect(appBar_, &AppBar::leadingClicked, this,
            [this] { Menu::open(ctx_, design_, RouteKind::StartDrawer); });
    fullLayout->addWidget(appBar_);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("clockInPage"));
    page->setStyleSheet(QStringLiteral("#clockInPage { background: white; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    column->addWidget(
        style::band(QStringLiteral("¿Quieres registrar?"), style::bandGrey, style::darkBlueText));
    branchBand_ = style::band(QString(), style::bandLight, style::darkBlueText);
    branchBand_->hide();
    column->addWidget(branchBand_);

    if (variant_.photo) {
        preview_ = new PreviewBox;
        const int windowWidth = 950, windowHeight = 750;
        preview_->setFixedHeight(int(windowHeight * 0.29));
        preview_->setMaximumWidth(int(windowWidth * 0.9));
        connect(preview_->switchButton(), &QToolButton::clicked, this,
                &ClockInScreen::switchCamera);
        column->addWidget(gridRow(preview_, 4, 4, 20));
    }

    passwordField_ =
        style::formField(QStringLiteral("Contraseña Trabajador"), style::icon::lock, true);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    column->addWidget(gridRow(passwordField_, 3, 6, 10));

    // Last row: "Tomando Ubicación" until a position is known, then the two buttons.
    locatingRow_ = new QWidget;
    auto* locating = new QVBoxLayout(locatingRow_);
    locating->setContentsMargins(0, 20, 0, 0);
    locating->setSpacing(8);
    auto* locatingText = new QLabel(QStringLiteral("Tomando Ubicación"));
    locatingText->setFont(style::rregular(14));
    locatingText->setAlignment(Qt::AlignCenter);
    locating->addWidget(locatingText);
    auto* locatingBar = new QProgressBar;
    locatingBar->setRange(0, 0);
    locatingBar->setTextVisible(false);
    locatingBar->setFixedSize(250, 10);
    locating->addWidget(locatingBar, 0, Qt::AlignHCenter);
    column->addWidget(gridRow(locatingRow_, 1, 10, 0));

    buttonsRow_ = new QWidget;
    auto* buttons = new QGridLayout(buttonsRow_);
    buttons->setContentsMargins(0, 20, 0, 0);
    style::twelveColumns(buttons);
    entrada_ = new ImageButton(QStringLiteral(":/assets/btnentrada.png"), kEntrada, buttonsRow_);
    salida_ = new ImageButton(QStringLiteral(":/assets/btnsalida.png"), kSalida, buttonsRow_);
    buttons->addWidget(entrada_, 0, 2, 1, 3);
    buttons->addWidget(salida_, 0, 7, 1, 3);
    connect(entrada_, &QPushButton::clicked, this,
            [this] { press(QStringLiteral("1"), kEntrada); });
    connect(salida_, &QPushButton::clicked, this, [this] { press(QStringLiteral("2"), kSalida); });
    column->addWidget(gridRow(buttonsRow_, 1, 10, 0));
    column->addStretch(1);

    fullLayout->addWidget(style::verticalScroll(page), 1);
    views_->addWidget(fullView);
    refresh();
}

void ClockInScreen::refresh()
{
    views_->setCurrentIndex(state_.loading ? 0 : 1);
    for (AppBar* bar : {loadingBar_, appBar_}) {
        bar->setBackground(design_->backgroundColor());
        bar->setIconColour(design_->iconColor());
        bar->setLogo(design_->logoSource());
    }
    branchBand_->setVisible(state_.showBranch);
    branchBand_->setText(state_.branchName);
    const bool buttons = state_.located || !variant_.location;
    locatingRow_->parentWidget()->setVisible(!buttons);
    buttonsRow_->parentWidget()->setVisible(buttons);
    if (preview_) {
        if (state_.photoFile && shownPhoto_ != state_.photoFile) {
            preview_->showPhoto(*state_.photoFile);
        } else if (!state_.photoFile) {
            preview_->showCamera(state_.camera.get());
        }
        shownPhoto_ = state_.photoFile;
        preview_->setSwitchIcon(state_.cameraIcon);
    }
}

void ClockInScreen::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

QToolButton* ClockInScreen::cameraSwitchButton() const
{
    return preview_ ? preview_->switchButton() : nullptr;
}

// ---- Camera ---------------------------------------------------------------------------------

void ClockInScreen::releaseCamera(std::function<void()> done)
{
    CameraController* camera = state_.camera.get();
    if (!camera) {
        done();
        return;
    }
    QPointer<ClockInScreen> self(this);
    camera->release([self, camera, done = std::move(done)] {
        if (!self)
            return;
        if (self->state_.camera.get() == camera)
            self->state_.camera.reset();
        done();
    });
}

void ClockInScreen::inicio(bool fromSwitch, std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    auto afterRelease = [this, fromSwitch, finish] {
        getPermission([this, fromSwitch, finish](bool ok) {
            if (!ok) {
                finish();
                return;
            }
            bool listed = false;
            QList<CameraDescription> cameras;
            if (ctx_.platform.camera)
                cameras = ctx_.platform.camera->availableCameras(&listed);
            if (!listed) {
                finish();
                return;
            }
            state_.cameraList = cameras;
            if (cameras.isEmpty()) {
                mensaje_final(QStringLiteral("No se encontraron cámaras disponibles."));
                finish();
                return;
            }
            if (!fromSwitch) {
                state_.cameraIndex = 0;
                for (int i = 0; i < cameras.size(); ++i) {
                    if (cameras[i].facing == CameraDescription::Facing::Back) {
                        state_.cameraIndex = i;
                        break;
                    }
                }
            }
            openCamera(finish);
        });
    };
    if (state_.camera) {
        qDebug().noquote() << "Liberando cámara existente...";
        releaseCamera([this, afterRelease] {
            QTimer::singleShot(ctx_.timings.cameraReleaseWait, this, afterRelease);
        });
    } else {
        qDebug().noquote() << "No había cámara activa.";
        afterRelease();
    }
}

void ClockInScreen::openCamera(std::function<void()> done)
{
    const QList<CameraDescription>& cameras = *state_.cameraList;
    const CameraDescription description =
        cameras.value(std::clamp(state_.cameraIndex, 0, int(cameras.size()) - 1));
    // Overlapping start-ups: the screen holds one camera. One that is taking the photo of a
    // registration stays; any other created earlier is let go.
    if (photoCamera_ && state_.camera.get() == photoCamera_) {
        qDebug().noquote() << "La cámara está tomando una foto; se conserva.";
        done();
        return;
    }
    if (state_.camera) {
        CameraController* previous = state_.camera.release();
        previous->release([previous] { previous->deleteLater(); });
    }
    state_.camera =
        ctx_.platform.camera->createController(description, ResolutionPreset::Low, false);
    CameraController* camera = state_.camera.get();
    refresh();
    QPointer<ClockInScreen> self(this);
    camera->open([self, camera, done](bool ok, const QString& error) {
        if (!self)
            return;
        if (!ok) {
            self->mensaje_final(QStringLiteral("Error al inicializar la cámara: ") + error);
        } else if (self->state_.camera.get() == camera) {
            self->refresh();
        }
        done();
    });
}

void ClockInScreen::switchCamera()
{
    // The camera stays put while a registration uses it (the overlay may have been closed early).
    if (busy_)
        return;
    if (!state_.cameraList || state_.cameraList->isEmpty()) {
        qDebug().noquote() << "No hay cámaras disponibles.";
        return;
    }
    releaseCamera([this] {
        if (!state_.cameraList || state_.cameraList->isEmpty())
            return; // another start-up found no camera meanwhile
        const QList<CameraDescription>& cameras = *state_.cameraList;
        state_.cameraIndex = (state_.cameraIndex + 1) % int(cameras.size());
        state_.cameraIcon = cameras[state_.cameraIndex].facing == CameraDescription::Facing::Front
                                ? style::icon::cameraFront
                                : style::icon::cameraRear;
        refresh();
        inicio(true);
    });
}

// ---- Location -------------------------------------------------------------------------------

void ClockInScreen::getPermission(std::function<void(bool ok)> done)
{
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    QPointer<ClockInScreen> self(this);
    PermissionLayer* permissions = ctx_.platform.permissions;
    auto cameraPermission = [self, permissions](Permission which, std::function<void()> next) {
        if (!permissions) {
            next();
            return;
        }
        permissions->status(which, [self, permissions, which, next](PermissionStatus status) {
            if (!self)
                return;
            if (status != PermissionStatus::Denied) {
                next();
                return;
            }
            permissions->request(which, [self, next](PermissionStatus) {
                if (self)
                    next();
            });
        });
    };

    if (variant_.storagePermission) {
        cameraPermission(Permission::Camera, [cameraPermission, finish] {
            cameraPermission(Permission::Storage, [finish] { finish(true); });
        });
        return;
    }
    Geolocation* geo = ctx_.platform.geolocation;
    if (!geo) {
        finish(false);
        return;
    }
    geo->isServiceEnabled([self, geo, finish, cameraPermission](bool enabled) {
        if (!self)
            return;
        if (!enabled) {
            qDebug().noquote() << "El servicio de ubicación está desactivado.";
            self->openLocationSettings(finish);
            return;
        }
        geo->checkPermission([self, finish, cameraPermission](LocationPermission permission) {
            if (!self)
                return;
            if (self->variant_.locationPermissionLine)
                qDebug().noquote() << "Permiso actual de ubicación: " + toString(permission);
            if (permission == LocationPermission::Denied ||
                permission == LocationPermission::DeniedForever) {
                qDebug().noquote()
                    << (permission == LocationPermission::Denied
                            ? "Permiso de ubicación denegado. Abriendo configuración..."
                            : "El permiso de ubicación está permanentemente denegado.");
                if (self->state_.permissionRetries == 0) {
                    self->state_.permissionRetries = 1;
                    self->getPermission();
                }
                self->openLocationSettings(finish);
                return;
            }
            self->getCurrentLocation([self, finish, cameraPermission](bool ok) {
                if (!self)
                    return;
                if (!ok || !self->variant_.cameraPermissionAfterPosition) {
                    finish(ok);
                    return;
                }
                cameraPermission(Permission::Camera, [finish] { finish(true); });
            });
        });
    });
}

void ClockInScreen::getCurrentLocation(std::function<void(bool ok)> done)
{
    QPointer<ClockInScreen> self(this);
    ctx_.platform.geolocation->currentPosition([self, done](bool ok, Position position,
                                                            const QString& error) {
        if (!self)
            return;
        if (!ok) {
            qDebug().noquote() << "No se pudo leer la ubicación:" << error;
            done(false);
            return;
        }
        self->state_.latitude = position.latitude;
        self->state_.longitude = position.longitude;
        self->state_.located = true;
        self->refresh();
        qDebug().noquote() << positionText(position.latitude) << positionText(position.longitude);
        done(true);
    });
}

void ClockInScreen::openLocationSettings(std::function<void(bool ok)> done)
{
    if (!ctx_.platform.shell) {
        done(false);
        return;
    }
    QPointer<ClockInScreen> self(this);
    ctx_.platform.shell->openLocationSettings([self, done](bool ok, const QString& error) {
        if (!self)
            return;
        if (!ok)
            qDebug().noquote() << "No se pudo abrir la configuración de ubicación:" << error;
        done(ok);
    });
}

// ---- Registration ---------------------------------------------------------------------------

void ClockInScreen::press(const QString& code, const QString& kind)
{
    // One registration at a time: a second press while one is under way starts nothing and
    // does not touch the record kind of the one under way.
    if (busy_)
        return;
    state_.recordCode = code;
    state_.recordKind = kind;
    const QString password = passwordField_->text();
    if (password.isEmpty()) {
        mensaje_final(QStringLiteral(
            "Debes de colocar tu contraseña de trabajador antes de registrar Entrada o Salida"));
        return;
    }
    foto(kind, password);
}

void ClockInScreen::mostrar_loading()
{
    ctx_.overlay->mostrar_loading();
}

void ClockInScreen::mensaje_final(const QString& text)
{
    QPointer<ClockInScreen> self(this);
    const bool dismissLater = variant_.dismissOverlayAfterMessage;
    const auto delay = ctx_.timings.overlayDismissDelay;
    showMessage(ctx_.navigator, text, [self, dismissLater, delay] {
        if (!self)
            return;
        if (dismissLater) {
            QTimer::singleShot(delay, self, [self] {
                if (self)
                    self->ctx_.overlay->dismiss();
            });
        }
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
}

void ClockInScreen::foto(const QString& recordKind, const QString& password)
{
    const FormFields check = {
        {QStringLiteral("trabajador"), password},
        {QStringLiteral("empresa"), state_.companyUser.value_or(QString())},
        {QStringLiteral("sucursal"), state_.branchId},
        {QStringLiteral("configuracion"), state_.clockType.value_or(QString())},
    };
    auto sendCheck = [this, check, password, recordKind] {
        ctx_.service->request(QStringLiteral("confirmar_trabajador.php"), check, {}, this,
                              [this, password, recordKind](const ServiceReply& reply) {
                                  workerReply(reply, password, recordKind);
                              });
    };

    if (!variant_.photo) {
        beginRegistration();
        if (variant_.overlayDuringWorkerCheck)
            mostrar_loading();
        sendCheck();
        return;
    }
    if (!state_.camera || !state_.camera->isInitialized()) {
        qDebug().noquote() << "Error: La cámara no está inicializada.";
        return;
    }
    beginRegistration();
    mostrar_loading();
    photoCamera_ = state_.camera.get();
    QTimer::singleShot(ctx_.timings.pictureDelay, this, [this, sendCheck] {
        QPointer<CameraController> camera = photoCamera_;
        auto failed = [this](const QString& error) {
            photoCamera_.clear();
            ctx_.overlay->dismiss();
            const QString text = QStringLiteral("Error al tomar la foto: ") + error;
            qDebug().noquote() << text;
            mensaje_final(text);
            endRegistration();
        };
        if (!camera) {
            failed(QStringLiteral("La cámara ya no está disponible."));
            return;
        }
        QPointer<ClockInScreen> self(this);
        takePhotoFile(*camera, [self, failed, sendCheck](const PhotoResult& photo) {
            if (!self)
                return;
            if (!photo.ok) {
                failed(photo.error);
                return;
            }
            self->photoCamera_.clear();
            self->ctx_.overlay->dismiss();
            self->state_.photoFile = photo.path; // shown from the next redraw on
            self->shownPhoto_.reset();           // a new photo under the same name
            sendCheck();
        });
    });
}

void ClockInScreen::workerReply(const ServiceReply& reply, const QString& password,
                                const QString& recordKind)
{
    ctx_.overlay->dismiss();
    if (reply.ok()) {
        qDebug().noquote() << "Respuesta:" << reply.text;
        const QStringList fields = splitFields(reply.text);
        if (fields.value(0) == QLatin1String("1") && fields.size() >= 2) {
            if (variant_.photo) {
                refresh(); // the preview box now shows the photo
            }
            enviar_registro(password, fields.at(1), recordKind);
            return;
        }
        if (fields.value(0) != QLatin1String("1")) {
            // A refusal: the reply itself is the message.
            passwordField_->clear();
            mensaje_final(reply.text);
            state_.photoFile.reset();
            refresh();
            endRegistration();
            return;
        }
    }
    // No answer in time, or an exchange or a reply that could not be used: the password stays.
    mensaje_final(reply.status == ServiceReply::Status::TimedOut ? kConnectionTimeout
                                                                 : kHttpConnectionError);
    state_.photoFile.reset();
    refresh();
    endRegistration();
}

void ClockInScreen::enviar_registro(const QString& password, const QString& name,
                                    const QString& recordKind)
{
    ctx_.overlay->dismiss();
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (variant_.photo) {
        auto* photo = new QLabel;
        photo->setObjectName(QStringLiteral("confirmationPhoto"));
        // Read from disk each time: every photo bears the same file name.
        QImage image(state_.photoFile.value_or(QStringLiteral(":/assets/foto-perfil.png")));
        if (image.isNull())
            image.load(QStringLiteral(":/assets/foto-perfil.png"));
        photo->setPixmap(QPixmap::fromImage(image.scaledToWidth(60, Qt::SmoothTransformation)));
        photo->setFixedWidth(60);
        photo->setAlignment(Qt::AlignTop);
        row->addWidget(photo, 0, Qt::AlignTop);
    }
    auto* question = new QLabel(name + variant_.question + recordKind);
    question->setTextFormat(Qt::PlainText);
    question->setObjectName(QStringLiteral("confirmationText"));
    question->setWordWrap(true);
    question->setFont(style::rregular(16));
    row->addWidget(question, 1);

    QPointer<ClockInScreen> self(this);
    confirmation_ = openDialog(ctx_.navigator, content,
                               {{QStringLiteral("Aceptar"),
                                 [self, password] {
                                     if (self)
                                         self->subir_imagen(password);
                                 }},
                                {QStringLiteral("Cancelar"), [self] {
                                     if (!self)
                                         return;
                                     self->ctx_.overlay->dismiss();
                                     if (self->variant_.photo) {
                                         QPixmapCache::clear();
                                         self->ctx_.images->clearCache();
                                         self->deletePhotoFile();
                                     }
                                     if (self->confirmation_)
                                         self->ctx_.navigator->remove(self->confirmation_);
                                     self->state_.photoFile.reset();
                                     self->refresh();
                                     self->passwordField_->clear();
                                     if (QWidget* focused = QApplication::focusWidget())
                                         focused->clearFocus();
                                     self->endRegistration();
                                 }}});
}

void ClockInScreen::subir_imagen(const QString& password)
{
    if (confirmation_)
        ctx_.navigator->remove(confirmation_);
    mostrar_loading();
    const FormFields fields = {
        {QStringLiteral("value1"), state_.companyUser.value_or(QString())},
        {QStringLiteral("value2"),
         variant_.location && state_.latitude ? positionText(*state_.latitude) : QString()},
        {QStringLiteral("value3"),
         variant_.location && state_.longitude ? positionText(*state_.longitude) : QString()},
        {QStringLiteral("value4"), state_.recordCode.value_or(QString())},
        {QStringLiteral("value5"), QString()},
        {QStringLiteral("value6"), password},
        {QStringLiteral("value7"), state_.branchId},
        {QStringLiteral("value8"), state_.clockType.value_or(QString())},
    };
    const QString script = QStringLiteral("subir_media.php");
    uploading_ = true;
    auto handle = [this, password, registration = registration_,
                   kind = state_.recordKind.value_or(QString()),
                   code = state_.recordCode.value_or(QString())](const ServiceReply& reply) {
        uploadReply(reply, password, kind, code, registration == registration_);
    };
    if (variant_.photo)
        uploadClient_->upload(script, fields, state_.photoFile.value_or(QString()), this, handle);
    else
        ctx_.service->request(script, fields, {}, this, handle);
}

void ClockInScreen::uploadReply(const ServiceReply& reply, const QString& password,
                                const QString& recordKind, const QString& recordCode, bool current)
{
    uploading_ = false;
    ctx_.overlay->dismiss();
    if (!current) {
        // A newer registration started after the overlay was closed early: this reply only
        // reports how the earlier one ended and leaves the newer one alone.
        const bool stored = reply.ok() && reply.text == QLatin1String("1");
        if (stored)
            avisero(password, recordCode);
        mensaje_final(stored ? QStringLiteral("Tu ") + recordKind +
                                   QStringLiteral(" se registró correctamente")
                      : reply.ok()     ? reply.text
                      : variant_.photo ? variant_.uploadFailurePrefix + reply.error
                                       : reply.shownText());
        return;
    }
    if (!reply.ok()) {
        qDebug().noquote() << "Error al subir el registro:" << reply.error;
        if (variant_.photo) {
            // Password, camera and photo stay as they are.
            mensaje_final(variant_.uploadFailurePrefix + reply.error);
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        } else {
            mensaje_final(reply.shownText());
        }
        endRegistration();
        return;
    }
    qDebug().noquote() << "Respuesta:" << reply.text;
    passwordField_->clear();
    if (reply.text == QLatin1String("1")) {
        avisero(password, recordCode); // the notice is fetched while the message shows
        mensaje_final(QStringLiteral("Tu ") + recordKind +
                      QStringLiteral(" se registró correctamente"));
    } else {
        mensaje_final(reply.text);
    }
    if (variant_.photo)
        resetCameraAndPhoto();
    else
        endRegistration();
}

void ClockInScreen::resetCameraAndPhoto()
{
    releaseCamera([this] {
        refresh();
        inicio();
        QPixmapCache::clear();
        ctx_.images->clearCache();
        if (const QString error = deletePhotoFile(); !error.isEmpty()) {
            mensaje_final(error);
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        }
        state_.photoFile.reset();
        refresh();
        endRegistration();
    });
}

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

void ClockInScreen::avisero(const QString& password, std::optional<QString> recordCode)
{
    const FormFields fields = {
        {QStringLiteral("usuario"), state_.companyUser.value_or(QString())},
        {QStringLiteral("passtra"), password},
        {QStringLiteral("es"), recordCode.value_or(state_.recordCode.value_or(QString()))},
    };
    ctx_.service->request(
        QStringLiteral("avisero.php"), fields, {}, this, [this](const ServiceReply& reply) {
            if (reply.status == ServiceReply::Status::TimedOut) {
                ctx_.overlay->dismiss();
                qDebug().noquote() << kConnectionTimeout;
                mensaje_final(kConnectionTimeout);
                return;
            }
            QJsonParseError parseError;
            const QJsonDocument json =
                reply.ok() ? QJsonDocument::fromJson(reply.text.toUtf8(), &parseError)
                           : QJsonDocument();
            if (!reply.ok() || !json.isObject()) {
                ctx_.overlay->dismiss();
                qDebug().noquote() << kHttpConnectionError;
                QString description = reply.error;
                if (reply.ok())
                    description =
                        parseError.error != QJsonParseError::NoError
                            ? QStringLiteral("Respuesta no válida del servidor: ") +
                                  parseError.errorString()
                            : QStringLiteral("Respuesta no válida del servidor: no es un objeto");
                mensaje_final(description);
                return;
            }
            const QJsonObject notice = json.object();
            const QJsonValue respuesta = notice.value(QStringLiteral("respuesta"));
            qDebug().noquote() << respuesta.toVariant().toString();
            if (!respuesta.isString() || respuesta.toString() != QLatin1String("1"))
                return;
            auto member = [&notice](const char* key) {
                const QJsonValue v = notice.value(QLatin1String(key));
                return v.isString() ? v.toString() : QString();
            };
            ctx_.navigator->push(new Avisero(ctx_, member("coltit"), member("fondotit"),
                                             member("titulo"), member("mensaje")),
                                 RouteKind::FullscreenDialog);
        });
}

bool ClockInScreen::refuseBack()
{
    if (state_.loading)
        return false;
    if (state_.camera)
        state_.camera->release([] {});
    if (ctx_.platform.lifecycle)
        ctx_.platform.lifecycle->requestExit();
    return true;
}

Completo::Completo(AppContext& context, QWidget* parent)
    : ClockInScreen(context, ClockInVariant::completo(), parent)
{
}

} // namespace vt
