/*
 * Exercises the sign-in screen end to end: a TestTerminal shows the screen, the helpers type a
 * company id and a password, and the outcome is read from the navigator's routes, the top dialog,
 * the stored settings and the console lines. Replies come either from the LocalService shared by
 * the tests or from a ScriptedServer that a test sets up with an exact reply, a delay or a fault.
 * Stored settings are global state, so they are cleared before each data row, and a test that
 * needs some writes them before the terminal starts. Checks of the busy state come straight after
 * the action, and checks of the outcome follow waitForReply() or a QTRY macro.
 */
#include "setuptest.h"

#include "common/routes.h"
#include "common/spinner.h"
#include "settings/diseno.h"
#include "setup/branchsettings.h"
#include "setup/layout_sucursales.h"
#include "support/localservice.h"
#include "support/scriptedserver.h"
#include "ui/images.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace setuptest;
using vt::Home;
using vt::Layout_Sucursales;
using vt::testing::Behaviour;
using vt::testing::LocalService;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

using Stored = QMap<QString, QString>;
// Lets a Stored value travel through the QVariant behind addColumn and QFETCH. The alias is needed
// here because the macro takes one argument and the comma in QMap<QString, QString> would split
// it.
Q_DECLARE_METATYPE(Stored)

namespace {

// Kept in the data tables as int(Fault::...) and turned back with Fault(fault), so the enum itself
// needs no metatype declaration.
enum class Fault { None, NeverAnswer, Close };

// A success reply of ten fields with the given clock type and branch list.
QByteArray success(const QString& clockType, const QString& branches = {})
{
    // The four # in a row leave field 7 (imglogo) empty. Field 8 is the clock type and field 9 the
    // branch list. With no branches the text ends in "##", which still counts as an empty tenth
    // field: success("1") ends in "imagenes/login.png####1##". Both placeholders are filled by one
    // arg() call, so a % inside an argument is not replaced again.
    return QStringLiteral("1##acct-7##00a000##112233##ffffff##eeeeee##imagenes/login.png####%1##%2")
        .arg(clockType, branches)
        .toUtf8();
}

// What guardar_preferencias stores for success(): the typed id and fields 1 to 7.
Stored signInValues(const QString& companyId)
{
    // The values are compared as they came, with no colour prefix or base address added. "imglogo"
    // is listed with an empty value because the whole map is compared, and a missing key would not
    // equal an empty one.
    return {{"idempresa", companyId},
            {"usuario", "acct-7"},
            {"cfondo", "00a000"},
            {"cboton", "112233"},
            {"ctxtboton", "ffffff"},
            {"ciconos", "eeeeee"},
            {"imglogin", "imagenes/login.png"},
            {"imglogo", ""}};
}

// Adds what a sign-in without branches stores on top of signInValues(): the clock type and a blank
// branch id and name. When the reply brings branches these three keys are expected to be absent,
// so those rows use signInValues() alone. The map is taken by value, so the caller's copy stays as
// it was.
Stored withClock(Stored values, const QString& clockType)
{
    values.insert("tipo_checador", clockType);
    values.insert("sucursal", "");
    values.insert("nsucursal", "");
    return values;
}

// Gives a widget's rectangle in the coordinates of the scroll area's content, so widgets with
// different parents can be compared and the scroll position plays no part. The cast relies on
// formArea() being a QScrollArea.
QRect inForm(Home* home, QWidget* widget)
{
    auto* content = static_cast<QScrollArea*>(formArea(home))->widget();
    return QRect(widget->mapTo(content, QPoint()), widget->size());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestHome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void routeForClockType_data();
    void routeForClockType();
    void startUp_data();
    void startUp();
    void form();
    void formDesign();
    void tapOutsideTheFieldsTakesTheFocus();
    void signInWithTheService_data();
    void signInWithTheService();
    void signInThatCannotBeSaved_data();
    void signInThatCannotBeSaved();
    void replies_data();
    void replies();
    void overlayWhileTheRequestRuns();
    void messageDialog();
    void screenGoneBeforeTheReply();

private:
    // Started once in initTestCase() and used by the tests that need real replies or just a base
    // address. Tests that need an exact reply bring their own ScriptedServer.
    LocalService service_;
};

// A failure here stops the whole run, since Qt Test calls no test function after a failed
// initTestCase(). The console capture begins here so that later tests can search consoleLines()
// for a leaked password.
void TestHome::initTestCase()
{
    captureConsole();
    QVERIFY(service_.start());
}

// Qt Test calls this before each data row, not just before each function. Without it the user
// stored by one sign-in row would send the next row straight to a clock-in route.
void TestHome::init()
{
    vt::testing::clearStoredSettings();
}

// An empty route stands for a type that has none. Of the rows here only the exact texts "1" to "4"
// lead anywhere.
void TestHome::routeForClockType_data()
{
    QTest::addColumn<QString>("clockType");
    QTest::addColumn<QString>("route");
    QTest::newRow("1") << "1"
                       << "/completo";
    QTest::newRow("2") << "2"
                       << "/sinfoto";
    QTest::newRow("3") << "3"
                       << "/sinubicacion";
    QTest::newRow("4") << "4"
                       << "/sinnada";
    QTest::newRow("0") << "0"
                       << "";
    QTest::newRow("5") << "5"
                       << "";
    QTest::newRow("empty") << ""
                           << "";
    // This row and "01" show that the type is matched as text: read as a number, "01" would be 1
    // and lead to "/completo".
    QTest::newRow("padded") << " 1"
                            << "";
    QTest::newRow("01") << "01"
                        << "";
}

void TestHome::routeForClockType()
{
    QFETCH(QString, clockType);
    QFETCH(QString, route);
    // The lookup returns an optional; value_or() turns "no route" into the empty string used in
    // the table.
    QCOMPARE(vt::routes::forClockType(clockType).value_or(QString()), route);
}

void TestHome::startUp_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("route"); // "" : the form is shown

