/*
 * Drives the menu drawer from the benefits screen and, for the focus test, from a plain host on
 * the start side, then checks the history, privacy and sign-out entries. The helpers build on each
 * other: one shows the benefits screen as the sole route, the next opens the menu through the app
 * bar and the last opens the sign-out dialog. Drawers and dialogs have empty route names, so the
 * tests read the depth of the stack from the navigator's list of names. Sign-out is tried against
 * the shared LocalService and against scripted replies, and what remains in the stored settings
 * decides whether the user really left. Settings are cleared before each data row and written
 * before the screen opens.
 */
#include "setuptest.h"

#include <QDir>
#include <QFile>

#include "common/menu.h"
#include "info/beneficios.h"
#include "info/infotest.h"
#include "settings/diseno.h"
#include "settings/store.h"
#include "support/fakes.h"
#include "support/localservice.h"
#include "support/scriptedserver.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace setuptest;
using vt::Beneficios;
using vt::Home;
using vt::Menu;
using vt::testing::Behaviour;
using vt::testing::FakePlatform;
using vt::testing::LocalService;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

using Stored = QMap<QString, QString>;

namespace {

// The data table carries these as int, and signOutReplies() casts them back.
enum class Fault { None, NeverAnswer, Close };

// The alert for accepting the dialog with an empty field, in which case no request is sent.
const QString kEmptyPassword = "Debes ingresar tu contraseña de administrador";

// A signed-in workstation of a company with its own design and a chosen branch.
Stored signedIn(const QString& usuario)
{
    // With a user and clock type "2" this is a state in which the start-up would skip the sign-in
    // form. Removing "usuario" alone is therefore enough to bring the form back. The colours are
    // stored both with and without a leading #.
    return {{"idempresa", "1001"},
            {"usuario", usuario},
            {"cfondo", "#5b2c6f"},
            {"cboton", "ffcc00"},
            {"ctxtboton", "000000"},
            {"ciconos", "ffffff"},
            {"imglogin", ""},
            {"imglogo", "imagenes/logo.png"},
            {"tipo_checador", "2"},
            {"sucursal", "S102"},
            {"nsucursal", "Sucursal Peñón"}};
}

// Opens "/beneficios" as the only route.
Beneficios* openBeneficios(TestTerminal& terminal)
{
    // The window is prepared without start(), so no sign-in screen is opened first and
    // "/beneficios" is the only name on the stack.
    terminal.window()->prepare();
    terminal.navigator()->replaceAllNamed("/beneficios");
    return terminal.top<Beneficios>();
}

// Opens the menu with the app bar's control, as a user would.
Menu* openMenu(TestTerminal& terminal, Beneficios* screen)
{
    // Clicks the real button, so the app bar's own connection to the menu is tested too. The
    // caller has to check the result before using it.
    QTest::mouseClick(infotest::appBar(screen)->trailingButton(), Qt::LeftButton);
    return terminal.top<Menu>();
}

// The sign-out dialog, opened from a menu on a benefits screen.
vt::ModalDialog* openSignOut(TestTerminal& terminal, Menu** menuOut = nullptr)
{
    Beneficios* screen = openBeneficios(terminal);
    // QVERIFY cannot be used here because it returns without a value, so failures are passed on as
    // a null pointer for the caller to check.
    if (!screen)
        return nullptr;
    Menu* menu = openMenu(terminal, screen);
    if (!menu)
        return nullptr;
    // Optional: a test asks for the menu when it has to compare it later or open a second dialog
    // from it.
    if (menuOut)
        *menuOut = menu;
    QTest::mouseClick(menuEntry(menu, Menu::cerrarSesion), Qt::LeftButton);
    return terminal.topDialog();
}

// Collects the texts in the order findChildren() returns the buttons, so a comparison covers the
// order as well as the words. Any other button in the menu is left out by its object name.
QStringList entryTexts(const Menu* menu)
{
    QStringList texts;
    for (auto* button : menu->findChildren<QPushButton*>("menuEntry"))
        texts << button->text();
    return texts;
}

} // namespace

