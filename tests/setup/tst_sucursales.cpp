#include "setuptest.h"

#include "settings/diseno.h"
#include "setup/layout_sucursales.h"
#include "support/localservice.h"
#include "support/scriptedserver.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace setuptest;
using vt::Home;
using vt::Layout_Sucursales;
using vt::testing::Behaviour;
using vt::testing::LocalService;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

using Stored = QMap<QString, QString>;

namespace {

// The columns between the first and the last drawn in dark ink (the text, not the white card or
// its transparent corners); -1 when there is none.
int inkWidth(QWidget* card)
{
    const QImage image = card->grab().toImage();
    // The bounds start crossed, so the first dark pixel sets both of them, and `last` still at -1
    // means there was none. Ink from column 12 to column 30 gives 30 - 12 + 1 = 19.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Both tests are needed: a fully transparent pixel normally has colour 0, whose grey
            // is also 0, so by grey alone the corners would count as ink and stretch the result to
            // the full card.
            if (qAlpha(pixel) == 255 && qGray(pixel) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < 0 ? -1 : last - first + 1;
}

// Opens the branch selection above the sign-in form with the pieces of a branch list, as a
// sign-in with branches does (a full-screen dialog route).
Layout_Sucursales* openWith(TestTerminal& terminal, const QStringList& pieces)
{
    Home* home = homeForm(terminal);
    if (!home)
        return nullptr;
    QList<vt::service::BranchEntry> entries;
    for (const QString& piece : pieces)
        entries << vt::service::parseBranchEntry(piece);
    terminal.navigator()->push(new Layout_Sucursales(terminal.context(), entries),
                               vt::RouteKind::FullscreenDialog);
    return terminal.top<Layout_Sucursales>();
}

} // namespace

class TestSucursales : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void branchesOfTheService();
    void chooseABranch_data();
    void chooseABranch();
    void twoEntriesFromTheSignIn_data();
    void twoEntriesFromTheSignIn();
    void designAndEntriesInOneUpdate();
    void oddEntries_data();
    void oddEntries();
    void closeReturnsToTheForm();
    void redrawingKeepsTheList();
    void namesShownAsTheyAre();
    void choiceThatCannotBeSaved();

private:
    // Signs the demo company with branches in through the form; the branch list on top.
    Layout_Sucursales* signInWithBranches(TestTerminal& terminal);

    // Started once and used by most tests for its address and for the demo values. As a member it
    // outlives the terminals, which are local to the tests.
    LocalService service_;
};

void TestSucursales::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without a
    // service.
    QVERIFY(service_.start());
}

void TestSucursales::init()
{
    // Runs before each data row too. A tap on a branch writes three settings, and the tests
    // compare the whole store, so leftovers of one row would fail the next.
    vt::testing::clearStoredSettings();
}

Layout_Sucursales* TestSucursales::signInWithBranches(TestTerminal& terminal)
{
    Home* home = homeForm(terminal);
    if (!home)
        return nullptr;
    typeAndSignIn(home, service_.demo("company.id"), service_.demo("company.admin"));
    if (!waitForReply(terminal))
        return nullptr;
    auto* list = terminal.top<Layout_Sucursales>();
    if (!list || !QTest::qWaitFor([list] { return !cards(list).isEmpty(); }))
        return nullptr;
    return list;
}

void TestSucursales::branchesOfTheService()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Layout_Sucursales* list = signInWithBranches(terminal);
    QVERIFY(list);
    QCOMPARE(terminal.navigator()->topKind(), vt::RouteKind::FullscreenDialog);
    QCOMPARE(cardTexts(list), (QStringList{"Ninguna", "Sucursal Centro", "Sucursal Peñón",
                                           "Sucursal Norte", "Sucursal Sur"}));
    QCOMPARE(titleBand(list)->text(), QString("Selecciona una Sucursal"));
    QCOMPARE(titleBand(list)->font().pixelSize(), 18);
    QCOMPARE(appBar(list)->leadingButton()->isVisible(), true);
    QCOMPARE(appBar(list)->leadingButton()->text(), vt::style::icon::close);
    // The company's design (stored by the sign-in) in the app bar.
    const QString cfondo = stored("cfondo").value_or(QString());
    QCOMPARE(appBar(list)->background(), vt::Diseno::storedColor(cfondo, {}));
    QCOMPARE(appBar(list)->logo()->source(),
             vt::Diseno::logoSource(stored("imglogo").value_or(QString())));
    // Sign-in values stored, no clock configuration yet.
    QCOMPARE(stored("usuario"), service_.demo("company.usuario"));
    QVERIFY(!stored("tipo_checador"));
    QVERIFY(!stored("sucursal"));
}