    QTest::newRow("nothing stored") << Stored{} << "";
    QTest::newRow("type 1") << Stored{{"usuario", "acct"}, {"tipo_checador", "1"}} << "/completo";
    QTest::newRow("type 2") << Stored{{"usuario", "acct"}, {"tipo_checador", "2"}} << "/sinfoto";
    QTest::newRow("type 3") << Stored{{"usuario", "acct"}, {"tipo_checador", "3"}}
                            << "/sinubicacion";
    QTest::newRow("type 4") << Stored{{"usuario", "acct"}, {"tipo_checador", "4"}} << "/sinnada";
    // A known clock type is not enough to skip the form: the user must be present and not empty.
    // The last two rows turn it round, with a user but an unknown or absent type.
    QTest::newRow("empty user") << Stored{{"usuario", ""}, {"tipo_checador", "1"}} << "";
    QTest::newRow("no user") << Stored{{"tipo_checador", "1"}} << "";
    QTest::newRow("unknown type") << Stored{{"usuario", "acct"}, {"tipo_checador", "7"}} << "";
    QTest::newRow("no type") << Stored{{"usuario", "acct"}} << "";
}

// Covers both ends of the start-up check: with a user and a known type the clock-in route replaces
// the sign-in screen, otherwise the form appears.
void TestHome::startUp()
{
    QFETCH(Stored, stored);
    QFETCH(QString, route);
    vt::testing::storeSettings(stored);

    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    // Connected before start() so that the request for "/home" is counted too. That makes 1 when
    // the form stays and 2 when a clock-in route follows, which is then the entry at index 1.
    QSignalSpy requested(terminal.navigator(), &vt::Navigator::routeRequested);
    terminal.start();

    // First only the progress indicator.
    auto* home = terminal.top<Home>();
    // These checks must come before anything that runs the event loop. The settings check finishes
    // later, and a QTRY macro placed here could let the progress indicator go before it is seen.
    QVERIFY(home);
    QVERIFY(isLoading(home));
    QVERIFY(progressView(home)->isVisible());
    QVERIFY(progressView(home)->findChild<vt::Spinner*>()->isVisible());
    QVERIFY(!formArea(home)->isVisible());

    if (route.isEmpty()) {
        QTRY_VERIFY(!isLoading(home));
        QVERIFY(formArea(home)->isVisible());
        QVERIFY(!progressView(home)->isVisible());
        QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
        QCOMPARE(requested.count(), 1);
    } else {
        // Replace-all: the clock-in route is the only one left.
        QTRY_COMPARE(terminal.navigator()->names(), QStringList{route});
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.at(1).at(0).toString(), route);
        // With a single route left back() has nowhere to go and returns false, so the user cannot
        // get from the clock-in screen back to sign-in.
        QVERIFY(!terminal.navigator()->back());
    }
    // The start-up check writes nothing.
    QCOMPARE(storedAll(), stored);
}