// Runs as a Qt Test class: the slots run in order of declaration, and a _data slot feeds the slot
// it is named after.
class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void beneficios();
    void menuOnBeneficios_data();
    void menuOnBeneficios();
    void openingTakesTheFocus_data();
    void openingTakesTheFocus();
    void scrimClosesAndReopeningReadsAgain();
    void historia();
    void privacidad_data();
    void privacidad();
    void signOutDialog();
    void signOutWithTheService_data();
    void signOutWithTheService();
    void signOutReplies_data();
    void signOutReplies();
    void fieldEmptiedBeforeTheReply();
    void signOutThatCannotBeSaved();
    void cancelar();

private:
    // Started once for the whole class. Tests that depend on an exact reply or count requests use
    // their own ScriptedServer instead.
    LocalService service_;
};

// If the service does not start, Qt Test skips the remaining functions. Console capture starts
// here because the privacy and sign-out tests read the captured lines.
void TestMenu::initTestCase()
{
    captureConsole();
    QVERIFY(service_.start());
}

// Called before each data row, so a user or design stored by one row cannot reach the next.
void TestMenu::init()
{
    vt::testing::clearStoredSettings();
}

void TestMenu::beneficios()
{
    // The company's colours and logo are stored; the app bar keeps its own look.
    vt::testing::storeSettings({{"cfondo", "#5b2c6f"}, {"imglogo", "http://127.0.0.1:1/logo.png"}});
    TestTerminal terminal(service_.baseUrl());
    Beneficios* screen = openBeneficios(terminal);
    QVERIFY(screen);
    QCOMPARE(terminal.navigator()->names(), QStringList{"/beneficios"});
    // The wait gives the checks below their meaning. Once the record holds the company's colour,
    // with "#5b2c6f" turned into "0xff5b2c6f", an app bar that still shows the default is ignoring
    // the design and not just ahead of it.
    QTRY_VERIFY(infotest::designRecord(screen)->isLoaded());
    QCOMPARE(infotest::designRecord(screen)->cfondo, QString("0xff5b2c6f"));

    vt::AppBar* bar = infotest::appBar(screen);
    QCOMPARE(bar->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(bar->logo()->source(), vt::Diseno::packagedLogo);
    QVERIFY(bar->logo()->hasImage());
    // The width is compared in device-independent pixels, so it holds on high-density screens too.
    QCOMPARE(bar->logo()->pixmap().deviceIndependentSize().width(), 120.0);
    QCOMPARE(pixelAt(bar, QPoint(100, 5)), QColor::fromRgba(0xFF033F75));
    // The menu control at the right end, nothing at the start.
    QVERIFY(bar->trailingButton()->isVisible());
    QCOMPARE(bar->trailingButton()->text(), vt::style::icon::menu);
    // Allows for the button's width and margin: its right edge must lie within the last 60 pixels
    // of the bar.
    QVERIFY(bar->trailingButton()->geometry().right() > bar->width() - 60);
    QVERIFY(!bar->leadingButton()->isVisible());

    QCOMPARE(infotest::titleBar(screen)->text(), QString("Beneficios"));
    QCOMPARE(infotest::titleBar(screen)->font().pixelSize(), 18);
    QCOMPARE(infotest::titleBar(screen)->font().family(), QString("rregular"));
    QCOMPARE(pixelAt(infotest::titleBar(screen), QPoint(5, 5)), QColor::fromRgba(0xFFE6E6E6));
    QVERIFY(infotest::titleBar(screen)->styleSheet().contains("rgba(2,51,94,255)"));
    // QRect::bottom() is the last row inside the rectangle, so the next widget starts one further
    // down. A bar with top 0 and height 56 has bottom 55, and the title bar must begin at 56.
    QCOMPARE(infotest::titleBar(screen)->geometry().top(), bar->geometry().bottom() + 1);
    QCOMPARE(infotest::titleBar(screen)->width(), screen->width());
}

// The header colour and the logo follow the stored design, unlike the app bar, and fall back to
// the packaged look when nothing is stored.
void TestMenu::menuOnBeneficios_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QColor>("header");
    QTest::addColumn<QString>("logo");

    QTest::newRow("defaults") << Stored{} << QColor::fromRgba(0xFF033F75)
                              << vt::Diseno::packagedLogo;
    // Only the logo's address is compared, so the image does not have to be served.
    QTest::newRow("company design")
        << Stored{{"cfondo", "#5b2c6f"}, {"imglogo", "http://127.0.0.1:1/logo.png"}}
        << QColor::fromRgba(0xFF5B2C6F) << "http://127.0.0.1:1/logo.png";
}