void TestSucursales::chooseABranch_data()
{
    // The position is the index in cards(), where 0 is "Ninguna" and the branches of the service
    // start at 1. The rows cover the clock types 1 to 4, and the clock type alone decides the
    // route: "Ninguna" and "Centro" both have type 1 and both open /completo.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clockType");
    QTest::addColumn<QString>("idKey"); // demo key of the branch id, "" : none
    QTest::addColumn<QString>("route");

    QTest::newRow("Ninguna") << 0 << "Ninguna"
                             << "1"
                             << ""
                             << "/completo";
    QTest::newRow("Centro") << 1 << "Sucursal Centro"
                            << "1"
                            << "company.branch1.id"
                            << "/completo";
    QTest::newRow("Peñón") << 2 << "Sucursal Peñón"
                           << "2"
                           << "company.branch2.id"
                           << "/sinfoto";
    QTest::newRow("Norte") << 3 << "Sucursal Norte"
                           << "3"
                           << "company.branch3.id"
                           << "/sinubicacion";
    QTest::newRow("Sur") << 4 << "Sucursal Sur"
                         << "4"
                         << "company.branch4.id"
                         << "/sinnada";
}

void TestSucursales::chooseABranch()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, clockType);
    QFETCH(QString, idKey);
    QFETCH(QString, route);

    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Layout_Sucursales* list = signInWithBranches(terminal);
    QVERIFY(list);
    const Stored signIn = storedAll();

    QTest::mouseClick(cards(list).at(position), Qt::LeftButton);

    const QString id = idKey.isEmpty() ? QString() : service_.demo(idKey);
    QVERIFY(idKey.isEmpty() || !id.isEmpty());
    Stored expected = signIn;
    expected.insert("tipo_checador", clockType);
    expected.insert("sucursal", id);
    expected.insert("nsucursal", name);
    QCOMPARE(storedAll(), expected);
    // Replace-all: sign-in form and branch list are gone.
    QCOMPARE(terminal.navigator()->names(), QStringList{route});
}

void TestSucursales::twoEntriesFromTheSignIn_data()
{
    QTest::addColumn<QString>("branchList");
    QTest::addColumn<QStringList>("cards");

    // Splitting at "---" gives three pieces here, the last one empty. Dropping the last piece
    // therefore costs nothing and both branches are shown.
    QTest::newRow("each followed by ---")
        << "Sucursal Peñón**2**P1---Sucursal Ñuñoa**3**N2---"
        << QStringList{"Ninguna", "Sucursal Peñón", "Sucursal Ñuñoa"};
    // Without the final "---" there are just two pieces, and the last one dropped is a real
    // branch: "Sucursal Ñuñoa" gets no card.
    QTest::newRow("no final ---") << "Sucursal Peñón**2**P1---Sucursal Ñuñoa**3**N2"
                                  << QStringList{"Ninguna", "Sucursal Peñón"};
}

void TestSucursales::twoEntriesFromTheSignIn()
{
    QFETCH(QString, branchList);
    QFETCH(QStringList, cards);

    ScriptedServer server;
    QVERIFY(server.listen());
    // The fields are parted by "##", so the run of six signs leaves two empty fields and the
    // branch list comes tenth. The list uses "**" and "---" inside, which do not clash with the
    // field separator.
    const QString reply = "1##acct##033f75##18c2b2##ffffff##ffffff######1##" + branchList;
    server.on("ingresar.php", Behaviour::reply(reply.toUtf8()));

    TestTerminal terminal(server.baseUrl());
    terminal.start();
    Home* home = homeForm(terminal);
    QVERIFY(home);
    typeAndSignIn(home, "1001", "clave");
    QVERIFY(waitForReply(terminal));
    auto* list = terminal.top<Layout_Sucursales>();
    QVERIFY(list);
    // Retried, because the cards are filled in after the list has come to the top.
    QTRY_COMPARE(cardTexts(list), cards);
}