// Checks the look of the form with nothing stored: texts, fonts, the grid, the order of the rows
// and the packaged image.
void TestHome::form()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    // Positions and sizes are measured below, and the layout has its real size only once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(terminal.window()));

    QCOMPARE(companyField(home)->placeholderText(), QString("Id de Empresa"));
    QCOMPARE(companyField(home)->echoMode(), QLineEdit::Normal);
    QCOMPARE(adminPasswordField(home)->placeholderText(), QString("Contraseña de Administrador"));
    QCOMPARE(adminPasswordField(home)->echoMode(), QLineEdit::Password);
    QCOMPARE(ingresarButton(home)->text(), QString("Ingresar"));
    QVERIFY(ingresarButton(home)->isEnabled());
    QCOMPARE(companyField(home)->font().pixelSize(), 16);
    QCOMPARE(ingresarButton(home)->font().pixelSize(), 16);
    QCOMPARE(companyField(home)->font().family(), QString("rregular"));

    // The twelve-column grid across the window.
    const int column = formArea(home)->width() / 12;
    // The column width is an integer division, so multiples of it fall a little short. With a
    // width of 1204 the column is 100, and eight columns give 800 where eight twelfths are about
    // 802.7; three pixels of tolerance cover that.
    const auto similar = [](int a, int b) { return std::abs(a - b) <= 3; };
    // Each row of the form is centred in the twelve columns: the image takes 4 + 4 + 4, the fields
    // 2 + 8 + 2 and the button 3 + 6 + 3, where the middle number is the widget.
    const QRect image = inForm(home, loginImageBox(home));
    QVERIFY2(
        similar(image.x(), 4 * column) && similar(image.width(), 4 * column),
        qPrintable(
            QString("image box %1+%2, column %3").arg(image.x()).arg(image.width()).arg(column)));
    for (QWidget* field : {static_cast<QWidget*>(companyField(home)),
                           static_cast<QWidget*>(adminPasswordField(home))}) {
        const QRect r = inForm(home, field);
        QVERIFY2(similar(r.x(), 2 * column) && similar(r.width(), 8 * column),
                 qPrintable(QString("field %1+%2").arg(r.x()).arg(r.width())));
    }
    const QRect button = inForm(home, ingresarButton(home));
    QVERIFY2(similar(button.x(), 3 * column) && similar(button.width(), 6 * column),
             qPrintable(QString("button %1+%2").arg(button.x()).arg(button.width())));
    // Rows from the top: image, id, password, button.
    QVERIFY(image.bottom() < inForm(home, companyField(home)).top());
    QVERIFY(inForm(home, companyField(home)).bottom() <
            inForm(home, adminPasswordField(home)).top());
    QVERIFY(inForm(home, adminPasswordField(home)).bottom() < button.top());

    // The packaged sign-in image, at its own size, on green beside it.
    QCOMPARE(loginImage(home)->source(), vt::Diseno::packagedLogin);
    QVERIFY(loginImage(home)->hasImage());
    // The device-independent size is compared because on a high-density screen the pixmap holds
    // more pixels than 280 by 220.
    QCOMPARE(loginImage(home)->pixmap().deviceIndependentSize().toSize(), QSize(280, 220));
    // The point lies near the corner of the box, beside the image. Colours given to fromRgba()
    // have the alpha byte first, so 0xFF4CAF50 is opaque.
    QCOMPARE(pixelAt(loginImageBox(home), QPoint(2, 2)), QColor::fromRgba(0xFF4CAF50));

    // The password is never shown.
    typeText(adminPasswordField(home), "secreto");
    // displayText() is what the user sees, unlike text(). The seven letters of "secreto" must
    // appear as seven bullets.
    QCOMPARE(adminPasswordField(home)->displayText(), QString(7, QChar(0x2022)));
}