void TestMenu::menuOnBeneficios()
{
    QFETCH(Stored, stored);
    QFETCH(QColor, header);
    QFETCH(QString, logo);
    vt::testing::storeSettings(stored);

    TestTerminal terminal(service_.baseUrl());
    Beneficios* screen = openBeneficios(terminal);
    QVERIFY(screen);
    // The menu is opened only after the design has loaded, because the header colour and logo
    // expected below come from it.
    QTRY_VERIFY(infotest::designRecord(screen)->isLoaded());
    Menu* menu = openMenu(terminal, screen);
    QVERIFY(menu);
    QCOMPARE(terminal.navigator()->topKind(), vt::RouteKind::EndDrawer);
    // The drawer is a route of its own with an empty name, which is why the list has two entries.
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", ""}));
    // It slides in from the right edge.
    QTRY_COMPARE(menu->geometry().right(), terminal.navigator()->width() - 1);
    // The drawer must cover less than half of the width, which leaves the screen visible beside
    // it.
    QVERIFY(menu->geometry().left() > terminal.navigator()->width() / 2);

    QCOMPARE(entryTexts(menu),
             (QStringList{"Historia", "Política de Privacidad", "Cerrar Sesión"}));
    QCOMPARE(menuEntry(menu, Menu::historia)->font().pixelSize(), 16);
    QVERIFY(menuEntry(menu, Menu::cerrarSesion)->styleSheet().contains("rgba(181,37,43,255)"));
    // Together with the header's top at 0 this fixes the order from top to bottom: header first,
    // entries below.
    QVERIFY(menuEntry(menu, Menu::historia)->geometry().top() >
            menuHeader(menu)->geometry().bottom());
    QCOMPARE(menuHeader(menu)->geometry().top(), 0);
    QCOMPARE(menuHeader(menu)->palette().color(QPalette::Window), header);
    // The palette shows which colour was set and the pixel shows that it is actually painted; a
    // widget can have the one without the other.
    QCOMPARE(pixelAt(menuHeader(menu), QPoint(5, 5)), header);
    QCOMPARE(menuLogo(menu)->source(), logo);
}

// Covers both sides a drawer can open from, as each is reached by a different path.
void TestMenu::openingTakesTheFocus_data()
{
    QTest::addColumn<bool>("endSide");
    QTest::newRow("end side (benefits)") << true;
    QTest::newRow("start side (clock-in screens)") << false;
}

// A field that kept the focus behind the drawer would go on receiving what the user types. The
// test focuses a password field on the host, opens the menu and checks that the focus has left the
// host.
void TestMenu::openingTakesTheFocus()
{
    QFETCH(bool, endSide);
    TestTerminal terminal(service_.baseUrl());
    terminal.window()->prepare();
    // Without an active window no widget gets the focus, and the later check that the field lost
    // it would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(terminal.window()));

    // A host with a focused password field.
    QWidget* host = nullptr;
    vt::Diseno* design = nullptr;
    if (endSide) {
        Beneficios* screen = openBeneficios(terminal);
        host = screen;
        design = infotest::designRecord(screen);
    } else {
        host = new QWidget;
        // The design record is a child of the host, so it lives as long as the screen the menu was
        // opened from.
        design = new vt::Diseno(terminal.context().store, host);
        terminal.navigator()->replaceAll(host, "/completo");
    }
    auto* field = vt::style::formField("Contraseña", vt::style::icon::lock, true, host);
    // The benefits screen has a layout to add the field to. The plain host has none, so the cast
    // gives null and the field simply stays a child of it.
    if (auto* layout = qobject_cast<QVBoxLayout*>(host->layout()))
        layout->addWidget(field);
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the focus.
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    // The plain host has no app bar to click, so on the start side the menu is opened directly.
    Menu* menu = endSide ? openMenu(terminal, static_cast<Beneficios*>(host))
                         : Menu::open(terminal.context(), design, vt::RouteKind::StartDrawer);
    QVERIFY(menu);
    QCOMPARE(terminal.navigator()->topKind(),
             endSide ? vt::RouteKind::EndDrawer : vt::RouteKind::StartDrawer);
    QVERIFY(!field->hasFocus());
    QWidget* focused = QApplication::focusWidget();
    // No focus at all is accepted, and so is focus inside the drawer. A focused widget that
    // belongs to the host is not.
    QVERIFY(!focused || !host->isAncestorOf(focused));
    if (!endSide)
        QTRY_COMPARE(menu->geometry().left(), 0);
}

