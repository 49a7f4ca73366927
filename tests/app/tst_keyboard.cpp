// The terminal used with the keyboard alone, as a screen reader user would: the Tab order of
// every screen and dialog, Return and Space on the focused button, and the names a screen reader
// says for the controls. Keys go to the window, so they reach whatever has the focus.
#include "clockin/clockinrig.h"
#include "common/menu.h"
#include "info/beneficios.h"
#include "info/calendario.h"
#include "info/historial.h"
#include "info/infotest.h"
#include "info/monthcalendar.h"
#include "info/perfil.h"
#include "settings/store.h"
#include "setup/home.h"
#include "setup/setuptest.h"
#include "setup/layout_sucursales.h"
#include "support/localservice.h"
#include "ui/appbar.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vt;
using namespace vt::testing;

namespace {

// What a screen reader says for the widget.
QString spokenName(QWidget* widget)
{
    // A null widget, or one without an accessible interface, gives an empty string. An absent
    // control therefore shows up as an empty name in a comparison and does not crash the test.
    QAccessibleInterface* item = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return item ? item->text(QAccessible::Name) : QString();
}

// A keyboard on the terminal's window.
class Keyboard {
public:
    // QWidget::windowHandle() is null until the native window exists, so a Keyboard is built only
    // after the terminal has been started. The tests below first wait for the window to be active,
    // because focus follows the active window. The window is not owned here.
    explicit Keyboard(QWidget* window)
        : window_(window->windowHandle())
    {
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window_, key, modifiers);
    }

    void type(const QString& text)
    {
        // toLatin1() turns a character outside Latin-1 into a zero, so only Latin-1 text can be
        // typed this way. Each character is its own press and release.
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // Presses Tab until `target` has the focus; false when a whole round did not reach it.
    bool tabTo(QWidget* target)
    {
        // The focus is checked before each press, so a target that already has it costs no key.
        // The limit of 40 ends the search when the target is not in the Tab order.
        for (int i = 0; i < 40 && focused() != target; ++i)
            press(Qt::Key_Tab);
        return focused() == target;
    }

    // The controls Tab goes round on the top route, by their spoken names, from its first one:
    // with nothing focused, Tab starts there. Backtab goes the same way back. The focus is left
    // on the first control.
    QStringList round(QString* failure)
    {
        // Clearing the focus makes the round independent of where an earlier step left it.
        if (QWidget* now = focused())
            now->clearFocus();
        QList<QWidget*> visited;
        press(Qt::Key_Tab);
        // The walk stops at the first control seen twice, when the focus is lost, or after 40
        // controls, so a faulty order cannot hang the test.
        while (focused() && !visited.contains(focused()) && visited.size() < 40) {
            visited.append(focused());
            press(Qt::Key_Tab);
        }
        // The control that ended the walk must be the first one. With A, B, C, the fourth Tab
        // lands on A and passes; if it landed on B, the walk would also stop, but A could no
        // longer be reached and the round fails.
        if (visited.isEmpty() || focused() != visited.first()) {
            *failure = QStringLiteral("Tab does not go round");
            return {};
        }
        // The focus is on the first control again here, so the first Backtab must reach the last
        // one. For A, B, C the expected stops are C, B, A, which also leaves the focus on A as the
        // callers need.
        for (qsizetype i = visited.size() - 1; i >= 0; --i) {
            press(Qt::Key_Backtab);
            if (focused() != visited.at(i)) {
                *failure = QStringLiteral("Backtab does not go back the same way");
                return {};
            }
        }
        QStringList names;
        for (QWidget* w : visited)
            names.append(spokenName(w));
        return names;
    }

private:
    QWindow* window_;
};

// A macro and not a function, because a failing QVERIFY2 or QCOMPARE returns from the function it
// stands in; here that must be the test itself. A list with commas needs its own parentheses at
// the call, since the preprocessor would split it into several arguments.
#define VERIFY_ROUND(keys, expected)                                                               \
    do {                                                                                           \
        QString failure;                                                                           \
        const QStringList names = (keys).round(&failure);                                          \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                          \
        QCOMPARE(names, QStringList(expected));                                                    \
    } while (false)

// The signed-in settings of the demo company with its first branch.
QMap<QString, QString> centreBranch(const LocalService& service)
{
    // The ids come from the running service, so they match its data. "sucursal" is the same key
    // that signInAndBranchWithKeys() checks after choosing this branch with the keyboard.
    return {{QStringLiteral("usuario"), service.demo(QStringLiteral("company.usuario"))},
            {QStringLiteral("sucursal"), service.demo(QStringLiteral("company.branch1.id"))},
            {QStringLiteral("nsucursal"), QStringLiteral("Sucursal Centro")}};
}

QString storedValue(const QString& key)
{
    // A key that is not stored gives an empty string.
    return vt::testing::openTestSettings()->value(key).toString();
}

// The focusable controls of a screen as Tab finds them: shown, enabled, taking Tab.
QList<QWidget*> focusable(QWidget* screen)
{
    QList<QWidget*> found;
    // findChildren() goes through the whole tree in child order, which need not be the Tab order.
    // Callers can rely on the number of controls and on their names, not on their sequence.
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        // isVisibleTo() looks at the widget and its parents up to the screen, so it does not
        // depend on the screen itself being shown. The mask keeps policies that include Tab, such
        // as Qt::StrongFocus, and drops Qt::ClickFocus.
        if (w->isVisibleTo(screen) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            found.append(w);
    }
    return found;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a test from the slot
// with the same name plus "_data". Each test builds its own terminal, but they share one service,
// so what a test writes there is still present for the next.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void signInAndBranchWithKeys();
    void clockInScreensTabOrder_data();
    void clockInScreensTabOrder();
    void clockInNames_data();
    void clockInNames();
    void passwordFieldsKeepTheirText();
    void returnInTheWorkerPasswordDoesNothing();
    void registrationWithKeys_data();
    void registrationWithKeys();
    void messageTakesTheFocus();
    void signOutWithKeys();
    void infoScreensTabOrder();
    void calendarDaysWithKeys();

private:
    // Started once in initTestCase() and kept until the test object is destroyed. Tests must
    // compare its records with a count taken beforehand and not assume an empty table.
    LocalService service_;
};

void TestKeyboard::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which could not work without the
    // service.
    QVERIFY(service_.start());
}