void TestSucursales::designAndEntriesInOneUpdate()
{
    vt::testing::storeSettings(
        {{"cfondo", "#5b2c6f"}, {"ciconos", "ffcc00"}, {"imglogo", "imagenes/logo.png"}});
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Layout_Sucursales* list = openWith(terminal, {"Alfa**2**A1", ""});
    QVERIFY(list);

    // Before the design has loaded: defaults, packaged logo, no entries.
    QVERIFY(cards(list).isEmpty());
    QCOMPARE(appBar(list)->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(appBar(list)->iconColour(), QColor(Qt::white));
    QCOMPARE(appBar(list)->logo()->source(), vt::Diseno::packagedLogo);

    // One update brings both: whenever the entries are there, so is the design.
    QTRY_VERIFY(!cards(list).isEmpty());
    QCOMPARE(appBar(list)->background(), QColor::fromRgba(0xFF5B2C6F));
    QCOMPARE(appBar(list)->iconColour(), QColor::fromRgba(0xFFFFCC00));
    QCOMPARE(appBar(list)->logo()->source(), vt::Diseno::packagedLogo);
    QCOMPARE(cardTexts(list), (QStringList{"Ninguna", "Alfa"}));
}

void TestSucursales::oddEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("pressable");
    QTest::addColumn<Stored>("stored"); // the clock configuration stored by a tap
    QTest::addColumn<QString>("route"); // "" : stays on the branch selection

    QTest::newRow("more than three parts")
        << "Extra**3**X9**sobra**más"
        << "Extra" << true
        << Stored{{"tipo_checador", "3"}, {"sucursal", "X9"}, {"nsucursal", "Extra"}}
        << "/sinubicacion";
    QTest::newRow("unknown clock type")
        << "Rara**9**R1"
        << "Rara" << true
        << Stored{{"tipo_checador", "9"}, {"sucursal", "R1"}, {"nsucursal", "Rara"}} << "";
    QTest::newRow("two parts") << "Norte**2"
                               << "Norte" << false << Stored{} << "";
    QTest::newRow("name only") << "Sola"
                               << "Sola" << false << Stored{} << "";
    QTest::newRow("empty") << ""
                           << "" << false << Stored{} << "";
}

// An entry of fewer than three parts cannot be chosen: its card is shown disabled (greyed, the
// arrow cursor), a tap on it changes nothing, and the console says so once, when the list is
// shown. The branches around it can still be chosen.
void TestSucursales::oddEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, card);
    QFETCH(bool, pressable);
    QFETCH(Stored, stored);
    QFETCH(QString, route);

    vt::testing::captureConsole();
    vt::testing::consoleLines().clear();
    const QString line =
        QStringLiteral("Branch entry of fewer than three parts, shown disabled: \"%1\"").arg(entry);
    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Layout_Sucursales* list = openWith(terminal, {entry, "Alfa**2**A1", ""});
    QVERIFY(list);
    QTRY_COMPARE(cards(list).size(), 3);
    QPushButton* odd = cards(list).at(1);
    QCOMPARE(odd->text(), card);
    QCOMPARE(odd->isEnabled(), pressable);
    QCOMPARE(odd->cursor().shape(), pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QCOMPARE(vt::testing::consoleCount(line), pressable ? 0 : 1);
    QSignalSpy requested(terminal.navigator(), &vt::Navigator::routeRequested);

    QTest::mouseClick(odd, Qt::LeftButton);
    QCOMPARE(storedAll(), stored);
    if (!route.isEmpty()) {
        QCOMPARE(terminal.navigator()->names(), QStringList{route});
        return;
    }
    QCOMPARE(requested.count(), 0);
    QCOMPARE(terminal.navigator()->top(), list);
    // Neither a second tap nor the keyboard writes the line again.
    QTest::mouseClick(odd, Qt::LeftButton);
    odd->setFocus();
    QTest::keyClick(odd, Qt::Key_Space);
    QTest::keyClick(odd, Qt::Key_Return);
    QCOMPARE(storedAll(), stored);
    QCOMPARE(requested.count(), 0);
    QCOMPARE(vt::testing::consoleCount(line), pressable ? 0 : 1);

    QPushButton* alfa = cards(list).at(2);
    QVERIFY(alfa->isEnabled());
    QCOMPARE(alfa->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(alfa, Qt::LeftButton);
    QCOMPARE(setuptest::stored("nsucursal"), QString("Alfa"));
    QCOMPARE(setuptest::stored("sucursal"), QString("A1"));
    QCOMPARE(terminal.navigator()->names(), QStringList{"/sinfoto"});
}

void TestSucursales::closeReturnsToTheForm()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Layout_Sucursales* list = signInWithBranches(terminal);
    QVERIFY(list);
    const Stored signIn = storedAll();

    QTest::mouseClick(appBar(list)->leadingButton(), Qt::LeftButton);
    auto* home = terminal.top<Home>();
    QVERIFY(home);
    QCOMPARE(terminal.navigator()->names(), QStringList{"/home"});
    QVERIFY(formArea(home)->isVisible());
    QVERIFY(companyField(home)->text().isEmpty());
    QVERIFY(adminPasswordField(home)->text().isEmpty());
    QCOMPARE(storedAll(), signIn);
    QVERIFY(!stored("tipo_checador"));
}