// Shows that a menu reads the user when it is opened: the name sent by a sign-out changes after
// the store changes and the menu is opened again.
void TestMenu::scrimClosesAndReopeningReadsAgain()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    // The sign-out is refused on purpose, so the menu stays and the same terminal can be used for
    // a second attempt.
    server.on("salir.php", Behaviour::reply("No autorizado"));
    vt::testing::storeSettings({{"usuario", "primero"}});
    TestTerminal terminal(server.baseUrl());
    Beneficios* screen = openBeneficios(terminal);
    QVERIFY(screen);
    // The user a sign-out from `menu` sends (refused; its alert and dialog closed again).
    auto signOutUser = [&terminal, &server](Menu* menu) {
        // Taken before the click so that exactly one new request can be required, whichever call
        // of the lambda this is.
        const qsizetype before = server.requestsFor("salir.php").size();
        QTest::mouseClick(menuEntry(menu, Menu::cerrarSesion), Qt::LeftButton);
        typeText(signOutField(terminal.topDialog()), "clave");
        terminal.clickDialogButton("Aceptar");
        // Returns an empty name on failure, which makes the comparison at the call site fail.
        if (!waitForReply(terminal) || server.requestsFor("salir.php").size() != before + 1)
            return QString();
        // The order matters, as a button is clicked on the top dialog: first the alert is
        // confirmed, then the sign-out dialog below it is cancelled, and the menu is on top again.
        terminal.clickDialogButton("Aceptar");
        terminal.clickDialogButton("Cancelar");
        return server.requestsFor("salir.php").last().field("usuario");
    };
    Menu* menu = openMenu(terminal, screen);
    QVERIFY(menu);
    QCOMPARE(signOutUser(menu), QString("primero"));
    QCOMPARE(terminal.navigator()->top(), menu);

    // A click on the scrim beside the drawer closes it.
    QTest::mouseClick(menu->parentWidget(), Qt::LeftButton, {}, QPoint(20, 400));
    QCOMPARE(terminal.navigator()->names(), QStringList{"/beneficios"});
    QCOMPARE(terminal.navigator()->top(), screen);

    // Written straight to the store while no menu is open. A value kept from the first menu would
    // send "primero" again.
    terminal.context().store->write("usuario", "segundo");
    Menu* again = openMenu(terminal, screen);
    QVERIFY(again);
    QCOMPARE(signOutUser(again), QString("segundo"));
}

void TestMenu::historia()
{
    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    Beneficios* screen = openBeneficios(terminal);
    QVERIFY(screen);
    Menu* menu = openMenu(terminal, screen);
    QVERIFY(menu);
    // Connected after the screen and menu are open, so the only request it should see is the one
    // for the calendar.
    QSignalSpy requested(terminal.navigator(), &vt::Navigator::routeRequested);

    QTest::mouseClick(menuEntry(menu, Menu::historia), Qt::LeftButton);
    // The menu closes, then the calendar is pushed on top of this screen.
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toString(), QString("/calendario"));
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "/calendario"}));
    QCOMPARE(terminal.navigator()->topKind(), vt::RouteKind::Page);
    // Going back must lead to the benefits screen and not to the menu, which was closed before the
    // calendar was pushed.
    QVERIFY(terminal.navigator()->back());
    QCOMPARE(terminal.navigator()->top(), screen);
}

// An address goes to the browser only if it is http or https and the system says it can open it.
// The failure line is expected when it is not handed over and also when the browser then fails.
void TestMenu::privacidad_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("systemCanOpen");
    QTest::addColumn<bool>("openSucceeds");
    QTest::addColumn<bool>("handedOver"); // given to the system's browser
    QTest::addColumn<bool>("failureLine");

    QTest::newRow("http") << "http://127.0.0.1:9/privacidad.php" << true << true << true << false;
    QTest::newRow("https") << "https://ejemplo.test/privacidad.php" << true << true << true
                           << false;
    // Both system answers are true in this row and the next two, so it is the address itself that
    // causes the refusal.
    QTest::newRow("file") << "file:///tmp/privacidad.php" << true << true << false << true;
    QTest::newRow("mailto") << "mailto:privacidad@ejemplo.test" << true << true << false << true;
    QTest::newRow("empty") << "" << true << true << false << true;
    QTest::newRow("system cannot open")
        << "https://ejemplo.test/privacidad.php" << false << true << false << true;
    // The one row with both outcomes: the address was handed over, yet the line is written because
    // opening it failed.
    QTest::newRow("browser fails")
        << "https://ejemplo.test/privacidad.php" << true << false << true << true;
}