void TestKeyboard::cleanup()
{
    // Runs after each test function and each data row, also after a failed one, so pending
    // deletions and the photo file do not reach the next run.
    flushDeletes();
    QFile::remove(photoPath());
}

// The administrator signs in and picks a branch with keys only.
void TestKeyboard::signInAndBranchWithKeys()
{
    // The settings are cleared before the terminal is built, so it finds no signed-in company and
    // starts on the sign-in screen.
    clearStoredSettings();
    // Declared before the terminal that uses its platform, so it is destroyed after it.
    FakePlatform fakes;
    fakes.camera.addCamera(QStringLiteral("Cámara 1"));
    TestTerminal terminal(service_.baseUrl(), fakes.platform(), serviceTimings());
    terminal.start();
    QVERIFY(QTest::qWaitForWindowActive(terminal.window()));
    auto* home = terminal.top<Home>();
    QVERIFY(home);
    QTRY_VERIFY(!setuptest::isLoading(home));
    Keyboard keys(terminal.window());
    VERIFY_ROUND(keys, (QStringList{"Id de empresa", "Contraseña de administrador", "Ingresar"}));

    // The round left the focus on its first control, so typing can start without another Tab.
    QCOMPARE(Keyboard::focused(), setuptest::companyField(home));
    keys.type(service_.demo(QStringLiteral("company.id")));
    keys.press(Qt::Key_Tab);
    QCOMPARE(Keyboard::focused(), setuptest::adminPasswordField(home));
    keys.type(service_.demo(QStringLiteral("company.admin")));
    keys.press(Qt::Key_Tab);
    QCOMPARE(Keyboard::focused(), setuptest::ingresarButton(home));
    keys.press(Qt::Key_Return);

    Layout_Sucursales* branches = nullptr;
    // The assignment inside the condition is repeated at each try and leaves the screen in
    // `branches` once it is on top. The long limit leaves time for the service to answer the
    // sign-in.
    QTRY_VERIFY_WITH_TIMEOUT((branches = terminal.top<Layout_Sucursales>()), 20000);
    // The cards can arrive after the screen is shown. Taking the round before all five exist would
    // give a shorter list than the expected "Cerrar" plus five cards.
    QTRY_COMPARE(branches->findChildren<QPushButton*>(QStringLiteral("branchCard")).size(), 5);
    VERIFY_ROUND(keys, (QStringList{"Cerrar", "Ninguna", "Sucursal Centro", "Sucursal Peñón",
                                    "Sucursal Norte", "Sucursal Sur"}));
    QPushButton* centre = nullptr;
    // The card is picked by its text, so this step does not depend on its position among the
    // cards.
    for (QPushButton* card : branches->findChildren<QPushButton*>(QStringLiteral("branchCard"))) {
        if (card->text() == QStringLiteral("Sucursal Centro"))
            centre = card;
    }
    QVERIFY(keys.tabTo(centre));
    keys.press(Qt::Key_Space);
    QTRY_VERIFY(terminal.top<Completo>());
    // A single name in the navigator means that neither the sign-in screen nor the branch list
    // remains below the clock-in screen.
    QCOMPARE(terminal.navigator()->names(), QStringList{routes::completo});
    QCOMPARE(storedValue(QStringLiteral("sucursal")),
             service_.demo(QStringLiteral("company.branch1.id")));
}