void TestSucursales::redrawingKeepsTheList()
{
    TestTerminal terminal(service_.baseUrl());
    terminal.start();
    Layout_Sucursales* list = openWith(terminal, {"A**1**a", "B**2**b", ""});
    QVERIFY(list);
    QTRY_COMPARE(cards(list).size(), 3);
    const QList<QPushButton*> shown = cards(list);
    for (int i = 0; i < 3; ++i) {
        list->repaint();
        list->hide();
        list->show();
        QCoreApplication::processEvents();
    }
    QCOMPARE(cards(list), shown);
    QCOMPARE(cardTexts(list), (QStringList{"Ninguna", "A", "B"}));
}

// A branch name from the service is drawn as it is: "&" is no keyboard mark.
void TestSucursales::namesShownAsTheyAre()
{
    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Layout_Sucursales* list = openWith(terminal, {"A&B**1**ab", "AB**2**ab2", ""});
    QVERIFY(list);
    QTRY_COMPARE(cards(list).size(), 3);
    QTRY_VERIFY(cards(list).at(1)->isVisible());
    // "A&B" is wider than "AB" by its "&" (and not "AB" with an underlined B).
    const int withAmpersand = inkWidth(cards(list).at(1));
    const int without = inkWidth(cards(list).at(2));
    QVERIFY(without > 0);
    QVERIFY2(withAmpersand >= without + 5,
             qPrintable(QStringLiteral("%1 against %2").arg(withAmpersand).arg(without)));

    // Alt+B picks no branch. A keyboard mark presses its button at once (and clicks it a moment
    // later), so no press means no click.
    list->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list->window()));
    QSignalSpy pressed(cards(list).at(1), &QPushButton::pressed);
    QTest::keyClick(list->window(), Qt::Key_B, Qt::AltModifier);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!cards(list).at(1)->isDown());

    // A tap still picks it, with the name as the service gave it.
    QTest::mouseClick(cards(list).at(1), Qt::LeftButton);
    QCOMPARE(stored("nsucursal"), QString("A&B"));
    QCOMPARE(terminal.navigator()->names(), QStringList{"/completo"});
}

// A branch choice that cannot be saved says so; the list stays and no clock-in screen opens.
void TestSucursales::choiceThatCannotBeSaved()
{
    TestTerminal terminal(service_.baseUrl());
    useStandIns(terminal);
    terminal.start();
    Layout_Sucursales* list = openWith(terminal, {"Alfa**2**A1", ""});
    QVERIFY(list);
    QTRY_COMPARE(cards(list).size(), 2);
    const QStringList before = terminal.navigator()->names();
    const vt::testing::UnwritableStore unwritable;
    QVERIFY(unwritable.isInPlace());

    QTest::mouseClick(cards(list).at(1), Qt::LeftButton);
    QTRY_VERIFY(terminal.topMessage().startsWith("No se pudo guardar la configuración: "));
    QVERIFY(terminal.clickDialogButton("Aceptar"));
    QTRY_COMPARE(terminal.navigator()->names(), before);
    QCOMPARE(terminal.top<Layout_Sucursales>(), list);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSucursales)
#include "tst_sucursales.moc"