void TestMenu::privacidad()
{
    QFETCH(QString, address);
    QFETCH(bool, systemCanOpen);
    QFETCH(bool, openSucceeds);
    QFETCH(bool, handedOver);
    QFETCH(bool, failureLine);

    // Declared before the terminal, which uses it, so that it is destroyed after it.
    FakePlatform platform;
    platform.urls.canOpenResult = systemCanOpen;
    platform.urls.openResult = openSucceeds;
    TestTerminal terminal(service_.baseUrl(), platform.platform());
    // Set before the menu opens, so the address is in place whether it is read on opening or on
    // the click.
    terminal.context().privacyUrl = QUrl(address);
    Beneficios* screen = openBeneficios(terminal);
    QVERIFY(screen);
    Menu* menu = openMenu(terminal, screen);
    QVERIFY(menu);
    consoleLines().clear();

    QTest::mouseClick(menuEntry(menu, Menu::privacidad), Qt::LeftButton);
    // The menu closes whether or not the address could be opened.
    QCOMPARE(terminal.navigator()->names(), QStringList{"/beneficios"});
    QCOMPARE(platform.urls.opened, handedOver ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    // For the empty address the expected line is the prefix with nothing after it.
    QCOMPARE(consoleLines().contains("Could not launch " + QUrl(address).toString()), failureLine);
    // Nothing for the user to see.
    QVERIFY(!terminal.topDialog());
}

void TestMenu::signOutDialog()
{
    vt::testing::storeSettings(signedIn("acct"));
    TestTerminal terminal(service_.baseUrl());
    vt::ModalDialog* dialog = openSignOut(terminal);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("Velmora Team"));
    QVERIFY(dialog->findChild<QLabel*>() != nullptr);
    QStringList labels;
    // Searches the dialog's content and not the whole dialog, so the title cannot be taken for the
    // prompt.
    for (auto* label : dialog->content()->findChildren<QLabel*>())
        labels << label->text();
    QVERIFY(labels.contains("Ingresa tu contraseña de administrador"));
    QLineEdit* field = signOutField(dialog);
    QVERIFY(field);
    QVERIFY(dialog->isAncestorOf(field));
    QCOMPARE(field->placeholderText(), QString("Contraseña Administrador"));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->font().pixelSize(), 16);
    QVERIFY(field->styleSheet().contains("border-radius: 0px"));
    QCOMPARE(dialog->buttons().size(), 2);
    QCOMPARE(dialog->buttons().at(0)->text(), QString("Aceptar"));
    QCOMPARE(dialog->buttons().at(1)->text(), QString("Cancelar"));
    // The menu stays open behind it, and a click outside does not close it.
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "", ""}));
    // Clicks the area around the dialog. Unlike the drawer, which closes on such a click, the
    // dialog must stay.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(terminal.topDialog(), dialog);
    typeText(field, "oculta");
    QCOMPARE(field->displayText(), QString(6, QChar(0x2022)));
}

void TestMenu::signOutWithTheService_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("right password") << true;
    QTest::newRow("wrong password") << false;
}