// Runs the form twice, first with defaults and then with a stored design. The first terminal lives
// in its own block and is destroyed before the settings change, so the second form has to read
// them itself.
void TestHome::formDesign()
{
    // Nothing stored: the defaults.
    {
        TestTerminal terminal(service_.baseUrl());
        terminal.start();
        Home* home = homeForm(terminal);
        QVERIFY(home);
        QCOMPARE(pageColour(home), QColor::fromRgba(0xFF033F75));
        QCOMPARE(pixelAt(formArea(home), QPoint(5, 5)), QColor::fromRgba(0xFF033F75));
        // Samples the fill near the left end at half height, away from the middle where the label
        // is.
        QCOMPARE(pixelAt(ingresarButton(home), QPoint(8, ingresarButton(home)->height() / 2)),
                 QColor::fromRgba(0xFF18C2B2));
    }
    // A company's design, read by the form before it appears.
    vt::testing::storeSettings(
        {{"cfondo", "#5b2c6f"}, {"cboton", "ffcc00"}, {"ctxtboton", "#000000"}});
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    // The stored "#5b2c6f" has a leading # and the button's "ffcc00" has none. Both forms must
    // give an opaque colour, here 0xFF5B2C6F.
    QCOMPARE(pageColour(home), QColor::fromRgba(0xFF5B2C6F));
    QCOMPARE(pixelAt(formArea(home), QPoint(5, 5)), QColor::fromRgba(0xFF5B2C6F));
    QCOMPARE(pixelAt(ingresarButton(home), QPoint(8, ingresarButton(home)->height() / 2)),
             QColor::fromRgba(0xFFFFCC00));
    // The text colour is read from the style sheet because the edges of drawn letters are blended
    // and a sampled pixel would not be reliable.
    QVERIFY(ingresarButton(home)->styleSheet().contains("rgba(0,0,0,255)"));
}

// Focus must leave a field on a click on the bare form as well as on a click on a child widget
// such as the image.
void TestHome::tapOutsideTheFieldsTakesTheFocus()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    // Qt gives keyboard focus only to widgets of the active window, so hasFocus() would stay false
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(terminal.window()));

    QTest::mouseClick(companyField(home), Qt::LeftButton);
    QTRY_VERIFY(companyField(home)->hasFocus());
    auto* content = static_cast<QScrollArea*>(formArea(home))->widget();
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!companyField(home)->hasFocus());

    QTest::mouseClick(adminPasswordField(home), Qt::LeftButton);
    QTRY_VERIFY(adminPasswordField(home)->hasFocus());
    QTest::mouseClick(loginImage(home), Qt::LeftButton);
    QVERIFY(!adminPasswordField(home)->hasFocus());
}

// The table holds keys of the demo data, not the values, which service_.demo() looks up at run
// time. That way the rows keep working when the demo data changes.
void TestHome::signInWithTheService_data()
{
    QTest::addColumn<QString>("companyKey");  // demo key of the company id
    QTest::addColumn<QString>("passwordKey"); // demo key of the password, "" : a wrong one
    QTest::addColumn<QString>("message");     // "" : no message
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("branches");

    QTest::newRow("no branches") << "solo.id"
                                 << "solo.admin"
                                 << ""
                                 << "/completo" << false;
    // The route is empty here because no clock-in screen may open yet: the branch list comes up
    // over the form first.
    QTest::newRow("branches") << "company.id"
                              << "company.admin"
                              << ""
                              << "" << true;
    QTest::newRow("wrong password") << "company.id"
                                    << ""
                                    << "Usuario o contraseña incorrectos"
                                    << "" << false;
}

