/*
 * Builds the drawer menu, whose three entries lead to the calendar, the privacy page and the
 * sign-out dialog. Construction wires the entries, applies the hosting screen's design and reads
 * the stored user. Signing out runs from the dialog's accept button through a service request
 * under the loading overlay, then removes the stored user and replaces the routes with home. The
 * design, the dialog and its password field are held through guarded pointers, because they can be
 * gone by the time a handler uses them.
 */
#include "common/menu.h"

#include "common/routes.h"

#include "common/underoverlay.h"
#include "platform/urlopener.h"
#include "settings/diseno.h"
#include "settings/store.h"
#include "ui/access.h"
#include "ui/modaldialog.h"
#include "ui/images.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vt {

namespace {
constexpr int kHeaderHeight = 160;
const QColor kHeaderLine = QColor::fromRgba(0xFF616161);
const QColor kDivider = QColor::fromRgba(0xFFBDBDBD);
const QColor kEntryBackground = QColor::fromRgba(0xFFEEEEEE);
const QColor kEntryText = QColor::fromRgba(0xFF424242);
const QColor kSignOutRed = QColor::fromRgba(0xFFB5252B);

constexpr int kIconSize = 24;
constexpr int kIconGap = 16; // between the icon and the text of an entry

QWidget* line(const QColor& colour, int height, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    style::fillBackground(w, colour);
    return w;
}
} // namespace

// header_ has to stay declared before logo_ in the class: members are initialised in declaration
// order, and the logo takes the header as its parent.
Menu::Menu(AppContext& context, Diseno* design, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , design_(design)
    , header_(new QWidget(this))
    , logo_(new ImageView(context.images, 120, header_))
{
    setObjectName(QStringLiteral("menu"));
    style::fillBackground(this, Qt::white);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_->setObjectName(QStringLiteral("menuHeader"));
    header_->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QVBoxLayout(header_);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->addWidget(logo_, 0, Qt::AlignCenter);
    layout->addWidget(header_);
    layout->addWidget(line(kHeaderLine, 4, this));
    layout->addWidget(line(kDivider, 1, this));

    struct EntryLook {
        QString text;
        QString icon;
        QColor colour;
    };
    // The order of the rows matters: the connections below pick the entries by index, so a row
    // inserted in the middle would shift the handlers of those after it.
    const EntryLook looks[] = {
        {historia, style::icon::calendar, kEntryText},
        {privacidad, style::icon::lock, kEntryText},
        {cerrarSesion, style::icon::close, kSignOutRed},
    };
    for (const EntryLook& look : looks) {
        auto* button = new QPushButton(
            style::glyphIcon(look.icon, look.colour, kIconSize, kIconGap), look.text, this);
        button->setObjectName(QStringLiteral("menuEntry"));
        // The gap counts as part of the icon, so its size is 24 + 16 = 40 wide and 24 high.
        button->setIconSize(QSize(kIconSize + kIconGap, kIconSize));
        button->setFont(style::rregular(16));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(56);
        access::clickOnEnter(button);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-bottom: 1px solid %3; text-align: left; padding: 0 16px; }"
                           "QPushButton:pressed { background: %4; }")
                .arg(style::rgba(kEntryBackground), style::rgba(look.colour), style::rgba(kDivider),
                     style::rgba(kEntryBackground.darker(110))));
        layout->addWidget(button);
        entries_.append(button);
    }
    layout->addStretch(1);

    // The menu is closed first, so the calendar is not pushed on top of the drawer. The navigator
    // is copied to a local so that nothing is read from the menu after back().
    connect(entries_[0], &QPushButton::clicked, this, [this] {
        Navigator* navigator = context_.navigator;
        navigator->back();
        navigator->pushNamed(routes::calendario);
    });
    connect(entries_[1], &QPushButton::clicked, this, [this] {
        context_.navigator->back();
        abrirliga();
    });
    connect(entries_[2], &QPushButton::clicked, this, &Menu::confirmar_admin);

    // A design that finishes loading while the menu is open redraws the header through the signal;
    // the direct call below covers a design already loaded and a null one.
    if (design_)
        connect(design_, &Diseno::loaded, this, &Menu::applyDesign);
    applyDesign();
    ver_preferencias();
}

Menu* Menu::open(AppContext& context, Diseno* design, RouteKind side)
{
    auto* menu = new Menu(context, design);
    context.navigator->push(menu, side);
    return menu;
}