void TestKeyboard::clockInScreensTabOrder_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("order");
    const QStringList withPhoto{"Menú", "Cambiar cámara", "Contraseña del trabajador", "Entrada",
                                "Salida"};
    const QStringList withoutPhoto{"Menú", "Contraseña del trabajador", "Entrada", "Salida"};
    // The four routes differ in one control for the keyboard: the camera switch is in the order
    // for completo and sinubicacion, and absent for sinfoto and sinnada.
    QTest::newRow("completo") << routes::completo << withPhoto;
    QTest::newRow("sinfoto") << routes::sinFoto << withoutPhoto;
    QTest::newRow("sinubicacion") << routes::sinUbicacion << withPhoto;
    QTest::newRow("sinnada") << routes::sinNada << withoutPhoto;
}

void TestKeyboard::clockInScreensTabOrder()
{
    QFETCH(QString, route);
    QFETCH(QStringList, order);
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings(), route);
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    VERIFY_ROUND(keys, order);
}

void TestKeyboard::clockInNames_data()
{
    // The same rows serve both tests, so a route added there is also checked for names.
    clockInScreensTabOrder_data();
}

// Every control of a clock-in screen that takes the focus has a name a screen reader can say.
void TestKeyboard::clockInNames()
{
    QFETCH(QString, route);
    QFETCH(QStringList, order);
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings(), route);
    QVERIFY(rig.openReady());
    ClockInScreen* screen = rig.screen;
    const QList<QWidget*> controls = focusable(screen);
    // An extra or a missing focusable control is found by the count, whatever its name. The focus
    // is not moved in this test, so it does not wait for an active window.
    QCOMPARE(controls.size(), order.size());
    for (QWidget* control : controls)
        QVERIFY2(!spokenName(control).isEmpty(), control->metaObject()->className());

    struct Named {
        QWidget* control;
        QString name;
    };
    const QList<Named> named{{appBarOf(screen)->leadingButton(), QStringLiteral("Menú")},
                             {passwordFieldOf(screen), QStringLiteral("Contraseña del trabajador")},
                             {entradaOf(screen), QStringLiteral("Entrada")},
                             {salidaOf(screen), QStringLiteral("Salida")},
                             {cameraSwitchOf(screen), QStringLiteral("Cambiar cámara")}};
    for (const Named& n : named) {
        // The camera switch is null on the routes without a photo, so null entries are passed over
        // here.
        if (n.control)
            QCOMPARE(spokenName(n.control), n.name);
    }
    // This ties the null case to the route: the switch must exist exactly when the expected order
    // names it.
    QCOMPARE(cameraSwitchOf(screen) != nullptr, order.contains("Cambiar cámara"));
}

// The password fields say what they are, never what was typed.
void TestKeyboard::passwordFieldsKeepTheirText()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    // These two screens are never pushed on the navigator, so the test deletes them itself at the
    // end, while the rig that gave them their context still exists.
    auto* calendar = new Calendario(rig.terminal->context());
    auto* home = new Home(rig.terminal->context());
    const QList<QLineEdit*> fields{passwordFieldOf(rig.screen),
                                   infotest::workerPasswordField(calendar),
                                   setuptest::adminPasswordField(home)};
    const QString secret = QStringLiteral("493817");
    for (QLineEdit* field : fields) {
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The keys go straight to the field and not through a Keyboard, because two of the fields
        // are on screens that are not shown and cannot have the focus.
        QTest::keyClicks(field, secret);
        // Proves that the text arrived. On an empty field the checks below would pass without
        // showing anything.
        QCOMPARE(field->text(), secret);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(field);
        QVERIFY(item);
        QVERIFY(item->text(QAccessible::Name).startsWith(QStringLiteral("Contraseña")));
        for (QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            QVERIFY(!item->text(kind).contains(secret));
        }
        // The text interface is a second way for a screen reader to get at the content, apart from
        // the name, description, value and help. It must exist, or the check after it would have
        // nothing to read.
        QAccessibleTextInterface* text = item->textInterface();
        QVERIFY(text);
        QVERIFY(!text->text(0, text->characterCount()).contains(secret));
    }
    delete calendar;
    delete home;
}