// Signs out against the real service, once accepted and once refused, and compares the complete
// stored settings before and after.
void TestMenu::signOutWithTheService()
{
    QFETCH(bool, rightPassword);
    // Uses the demo company's own user, because the service checks the password against the user
    // that is sent.
    const Stored before = signedIn(service_.demo("company.usuario"));
    vt::testing::storeSettings(before);

    TestTerminal terminal(service_.baseUrl());
    vt::ModalDialog* dialog = openSignOut(terminal);
    QVERIFY(dialog);
    const QString password = rightPassword ? service_.demo("company.admin") : "Equivocada1";
    consoleLines().clear();
    typeText(signOutField(dialog), password);
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QVERIFY(waitForReply(terminal));

    if (rightPassword) {
        // Only the sign-in screen is left, with the form (no user stored any more).
        QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
        Home* home = homeForm(terminal);
        QVERIFY(home);
        QVERIFY(!terminal.navigator()->back());
        // Only "usuario" may disappear. The company id, design, clock type and branch must be left
        // as they were, so the comparison is made on the whole map.
        Stored after = before;
        after.remove("usuario");
        QCOMPARE(storedAll(), after);
        // The company's design survives the sign-out.
        QCOMPARE(pageColour(home), QColor::fromRgba(0xFF5B2C6F));
        QCOMPARE(pixelAt(formArea(home), QPoint(5, 5)), QColor::fromRgba(0xFF5B2C6F));
        QCOMPARE(pixelAt(ingresarButton(home), QPoint(8, ingresarButton(home)->height() / 2)),
                 QColor::fromRgba(0xFFFFCC00));
    } else {
        QCOMPARE(terminal.topMessage(), QString("Contraseña de administrador incorrecta"));
        // From the bottom up: the benefits screen, the menu, the sign-out dialog and the alert.
        // Closing the alert must bring back the same dialog object.
        QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "", "", ""}));
        QVERIFY(terminal.clickDialogButton("Aceptar"));
        QCOMPARE(terminal.topDialog(), dialog);
        QVERIFY(signOutField(dialog)->text().isEmpty());
        QCOMPARE(storedAll(), before);
    }
    QVERIFY(!consoleContains(password));
}

// Signing out needs a reply of exactly "1". Other replies are shown to the user in full, including
// any ## and line break, unlike the sign-in, which shows just the first field.
void TestMenu::signOutReplies_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("signedOut");
    QTest::addColumn<QString>("message"); // the alert shown above the dialog, if any
    QTest::addColumn<int>("requests");

    QTest::newRow("exact 1") << "clave" << QByteArray("1") << int(Fault::None) << true << "" << 1;
    QTest::newRow("1 with fields") << "clave" << QByteArray("1##Sesión cerrada") << int(Fault::None)
                                   << false << "1##Sesión cerrada" << 1;
    QTest::newRow("1 and a line break")
        << "clave" << QByteArray("1\n") << int(Fault::None) << false << "1\n"
        << 1;
    QTest::newRow("message") << "clave" << QByteArray("No autorizado") << int(Fault::None) << false
                             << "No autorizado" << 1;
    QTest::newRow("time-out") << "clave" << QByteArray() << int(Fault::NeverAnswer) << false
                              << "Connection Timeout" << 1;
    // The number of requests is left open with -1, because the network layer may repeat a request
    // whose connection was closed without an answer.
    QTest::newRow("connection closed")
        << "clave" << QByteArray() << int(Fault::Close) << false << "Http Connection Error" << -1;
    // The server would answer "1" and sign the user out if it were asked, so the row also shows
    // that an empty field stops the request.
    QTest::newRow("empty field") << "" << QByteArray("1") << int(Fault::None) << false
                                 << kEmptyPassword << 0;
}

void TestMenu::signOutReplies()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, reply);
    QFETCH(int, fault);
    QFETCH(bool, signedOut);
    QFETCH(QString, message);
    QFETCH(int, requests); // -1: at least one

    // Declared ahead of the terminal so that it outlives it.
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour behaviour = Behaviour::reply(reply);
    behaviour.neverAnswer = Fault(fault) == Fault::NeverAnswer;
    behaviour.closeWithoutAnswer = Fault(fault) == Fault::Close;
    server.on("salir.php", behaviour);

    // The ñ and the space in the user show whether the stored name is encoded correctly in the
    // request.
    const Stored before = signedIn("acct-ñ 1");
    vt::testing::storeSettings(before);
    TestTerminal terminal(server.baseUrl(), {},
                          behaviour.neverAnswer ? vt::testing::timeoutTimings()
                                                : vt::testing::fastTimings());
    vt::ModalDialog* dialog = openSignOut(terminal);
    QVERIFY(dialog);
    typeText(signOutField(dialog), typed);
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QVERIFY(waitForReply(terminal));

    const auto sent = server.requestsFor("salir.php");
    if (requests >= 0)
        QCOMPARE(sent.size(), requests);
    else
        QVERIFY(!sent.isEmpty());
    // Skipped for the empty field, where nothing was sent and first() would have no element to
    // return.
    if (!sent.isEmpty()) {
        QCOMPARE(sent.first().fieldNames(), (QStringList{"usuario", "pass"}));
        QCOMPARE(sent.first().field("usuario"), QString("acct-ñ 1"));
        QCOMPARE(sent.first().field("pass"), typed);
    }
    if (signedOut) {
        QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
        // The key must be gone altogether, not just blank.
        QVERIFY(!stored("usuario"));
        // After a sign-out the dialog has gone with the old routes, so the checks on it below must
        // not run.
        return;
    }
    // The alert above the sign-out dialog; after it, the dialog again with an empty field.
    QCOMPARE(terminal.topMessage(), message);
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "", "", ""}));
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QCOMPARE(terminal.topDialog(), dialog);
    QVERIFY(signOutField(dialog)->text().isEmpty());
    QVERIFY(!vt::testing::keepsUndoHistory(signOutField(dialog))); // nor kept for an undo
    QCOMPARE(storedAll(), before);
}

