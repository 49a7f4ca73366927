#include "setup/home.h"

#include "common/underoverlay.h"
#include "common/routes.h"
#include "common/spinner.h"
#include "settings/diseno.h"
#include "settings/store.h"
#include "setup/branchsettings.h"
#include "setup/layout_sucursales.h"
#include "ui/access.h"
#include "ui/modaldialog.h"
#include "ui/images.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QDebug>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

void ingresar(AppContext& context, const QString& password, const QString& companyId,
              QObject* receiver, std::function<void(const service::IngresarResult&)> done)
{
    // The overlay supplies both the request's context and the wrapped callback, so `receiver` goes
    // to it and not to the service call.
    UnderOverlay overlay(context, receiver);
    service::ingresar(*context.service, {password, companyId}, overlay.requestContext(),
                      overlay.then(std::move(done)));
}

bool guardar_preferencias(SettingsStore& store, const QString& companyId,
                          const service::Account& account)
{
    // Pointers spare copying the texts; the keys are globals and `account` lives until the
    // function returns.
    const std::pair<const QString*, const QString*> values[] = {
        {&keys::usuario, &account.usuario}, {&keys::cfondo, &account.cfondo},
        {&keys::cboton, &account.cboton},   {&keys::ctxtboton, &account.ctxtboton},
        {&keys::ciconos, &account.ciconos}, {&keys::imglogin, &account.imglogin},
        {&keys::imglogo, &account.imglogo}};
    // The company id comes from the form and is no part of the account, so it is written apart
    // from the table.
    bool persisted = store.write(keys::idempresa, companyId);
    // The loop goes on after a failed write. Empty values are written too: they replace the colour
    // or image of an earlier sign-in, and Diseno then falls back to its default.
    for (const auto& [key, value] : values)
        persisted = store.write(*key, *value) && persisted;
    return persisted;
}