// Return in the worker password field starts no registration: the worker must choose "Entrada"
// or "Salida".
void TestKeyboard::returnInTheWorkerPasswordDoesNothing()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    // The spies are created after the screen is ready, so the signals of opening it are not
    // counted and both totals start at zero.
    QSignalSpy routes(rig.nav(), &Navigator::changed);
    QSignalSpy overlays(rig.overlay(), &OverlayHost::shownChanged);
    QVERIFY(keys.tabTo(passwordFieldOf(rig.screen)));
    // The field is filled so that the refusal of an empty password cannot be what stops the
    // registration.
    keys.type(QStringLiteral("123456"));
    // Return and the keypad's Enter are different key codes in Qt, so both are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        keys.press(key);
        // Lets posted events be handled first, so that a reaction to the key that was only queued
        // is also seen by the checks.
        QCoreApplication::processEvents();
        QCOMPARE(routes.count(), 0);
        QCOMPARE(overlays.count(), 0);
        QVERIFY(!pressHeld(rig.screen));
        QCOMPARE(passwordFieldOf(rig.screen)->text(), QStringLiteral("123456"));
        QCOMPARE(Keyboard::focused(), passwordFieldOf(rig.screen));
    }
}

void TestKeyboard::registrationWithKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<Qt::Key>("key");
    // The number is what the record's "kind" column must hold afterwards: 1 for "Entrada" and 2
    // for "Salida". The two rows also divide Space and Return between them.
    QTest::newRow("Entrada with Space") << "Entrada" << 1 << Qt::Key_Space;
    QTest::newRow("Salida with Return") << "Salida" << 2 << Qt::Key_Return;
}

// A whole registration on the full clock-in screen: password, Tab to the button, the key,
// Return on the confirmation, the notice board closed and the result acknowledged.
void TestKeyboard::registrationWithKeys()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(Qt::Key, key);
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    rig.fakes.geolocation.position = {-34.6037, -58.3816};
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    // The rows share the service. The second row finds the record of the first already stored, so
    // only the difference can be checked.
    const int recordsBefore = int(service_.query("SELECT id FROM records").size());
    Keyboard keys(rig.terminal->window());
    QVERIFY(keys.tabTo(passwordFieldOf(rig.screen)));
    keys.type(service_.demo(QStringLiteral("worker.password")));
    QPushButton* button =
        kind == QLatin1String("Entrada") ? entradaOf(rig.screen) : salidaOf(rig.screen);
    QVERIFY(keys.tabTo(button));
    keys.press(key);

    QVERIFY(rig.waitForConfirmation());
    ModalDialog* confirmation = rig.terminal->topDialog();
    QCOMPARE(Keyboard::focused(), confirmation->button(QStringLiteral("Aceptar")));
    // The round ends on "Aceptar" again, so the Return after it confirms the registration and does
    // not cancel it.
    VERIFY_ROUND(keys, (QStringList{"Aceptar", "Cancelar"}));
    keys.press(Qt::Key_Return);

    // The notice board comes above the result message.
    const QString result =
        QStringLiteral("Tu ") + kind + QStringLiteral(" se registró correctamente");
    QTRY_VERIFY_WITH_TIMEOUT(rig.topBoard(), 20000);
    Avisero* board = rig.topBoard();
    VERIFY_ROUND(keys, (QStringList{"Cerrar", "Aviso", "Cerrar"}));
    // Two controls of the board are spoken as "Cerrar", so the button is found by its object name
    // and not by what is said for it.
    QVERIFY(keys.tabTo(board->findChild<QPushButton*>(QStringLiteral("noticeClose"))));
    keys.press(Qt::Key_Return);
    QCOMPARE(rig.terminal->topMessage(), result);
    VERIFY_ROUND(keys, QStringList{"Aceptar"});
    keys.press(Qt::Key_Return);
    QCOMPARE(rig.nav()->top(), rig.screen.data());

    const auto records = service_.query("SELECT kind, value7 FROM records ORDER BY id");
    // Exactly one more record: a key press that registered twice would give two. The query sorts
    // by id, so the last row is the new one.
    QCOMPARE(int(records.size()), recordsBefore + 1);
    QCOMPARE(records.last().value("kind").toInt(), code);
    QCOMPARE(records.last().value("value7").toString(),
             service_.demo(QStringLiteral("company.branch1.id")));
    // The password is gone after a completed registration, so the next worker starts with an empty
    // field.
    QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
}