void TestHome::signInWithTheService()
{
    QFETCH(QString, companyKey);
    QFETCH(QString, passwordKey);
    QFETCH(QString, message);
    QFETCH(QString, route);
    QFETCH(bool, branches);

    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);

    const QString companyId = service_.demo(companyKey);
    const QString password = passwordKey.isEmpty() ? "Incorrecta9" : service_.demo(passwordKey);
    // Emptied just before typing so that the password search at the end covers this sign-in alone.
    consoleLines().clear();
    // Becomes null when the form is deleted, which tells the later checks whether the field
    // widgets may still be touched.
    QPointer<Home> guard(home);
    typeAndSignIn(home, companyId, password);
    // Checked before the event loop runs again: the overlay must be up as soon as the sign-in is
    // sent.
    QVERIFY(terminal.overlay()->isShown());
    QVERIFY(waitForReply(terminal));

    QCOMPARE(terminal.topMessage(), message);
    if (!route.isEmpty()) {
        QCOMPARE(terminal.navigator()->names(), QStringList{route});
    } else if (branches) {
        QCOMPARE(terminal.navigator()->names().size(), 2);
        QCOMPARE(terminal.navigator()->topKind(), vt::RouteKind::FullscreenDialog);
        auto* list = terminal.top<Layout_Sucursales>();
        QVERIFY(list);
        QTRY_COMPARE(cards(list).size(), 5);
    }
    // Both fields are emptied; when a clock-in route replaced the form, the form is gone.
    if (guard) {
        QVERIFY(companyField(home)->text().isEmpty());
        QVERIFY(adminPasswordField(home)->text().isEmpty());
        // ... and nothing typed is kept for an undo.
        QVERIFY(!vt::testing::keepsUndoHistory(adminPasswordField(home)));
        QVERIFY(!vt::testing::keepsUndoHistory(companyField(home)));
    } else {
        // The form may be gone only if a clock-in route replaced it. In the other cases a null
        // guard is a failure.
        QVERIFY(!route.isEmpty());
    }

    // What is stored: the reply's values as the service has them, nothing on a refusal.
    if (!message.isEmpty()) {
        QCOMPARE(storedAll(), Stored{});
        return;
    }
    // The expected values come from the service's own table, so the test compares the stored
    // settings with the source of the reply and not with copies written here.
    const auto rows = service_.query("SELECT * FROM companies WHERE idemp = ?", {companyId});
    QCOMPARE(rows.size(), 1);
    const QVariantMap company = rows.first();
    // The table keeps image addresses with a "{base}" placeholder, while the stored setting is
    // expected to hold the real base address of this run.
    const auto image = [this](QString value) {
        return value.replace("{base}", service_.baseUrl().toString());
    };
    Stored expected{{"idempresa", companyId},
                    {"usuario", company["usuario"].toString()},
                    {"cfondo", company["cfondo"].toString()},
                    {"cboton", company["cboton"].toString()},
                    {"ctxtboton", company["ctxtboton"].toString()},
                    {"ciconos", company["ciconos"].toString()},
                    {"imglogin", image(company["imglogin"].toString())},
                    {"imglogo", image(company["imglogo"].toString())}};
    // Confirms that the row belongs to the company that signed in: "company.id" becomes the key
    // "company.usuario", whose demo value must match.
    QCOMPARE(expected.value("usuario"),
             service_.demo(QString(companyKey).replace(".id", ".usuario")));
    // With branches the clock type and branch keys must still be missing at this point, as the
    // user has not chosen a branch.
    if (!branches)
        expected = withClock(expected, company["tipo"].toString());
    QCOMPARE(storedAll(), expected);
    QVERIFY(!consoleContains(password));
}

void TestHome::signInThatCannotBeSaved_data()
{
    QTest::addColumn<QString>("companyKey");
    QTest::newRow("no branches") << "solo.id";
    QTest::newRow("branches") << "company.id";
}

