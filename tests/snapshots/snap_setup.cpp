// Pictures of the workstation setup screens, compared with their references: sign-in, branch
// selection, side menu, benefits.
#include "app/mainwindow.h"
#include "common/menu.h"
#include "info/beneficios.h"
#include "info/infotest.h"
#include "settings/diseno.h"
#include "setup/home.h"
#include "setup/setuptest.h"
#include "setup/layout_sucursales.h"
#include "support/harness.h"
#include "support/localservice.h"
#include "support/snapshot.h"
#include "ui/appbar.h"
#include "ui/images.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using vt::testing::LocalService;
using vt::testing::TestTerminal;

namespace {

// Gives the sign-in form once it has stopped loading, or null when another screen is on top or
// loading outlasts qWaitFor's default of five seconds. Callers check the result with QVERIFY,
// which cannot be used in here because it returns without a value.
vt::Home* homeForm(TestTerminal& terminal)
{
    auto* home = terminal.top<vt::Home>();
    if (!home || !QTest::qWaitFor([home] { return !setuptest::isLoading(home); }))
        return nullptr;
    return home;
}

// Sends one click per character straight to `field`, wherever the focus is. The character travels
// as the event's text, with no key code, so letters without a Qt::Key of their own can be typed as
// well.
void type(QLineEdit* field, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Takes the hidden overlay as the sign that the request has ended, waiting up to ten seconds. Call
// it right after the click that shows the overlay: if none is shown yet, it returns true at once.
bool waitForReply(TestTerminal& terminal)
{
    return QTest::qWaitFor([&terminal] { return !terminal.overlay()->isShown(); }, 10000);
}

} // namespace

class SnapSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(service_.start()); }
    // Runs before each test, so the company that beneficiosAndMenu() stores cannot change what
    // home() or sucursales() start with.
    void init() { vt::testing::clearStoredSettings(); }

    void home();
    void sucursales();
    void beneficiosAndMenu();

private:
    LocalService service_;
};

void SnapSetup::home()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    // Drawn before the event loop runs again: the indicator at its first step.
    QVERIFY(setuptest::isLoading(terminal.top<vt::Home>()));
    VT_VERIFY_SNAPSHOT(terminal.window(), "home_loading");

    vt::Home* home = homeForm(terminal);
    QVERIFY(home);
    type(setuptest::companyField(home), service_.demo("company.id"));
    // sucursales() types the demo password here; this other text is expected to bring up a message
    // instead of the branch list.
    type(setuptest::adminPasswordField(home), "Incorrecta");
    VT_VERIFY_SNAPSHOT(terminal.window(), "home_form");

    QTest::mouseClick(setuptest::ingresarButton(home), Qt::LeftButton);
    QVERIFY(waitForReply(terminal));
    QVERIFY(!terminal.topMessage().isEmpty());
    VT_VERIFY_SNAPSHOT(terminal.window(), "home_message");
}

void SnapSetup::sucursales()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    vt::Home* home = homeForm(terminal);
    QVERIFY(home);
    type(setuptest::companyField(home), service_.demo("company.id"));
    type(setuptest::adminPasswordField(home), service_.demo("company.admin"));
    QTest::mouseClick(setuptest::ingresarButton(home), Qt::LeftButton);
    QVERIFY(waitForReply(terminal));
    auto* list = terminal.top<vt::Layout_Sucursales>();
    QVERIFY(list);
    // The cards may arrive after the screen does, so their number is polled. A mismatch leaves the
    // test here, which keeps at(2) below within range.
    QTRY_COMPARE(setuptest::cards(list).size(), 5);
    QCOMPARE(setuptest::cards(list).at(2)->text(), QString("Sucursal Peñón"));
    // Cards added to a shown list appear once the event loop has run.
    const auto shown = [list] {
        // The cards are looked up again at each poll, so no pointer outlives a rebuilt list.
        // all_of is true for an empty list, which is why the count is compared first.
        const QList<QPushButton*> cards = setuptest::cards(list);
        return std::all_of(cards.cbegin(), cards.cend(), [](QWidget* c) { return c->isVisible(); });
    };
    QTRY_VERIFY(shown());
    VT_VERIFY_SNAPSHOT(terminal.window(), "sucursales");
}

void SnapSetup::beneficiosAndMenu()
{
    // A workstation of the second demo company: its own colour and a logo served by the service.
    vt::testing::storeSettings(
        {{"usuario", service_.demo("solo.usuario")},
         {"cfondo", "#5b2c6f"},
         {"imglogo", service_.baseUrl().toString() + "/imagenes/logo-2002.png"},
         {"tipo_checador", "1"}});
    // The settings are stored before the terminal exists, so they are in place whenever they are
    // first read. The screen is then opened by its route name, with no sign-in.
    TestTerminal terminal(service_.baseUrl());
    terminal.window()->prepare();
    terminal.navigator()->replaceAllNamed("/beneficios");
    auto* screen = terminal.top<vt::Beneficios>();
    QVERIFY(screen);
    VT_VERIFY_SNAPSHOT(terminal.window(), "beneficios");

    // The menu draws the screen's design record: the company's colour and its logo, once loaded.
    QTRY_VERIFY(infotest::designRecord(screen)->isLoaded());
    QTest::mouseClick(infotest::appBar(screen)->trailingButton(), Qt::LeftButton);
    auto* menu = terminal.top<vt::Menu>();
    QVERIFY(menu);
    QTRY_VERIFY(setuptest::menuLogo(menu)->hasImage());
    // Having an image is not enough: the address must also be the one in the design record.
    QCOMPARE(setuptest::menuLogo(menu)->source(), infotest::designRecord(screen)->logoSource());
    // Slid in: its right edge on the window's.
    QTRY_COMPARE(menu->x() + menu->width(), terminal.window()->width());
    VT_VERIFY_SNAPSHOT(terminal.window(), "menu_open");

    // This opens the dialog and no more. The text typed below is there for the picture and is not
    // submitted.
    QTest::mouseClick(setuptest::menuEntry(menu, vt::Menu::cerrarSesion), Qt::LeftButton);
    QVERIFY(terminal.topDialog());
    type(setuptest::signOutField(terminal.topDialog()), "clave");
    VT_VERIFY_SNAPSHOT(terminal.window(), "signout_dialog");
}

QTEST_MAIN(SnapSetup)
#include "snap_setup.moc"