// A message dialog starts with the focus on "Aceptar": Return acknowledges it.
void TestKeyboard::messageTakesTheFocus()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    QVERIFY(keys.tabTo(entradaOf(rig.screen)));
    // The password is still empty, so the button leads to a message and not to the confirmation.
    // The message is checked at once, without waiting for the service.
    keys.press(Qt::Key_Enter);
    const QString text = QStringLiteral(
        "Debes de colocar tu contraseña de trabajador antes de registrar Entrada o Salida");
    QCOMPARE(rig.terminal->topMessage(), text);
    QCOMPARE(Keyboard::focused(), rig.terminal->topDialog()->button(QStringLiteral("Aceptar")));
    keys.press(Qt::Key_Return);
    QCOMPARE(rig.nav()->top(), rig.screen.data());
    // Tab starts again on the screen.
    keys.press(Qt::Key_Tab);
    QCOMPARE(Keyboard::focused(), appBarOf(rig.screen)->leadingButton());
}

// The menu opened, "Cerrar Sesión" chosen and the administrator password confirmed with keys.
void TestKeyboard::signOutWithKeys()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    QVERIFY(keys.tabTo(appBarOf(rig.screen)->leadingButton()));
    keys.press(Qt::Key_Return);
    auto* menu = qobject_cast<Menu*>(rig.nav()->top());
    QVERIFY(menu);
    VERIFY_ROUND(keys, (QStringList{"Historia", "Política de Privacidad", "Cerrar Sesión"}));
    QVERIFY(keys.tabTo(setuptest::menuEntry(menu, Menu::cerrarSesion)));
    keys.press(Qt::Key_Return);
    ModalDialog* dialog = rig.terminal->topDialog();
    QVERIFY(setuptest::signOutField(dialog));
    QCOMPARE(rig.nav()->top(), dialog);
    QCOMPARE(Keyboard::focused(), setuptest::signOutField(dialog));
    VERIFY_ROUND(keys, (QStringList{"Contraseña de administrador", "Aceptar", "Cancelar"}));

    // An empty password is refused with a message; Return acknowledges it and the dialog's
    // field has the focus again.
    keys.press(Qt::Key_Tab);
    keys.press(Qt::Key_Return);
    QCOMPARE(rig.terminal->topMessage(),
             QStringLiteral("Debes ingresar tu contraseña de administrador"));
    keys.press(Qt::Key_Return);
    // The same dialog is on top again: the refusal closes only the message, and the password can
    // be typed without reopening the menu.
    QCOMPARE(rig.nav()->top(), dialog);
    QCOMPARE(Keyboard::focused(), setuptest::signOutField(dialog));

    keys.type(service_.demo(QStringLiteral("company.admin")));
    keys.press(Qt::Key_Tab);
    QCOMPARE(Keyboard::focused(), dialog->button(QStringLiteral("Aceptar")));
    keys.press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(rig.terminal->top<Home>(), 20000);
    // Signing out leaves the sign-in screen alone in the navigator, and the "usuario" setting is
    // removed, not just emptied.
    QCOMPARE(rig.nav()->names(), QStringList{routes::home});
    QVERIFY(!vt::testing::openTestSettings()->contains(QStringLiteral("usuario")));
}