// A sign-in whose values cannot be saved says so and leaves the form where it is: no clock-in
// screen, no branch list.
void TestHome::signInThatCannotBeSaved()
{
    QFETCH(QString, companyKey);
    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    // Put in place after the form has appeared, so that the start-up has already read its settings
    // and only the saving of the sign-in fails. It is a named local so that it lasts to the end of
    // the test.
    const vt::testing::UnwritableStore unwritable;
    QVERIFY(unwritable.isInPlace());

    // The password key is derived from the id key: "solo.id" gives "solo.admin".
    typeAndSignIn(home, service_.demo(companyKey),
                  service_.demo(QString(companyKey).replace(".id", ".admin")));
    QVERIFY(waitForReply(terminal));
    QVERIFY(terminal.topMessage().startsWith("No se pudo guardar la configuración: "));
    // The prefix alone would satisfy startsWith(), so this makes sure that a reason follows it.
    QVERIFY(terminal.topMessage().size() > QString("No se pudo guardar la configuración: ").size());
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QTRY_COMPARE(terminal.navigator()->names(), QStringList{"/home"});
    // Compares the object, not just the route name: the same form must still be there, not a new
    // one.
    QCOMPARE(homeForm(terminal), home);
}

// Each row pairs one exact reply, or a fault, with everything that should follow from it: message,
// route, branch cards and stored settings. Refusals, malformed replies and faults must store
// nothing.
void TestHome::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");     // "" : no message dialog; "(empty)": an empty one
    QTest::addColumn<QString>("route");       // "" : no clock-in route
    QTest::addColumn<QStringList>("entries"); // cards of the branch selection, when opened
    QTest::addColumn<Stored>("stored");

    // The spaces at both ends would reveal trimming, and & and = would break a request body that
    // is not escaped. It must stay equal to companyId in replies(), because the stored id is
    // compared with it.
    const QString id = "  E 77&x=1 ";
    const QStringList none;
    QTest::newRow("type 1") << success("1") << int(Fault::None) << ""
                            << "/completo" << none << withClock(signInValues(id), "1");
    QTest::newRow("type 2") << success("2") << int(Fault::None) << ""
                            << "/sinfoto" << none << withClock(signInValues(id), "2");
    QTest::newRow("type 3") << success("3") << int(Fault::None) << ""
                            << "/sinubicacion" << none << withClock(signInValues(id), "3");
    QTest::newRow("type 4") << success("4") << int(Fault::None) << ""
                            << "/sinnada" << none << withClock(signInValues(id), "4");
    // The reply is a valid success, so its values are stored, type included, but no route matches
    // "9" and the form stays without a message.
    QTest::newRow("unknown type") << success("9") << int(Fault::None) << ""
                                  << "" << none << withClock(signInValues(id), "9");
    // A branch list takes precedence over the clock type: type 4 does not open "/sinnada" and is
    // not stored. A card shows the part of a record before the first **, and "Ninguna" comes ahead
    // of the branches.
    QTest::newRow("two branches") << success("4", "Alfa**2**A1---Beta Ñandú**3**B2---")
                                  << int(Fault::None) << ""
                                  << "" << QStringList{"Ninguna", "Alfa", "Beta Ñandú"}
                                  << signInValues(id);
    // A record counts only when it is closed by ---. Here "Beta**3**B2" has no closing mark and is
    // left out, so the list ends with "Alfa".
    QTest::newRow("two branches, no final ---")
        << success("4", "Alfa**2**A1---Beta**3**B2") << int(Fault::None) << ""
        << "" << QStringList{"Ninguna", "Alfa"} << signInValues(id);
    QTest::newRow("refusal") << QByteArray("Usuario o contraseña incorrectos") << int(Fault::None)
                             << "Usuario o contraseña incorrectos"
                             << "" << none << Stored{};
    // Only the text before the first ## is shown, so "Cuenta suspendida" appears without "2" and
    // "x".
    QTest::newRow("message with fields")
        << QByteArray("Cuenta suspendida##2##x") << int(Fault::None) << "Cuenta suspendida"
        << "" << none << Stored{};
    // An empty reply still opens a dialog, with no text in it. The "(empty)" marker keeps this
    // apart from rows that expect no dialog.
    QTest::newRow("empty reply") << QByteArray() << int(Fault::None) << "(empty)"
                                 << "" << none << Stored{};
    // Starts with 1 like a success but has no tenth field, so it is treated as a connection error
    // and nothing of it is stored.
    QTest::newRow("nine fields") << QByteArray("1##acct##a##b##c##d##e##f##1") << int(Fault::None)
                                 << "Http Connection Error"
                                 << "" << none << Stored{};
    QTest::newRow("bare 1") << QByteArray("1") << int(Fault::None) << "Http Connection Error"
                            << "" << none << Stored{};
    QTest::newRow("time-out") << QByteArray() << int(Fault::NeverAnswer) << "Connection Timeout"
                              << "" << none << Stored{};
    QTest::newRow("connection closed")
        << QByteArray() << int(Fault::Close) << "Http Connection Error"
        << "" << none << Stored{};
}