Home::Home(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , design_(new Diseno(context.store, this))
    , pages_(new QStackedLayout(this))
{
    // The loading view: a centred progress indicator on a plain background.
    progressView_ = new QWidget(this);
    progressView_->setObjectName(QStringLiteral("homeProgress"));
    style::fillBackground(progressView_, Qt::white);
    auto* progressLayout = new QVBoxLayout(progressView_);
    progressLayout->addWidget(new Spinner(progressView_), 0, Qt::AlignCenter);

    // The form: a vertically scrolling page on a grid of twelve equal columns.
    auto* scroll = style::verticalScroll(nullptr, this);
    scroll->setObjectName(QStringLiteral("homeForm"));
    form_ = scroll;
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 40, 0, 40);
    style::twelveColumns(grid);
    grid->setVerticalSpacing(24);
    grid->setRowStretch(0, 1);

    loginBox_ = new QWidget(content);
    loginBox_->setObjectName(QStringLiteral("loginImageBox"));
    loginBox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    style::fillBackground(loginBox_, style::materialGreen);
    auto* boxLayout = new QHBoxLayout(loginBox_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    loginImage_ = new ImageView(context.images, 0, loginBox_);
    loginImage_->setObjectName(QStringLiteral("loginImage"));
    boxLayout->addWidget(loginImage_, 0, Qt::AlignCenter);
    grid->addWidget(loginBox_, 1, 4, 1, 4);

    companyField_ = style::formField(QStringLiteral("Id de Empresa"), style::icon::shield, false);
    companyField_->setObjectName(QStringLiteral("companyField"));
    companyField_->setAccessibleName(access::companyId);
    grid->addWidget(companyField_, 2, 2, 1, 8);

    passwordField_ =
        style::formField(QStringLiteral("Contraseña de Administrador"), style::icon::lock, true);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setAccessibleName(access::adminPassword);
    grid->addWidget(passwordField_, 3, 2, 1, 8);

    ingresarButton_ = style::colouredButton(QStringLiteral("Ingresar"), design_->buttonColor(),
                                            design_->buttonTextColor(), 16);
    ingresarButton_->setObjectName(QStringLiteral("ingresarButton"));
    ingresarButton_->setMinimumHeight(44);
    grid->addWidget(ingresarButton_, 4, 3, 1, 6);
    grid->setRowStretch(5, 1);
    // The picture goes in before the scroll area first measures the form, so no size is taken
    // from the empty place (it would last until the first paint).
    loginImage_->setSource(design_->loginSource());
    scroll->setWidget(content);

    pages_->addWidget(progressView_);
    pages_->addWidget(form_);
    pages_->setCurrentWidget(progressView_);

    connect(ingresarButton_, &QPushButton::clicked, this, &Home::onIngresar);
    connect(design_, &Diseno::loaded, this, &Home::applyDesign);
    applyDesign();
    // The design record's own read was scheduled first, so the form appears with the loaded
    // design.
    QTimer::singleShot(0, this, &Home::ver_preferencias);
}

Home::~Home() = default;

void Home::applyDesign()
{
    auto* scroll = static_cast<QScrollArea*>(form_);
    const QColor page = design_->backgroundColor();
    style::fillBackground(scroll->viewport(), page);
    if (scroll->widget())
        style::fillBackground(scroll->widget(), page);
    style::setButtonColours(ingresarButton_, design_->buttonColor(), design_->buttonTextColor());
    loginImage_->setSource(design_->loginSource());
}

void Home::ver_preferencias()
{
    const QString usuario = context_.store->text(keys::usuario);
    const QString clockType = context_.store->text(keys::tipoChecador);
    // A stored user alone is not enough to move on: handleReply() stores it before a branch is
    // chosen, so the clock type may still be missing, and then the form is shown.
    if (!usuario.isEmpty()) {
        if (const auto route = routes::forClockType(clockType))
            context_.navigator->replaceAllNamed(*route);
    }
    // Also runs after replaceAllNamed(), so this screen has to outlive that call.
    setLoading(false);
}

void Home::setLoading(bool loading)
{
    pages_->setCurrentWidget(loading ? progressView_ : form_);
}

void Home::mousePressEvent(QMouseEvent* event)
{
    // A tap outside the fields takes the keyboard focus away.
    access::dropFocusWithin(this);
    event->accept();
}

void Home::onIngresar()
{
    // Both texts are used as typed, without trimming or a check for empty fields.
    const QString companyId = companyField_->text();
    const QString password = passwordField_->text();
    // companyId is captured by value because the reply comes later, when the field may hold
    // another text, and the id that was sent is the one to store.
    ingresar(context_, password, companyId, this,
             [this, companyId](const service::IngresarResult& result) {
                 handleReply(companyId, result);
             });
}

void Home::handleReply(const QString& companyId, const service::IngresarResult& result)
{
    // Without branches, the account's own clock type is stored with an empty branch id and name.
    // With branches, those keys are left for the branch selection to write. The || skips the
    // branch keys when the account's values were not saved.
    if (const auto* account = std::get_if<service::Account>(&result)) {
        // A write that could not be saved is said, and the sign-in form stays.
        if (!guardar_preferencias(*context_.store, companyId, *account) ||
            (account->branches.isEmpty() && !guardar_prefs_sucursales_configuracion(
                                                *context_.store, account->clockType, QString()))) {
            showMessage(context_.navigator, kSettingsNotSaved + context_.store->errorString());
        } else if (account->branches.isEmpty()) {
            // A clock type without a route leaves this screen in place, although the account is
            // already stored.
            if (const auto route = routes::forClockType(account->clockType))
                context_.navigator->replaceAllNamed(*route);
        } else {
            abrir_sucursales(account->branches);
        }
    } else if (const auto* refusal = std::get_if<service::Refusal>(&result)) {
        showMessage(context_.navigator, refusal->message);
    } else {
        // std::get throws on any other alternative, so a type added to IngresarResult needs its
        // own branch above this one.
        const auto& failure = std::get<service::Failure>(result);
        // A success without every field cannot be acted on: nothing is stored.
        if (failure.received)
            qDebug().noquote() << "ingresar.php:" << failure.description;
        showMessage(context_.navigator, failure.text);
    }
    // Reached on every path, so a new try after a refusal or a timeout means typing both again. It
    // also follows the navigation calls, which therefore must not destroy this screen at once.
    style::emptyField(companyField_);
    style::emptyField(passwordField_);
}

void Home::abrir_sucursales(const QList<service::BranchEntry>& entries)
{
    // The page takes the list by value, as `entries` belongs to a reply that is gone once the
    // callback ends.
    context_.navigator->push(new Layout_Sucursales(context_, entries), RouteKind::FullscreenDialog);
}

} // namespace vt