// The calendar, history, profile and benefits screens above a clock-in screen.
void TestKeyboard::infoScreensTabOrder()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    Navigator* nav = rig.nav();

    auto* calendar = qobject_cast<Calendario*>(nav->pushNamed(routes::calendario));
    QVERIFY(calendar);
    // The days first, then the month arrows of their header.
    VERIFY_ROUND(keys, (QStringList{"Regresar", "Calendario", "Mes anterior", "Mes siguiente",
                                    "Contraseña del trabajador", "Buscar"}));
    QVERIFY(keys.tabTo(infotest::workerPasswordField(calendar)));
    keys.type(service_.demo(QStringLiteral("worker.password")));
    // "Buscar" follows the password field in the round above, so one Tab and Return start the
    // search.
    keys.press(Qt::Key_Tab);
    keys.press(Qt::Key_Return);
    auto* history = qobject_cast<Historial*>(nav->top());
    QVERIFY(history);
    // The list may be created only when the service has answered, and may be shown later still.
    // Both are awaited because the round can include "Registros" only once it is visible.
    QTRY_VERIFY_WITH_TIMEOUT(history->findChild<QAbstractScrollArea*>(), 20000);
    QTRY_VERIFY(history->findChild<QAbstractScrollArea*>()->isVisibleTo(history));
    VERIFY_ROUND(keys, (QStringList{"Regresar", "Registros"}));
    keys.press(Qt::Key_Return); // on "Regresar"
    QCOMPARE(nav->top(), calendar);
    QVERIFY(keys.tabTo(infotest::appBar(calendar)->leadingButton()));
    keys.press(Qt::Key_Space);
    QCOMPARE(nav->top(), rig.screen.data());

    nav->pushNamed(routes::perfil);
    // With a single control, the second Tab comes back to it and ends the walk, and one Backtab
    // must stay on it. A round of one name is therefore a valid result.
    VERIFY_ROUND(keys, QStringList{"Regresar"});
    keys.press(Qt::Key_Return);
    QCOMPARE(nav->top(), rig.screen.data());

    auto* benefits = qobject_cast<Beneficios*>(nav->pushNamed(routes::beneficios));
    QVERIFY(benefits);
    VERIFY_ROUND(keys, QStringList{"Menú"});
    keys.press(Qt::Key_Return);
    QVERIFY(qobject_cast<Menu*>(nav->top()));
    VERIFY_ROUND(keys, (QStringList{"Historia", "Política de Privacidad", "Cerrar Sesión"}));
}

// The days of the calendar are chosen with the arrow keys; "Buscar" asks for the chosen day.
void TestKeyboard::calendarDaysWithKeys()
{
    Rig rig(service_.baseUrl(), centreBranch(service_), 1, serviceTimings());
    QVERIFY(rig.openReady());
    QVERIFY(QTest::qWaitForWindowActive(rig.terminal->window()));
    Keyboard keys(rig.terminal->window());
    // A day in mid-month: a page up and a page down come back to it (from a 31st they end on
    // the 30th, as in any month calendar).
    const QDate today(2026, 3, 18);
    // The screen is given its date and time, so the test does not depend on the day it runs.
    auto* calendar = new Calendario(rig.terminal->context(), QDateTime(today, QTime(12, 0)));
    rig.nav()->push(calendar);
    MonthCalendar* days = infotest::monthCalendar(calendar);
    QVERIFY(keys.tabTo(days));
    struct Step {
        Qt::Key key;
        QDate expected;
    };
    // Each step starts from the day the previous one chose. From 18 March: Left gives the 17th, Up
    // the 10th, Down the 17th, Right the 18th, Page Up 18 February and Page Down 18 March.
    const QList<Step> steps{{Qt::Key_Left, today.addDays(-1)},     {Qt::Key_Up, today.addDays(-8)},
                            {Qt::Key_Down, today.addDays(-1)},     {Qt::Key_Right, today},
                            {Qt::Key_PageUp, today.addMonths(-1)}, {Qt::Key_PageDown, today}};
    for (const Step& step : steps) {
        keys.press(step.key);
        QCOMPARE(days->selectedDate(), step.expected);
        // The month shown must follow the chosen day, as its first day: after Page Up, 18 February
        // goes with 1 February.
        QCOMPARE(days->currentMonth(), QDate(step.expected.year(), step.expected.month(), 1));
    }
    // Moves to 17 March so that the chosen day differs from the one the screen was opened with.
    // Otherwise a search that ignored the choice would show the same date.
    keys.press(Qt::Key_Left);
    QVERIFY(keys.tabTo(infotest::buscarButton(calendar)));
    keys.press(Qt::Key_Return);
    auto* history = qobject_cast<Historial*>(rig.nav()->top());
    QVERIFY(history);
    QCOMPARE(infotest::dateBar(history)->text(), Calendario::dayText(today.addDays(-1)));
}

// Creates the application object and runs the slots. The include after it is needed because a
// class with Q_OBJECT is declared in this .cpp, so its generated code has to be compiled here.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