void TestHome::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(QString, route);
    QFETCH(QStringList, entries);
    QFETCH(Stored, stored);

    // Declared before the terminal so that it is destroyed after it and is still there while the
    // terminal closes down.
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour behaviour = Behaviour::reply(reply);
    behaviour.neverAnswer = Fault(fault) == Fault::NeverAnswer;
    behaviour.closeWithoutAnswer = Fault(fault) == Fault::Close;
    server.on("ingresar.php", behaviour);

    // The row that gets no answer runs with its own timings, since it has to wait until the
    // request times out; the other rows use the fast ones.
    TestTerminal terminal(server.baseUrl(), {},
                          behaviour.neverAnswer ? vt::testing::timeoutTimings()
                                                : vt::testing::fastTimings());
    useStandIns(terminal);
    QSignalSpy requested(terminal.navigator(), &vt::Navigator::routeRequested);
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);

    const QString companyId = "  E 77&x=1 ";
    // Each odd character tests the encoding of the request: an unescaped + would arrive as a
    // space, & would start a new field and % would begin an escape.
    const QString password = "p+a s&ñ=%";
    consoleLines().clear();
    QPointer<Home> guard(home);
    typeAndSignIn(home, companyId, password);
    QVERIFY(waitForReply(terminal));

    // The request: "pass" then "idemp", as typed. (A connection closed without an answer is
    // tried once more by the network layer.)
    if (Fault(fault) != Fault::Close)
        QCOMPARE(server.requestsFor("ingresar.php").size(), 1);
    QVERIFY(!server.requestsFor("ingresar.php").isEmpty());
    const auto request = server.requestsFor("ingresar.php").first();
    QCOMPARE(request.fieldNames(), (QStringList{"pass", "idemp"}));
    QCOMPARE(request.field("pass"), password);
    QCOMPARE(request.field("idemp"), companyId);

    // The dialog and its text are checked apart, because topMessage() is empty both for an empty
    // dialog and for none at all.
    QCOMPARE(terminal.topDialog() != nullptr, !message.isEmpty());
    QCOMPARE(terminal.topMessage(), message == "(empty)" ? QString() : message);
    if (!message.isEmpty()) {
        QCOMPARE(terminal.topDialog()->title(), QString("Velmora Team"));
        QCOMPARE(terminal.topDialog()->buttons().size(), 1);
    }
    if (!route.isEmpty()) {
        QCOMPARE(terminal.navigator()->names(), QStringList{route});
        QCOMPARE(requested.last().at(0).toString(), route);
    } else {
        QCOMPARE(requested.count(), 1); // "/home" only
    }
    if (!entries.isEmpty()) {
        QCOMPARE(terminal.navigator()->names().size(), 2);
        QCOMPARE(terminal.navigator()->topKind(), vt::RouteKind::FullscreenDialog);
        auto* list = terminal.top<Layout_Sucursales>();
        QVERIFY(list);
        QTRY_COMPARE(cardTexts(list), entries);
    } else if (route.isEmpty() && message.isEmpty()) {
        QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
    }
    // Both fields emptied, whatever the reply (unless a clock-in route replaced the form).
    if (guard) {
        QVERIFY(companyField(home)->text().isEmpty());
        QVERIFY(adminPasswordField(home)->text().isEmpty());
        // ... and nothing typed is kept for an undo.
        QVERIFY(!vt::testing::keepsUndoHistory(adminPasswordField(home)));
        QVERIFY(!vt::testing::keepsUndoHistory(companyField(home)));
    } else {
        QVERIFY(!route.isEmpty());
    }
    QCOMPARE(storedAll(), stored);
    // The password is neither stored nor written to the console.
    QVERIFY(!storedAll().values().contains(password));
    QVERIFY(!consoleContains(password));
}