// Without a design, or once it has been destroyed with its screen, the header uses the default
// colour and an empty logo name.
void Menu::applyDesign()
{
    const QString cfondo = design_ ? design_->cfondo : Diseno::defaultCfondo;
    const QString imglogo = design_ ? design_->imglogo : QString();
    style::fillBackground(header_, Diseno::color(cfondo, Diseno::color(Diseno::defaultCfondo, {})));
    logo_->setSource(Diseno::logoSource(imglogo));
}

// Focus is cleared only when a widget outside the menu holds it; a child of the menu keeps it.
void Menu::showEvent(QShowEvent* event)
{
    // The screen behind loses the keyboard focus while the menu is shown.
    if (QWidget* focused = QApplication::focusWidget(); focused && !isAncestorOf(focused))
        focused->clearFocus();
    QWidget::showEvent(event);
}

// Read once, at construction: a later sign-out request sends this copy, even if the store has
// changed since.
void Menu::ver_preferencias()
{
    usuario_ = context_.store->text(keys::usuario);
}

void Menu::confirmar_admin()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* text = new QLabel(QStringLiteral("Ingresa tu contraseña de administrador"), content);
    text->setWordWrap(true);
    text->setFont(style::rregular(16));
    layout->addWidget(text);
    auto* field = style::formField(QStringLiteral("Contraseña Administrador"), QString(), true,
                                   content, true);
    field->setObjectName(QStringLiteral("adminPasswordField"));
    field->setAccessibleName(access::adminPassword);
    layout->addWidget(field);
    passwordField_ = field;

    // The dialog is opened through the navigator, apart from the menu, so its buttons check that
    // the menu still exists before calling into it.
    QPointer<Menu> menu(this);
    signOutDialog_ = openDialog(context_.navigator, content,
                                {{QStringLiteral("Aceptar"),
                                  [menu] {
                                      if (menu)
                                          menu->aceptar();
                                  }},
                                 {QStringLiteral("Cancelar"), [menu] {
                                      if (menu)
                                          menu->cancelar();
                                  }}});
    field->setFocus();
}

void Menu::cancelar()
{
    if (passwordField_)
        style::emptyField(passwordField_);
    if (signOutDialog_)
        context_.navigator->remove(signOutDialog_);
}

// An empty password, a refusal or a failure leaves the dialog open with its field already emptied,
// so each new attempt needs the password typed again.
void Menu::aceptar()
{
    if (!passwordField_)
        return;
    const QString password = passwordField_->text();
    style::emptyField(passwordField_);
    if (password.isEmpty()) {
        alerta(QStringLiteral("Debes ingresar tu contraseña de administrador"));
        return;
    }
    // Capturing `this` relies on verificar() naming the menu as receiver: the handler does not run
    // once the menu is gone.
    verificar(password, [this](const service::SalirResult& result) {
        if (const auto* refusal = std::get_if<service::Refusal>(&result)) {
            alerta(refusal->message);
            return;
        }
        if (const auto* failure = std::get_if<service::Failure>(&result)) {
            alerta(failure->text);
            return;
        }
        // Reached only when the result is neither a refusal nor a failure. The dialog is removed
        // before the store is written, so a message about an unsaved removal does not appear over
        // it.
        Navigator* navigator = context_.navigator;
        if (signOutDialog_)
            navigator->remove(signOutDialog_);
        // A removal that was not saved would sign the workstation in again at the next start:
        // say so and stay.
        if (!borrar_prefs()) {
            alerta(kSettingsNotSaved + context_.store->errorString());
            return;
        }
        navigator->replaceAllNamed(routes::home);
    });
}

// The local overlay object ends when this returns, while the request is still under way. The
// handler from then() carries its own copy of the release step, which keeps the ticket until the
// result comes and dismisses it even if the menu has gone.
void Menu::verificar(const QString& password,
                     std::function<void(const service::SalirResult& result)> done)
{
    UnderOverlay overlay(context_, this);
    service::salir(*context_.service, {usuario_, password}, overlay.requestContext(),
                   overlay.then(std::move(done)));
}

void Menu::alerta(const QString& text)
{
    showMessage(context_.navigator, text);
}

bool Menu::borrar_prefs()
{
    return context_.store->remove(keys::usuario);
}

// The checks run left to right and stop at the first that fails, so a missing opener is never
// called. An empty address or one with a scheme such as "file" does not reach the opener either.
// Any failure is only logged; the user sees no message.
void Menu::abrirliga()
{
    const QUrl url = context_.privacyUrl;
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    UrlOpener* opener = context_.platform.urls;
    if (!web || !opener || !opener->canOpen(url) || !opener->open(url))
        qDebug().noquote() << QStringLiteral("Could not launch ") + url.toString();
}

} // namespace vt