// Pressing the button empties the field at once, while the stored user stays until the service has
// agreed. The 200 ms delay makes the moment between the two visible.
void TestMenu::fieldEmptiedBeforeTheReply()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour slow = Behaviour::reply("1");
    slow.delayMs = 200;
    server.on("salir.php", slow);
    vt::testing::storeSettings(signedIn("acct"));

    TestTerminal terminal(server.baseUrl());
    vt::ModalDialog* dialog = openSignOut(terminal);
    QVERIFY(dialog);
    typeText(signOutField(dialog), "clave");
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QVERIFY(terminal.overlay()->isShown());
    QVERIFY(signOutField(dialog)->text().isEmpty());
    QCOMPARE(stored("usuario"), QString("acct"));
    QVERIFY(waitForReply(terminal));
    QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
}

// A sign-out whose removal of "usuario" cannot be saved says so and does not leave: otherwise the
// workstation would be signed in again at the next start.
void TestMenu::signOutThatCannotBeSaved()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("salir.php", Behaviour::reply("1"));
    vt::testing::storeSettings(signedIn("acct"));

    TestTerminal terminal(server.baseUrl());
    vt::ModalDialog* dialog = openSignOut(terminal);
    QVERIFY(dialog);
    // Comes after the settings are stored and the dialog is open, since both belong to the normal
    // part of the test, and before the button is pressed, so that the removal of "usuario" is what
    // fails.
    const vt::testing::UnwritableStore unwritable;
    QVERIFY(unwritable.isInPlace());
    typeText(signOutField(dialog), "clave");
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QTRY_VERIFY(terminal.topMessage().startsWith("No se pudo guardar la configuración: "));
    // Requires a reason after the fixed prefix, which startsWith() alone would not.
    QVERIFY(terminal.topMessage().size() > QString("No se pudo guardar la configuración: ").size());
    QVERIFY(!terminal.navigator()->names().contains("/home"));
}

// Cancelling must delete the dialog with what was typed, return to the same menu and send nothing.
void TestMenu::cancelar()
{
    vt::testing::storeSettings(signedIn("acct"));
    ScriptedServer server;
    QVERIFY(server.listen());
    TestTerminal terminal(server.baseUrl());
    Menu* menu = nullptr;
    vt::ModalDialog* dialog = openSignOut(terminal, &menu);
    QVERIFY(dialog);
    // Tells a deleted dialog from one that is merely hidden and still holds the typed password.
    QPointer<vt::ModalDialog> guard(dialog);
    typeText(signOutField(dialog), "clave");
    QVERIFY(terminal.clickDialogButton("Cancelar"));
    QCOMPARE(terminal.navigator()->top(), menu);
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", ""}));
    // Carries out pending deletions so that the guard can be checked straight away.
    vt::testing::flushDeletes();
    QVERIFY(!guard);
    // Looks at requests of any kind, not just those for the sign-out.
    QVERIFY(server.requests().isEmpty());

    // A new dialog starts empty.
    QTest::mouseClick(menuEntry(menu, Menu::cerrarSesion), Qt::LeftButton);
    QVERIFY(terminal.topDialog());
    QVERIFY(signOutField(terminal.topDialog())->text().isEmpty());
}

// Provides main() for this test. The .moc include follows because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