void TestHome::overlayWhileTheRequestRuns()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour slow = Behaviour::reply("Intenta de nuevo");
    // The delay leaves time to look at the overlay before the reply comes in.
    slow.delayMs = 200;
    server.on("ingresar.php", slow);

    TestTerminal terminal(server.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    // Connected before the sign-in, so a complete run gives two signals: one for showing the
    // overlay and one for hiding it.
    QSignalSpy shown(terminal.overlay(), &vt::OverlayHost::shownChanged);
    typeAndSignIn(home, "1001", "clave");
    QVERIFY(terminal.overlay()->isShown());
    QCOMPARE(terminal.topMessage(), QString());
    QVERIFY(waitForReply(terminal));
    // Dismissed before the reply is handled: the message comes after.
    QCOMPARE(shown.count(), 2);
    QCOMPARE(terminal.topMessage(), QString("Intenta de nuevo"));
    QCOMPARE(terminal.overlay()->shownCount(), 0);
}

void TestHome::messageDialog()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    // 28 characters repeated 60 times make 1680. The text ends in a space, so comparing the whole
    // message also shows that it is not trimmed.
    const QString longText = QString("Mensaje largo del servicio. ").repeated(60);
    server.on("ingresar.php", Behaviour::reply(longText.toUtf8()));

    TestTerminal terminal(server.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    typeAndSignIn(home, "1001", "clave");
    QVERIFY(waitForReply(terminal));
    QCOMPARE(terminal.topMessage(), longText);
    vt::ModalDialog* dialog = terminal.topDialog();
    // Long texts scroll inside a dialog that fits the window.
    QVERIFY(dialog->height() < terminal.window()->height());

    // A click outside does not close it.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    // The same dialog object must still be on top, not another one opened in its place.
    QCOMPARE(terminal.topDialog(), dialog);

    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QCOMPARE(terminal.navigator()->top(), home);
    QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
    QVERIFY(formArea(home)->isVisible());
}

// A success reply that arrives after its screen has been deleted must neither navigate nor store
// anything.
void TestHome::screenGoneBeforeTheReply()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour late = Behaviour::reply(success("1"));
    // Long enough for the form to be replaced and deleted before the answer is sent.
    late.delayMs = 150;
    server.on("ingresar.php", late);

    TestTerminal terminal(server.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    typeAndSignIn(home, "1001", "clave");
    QPointer<Home> guard(home);
    terminal.navigator()->replaceAll(new QLabel("otra"), "/otra");
    // Runs the pending deletions now, so the form is really gone before the reply arrives and not
    // merely off the stack.
    vt::testing::flushDeletes();
    QVERIFY(!guard);

    // Proves that the server did answer. Without this the checks below could pass just because no
    // reply had been sent.
    QTRY_COMPARE(server.answeredCount(), 1);
    QVERIFY(waitForReply(terminal));
    QCOMPARE(terminal.navigator()->names(), QStringList{"/otra"});
    QCOMPARE(storedAll(), Stored{});
}

// Supplies main() with an application object and runs the test class. The .moc file has to be
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestHome)
#include "tst_home.moc"
