// The profile: the request, the eleven values shown once the reply is in (never the initial
// ones), the twelve-column page with photo, name, id and the eight detail lines, long texts,
// failures, a reply that never comes and one that comes too late.
#include "infotest.h"

#include "common/routes.h"
#include "info/perfil.h"
#include "settings/diseno.h"
#include "support/pictures.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace infotest;
using vt::Perfil;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

namespace {

// Expected wording of the failure label. failures() compares it with the same text in all its
// rows, whether the connection was cut or the reply was malformed.
const QString kConnectionError = "Http Connection Error";

// Builds the reply body from valid default values, with changes laid over them by key, so a test
// names just the fields it cares about. The picture address is a parameter because it depends on
// the running server.
QJsonObject profile(const QString& imagen, const QVariantMap& changes = {})
{
    const QVariantMap values = {{"imagen", imagen},
                                {"nombre", "Ana Pérez & Cía"},
                                {"idvelmora", "VT-0042"},
                                {"puesto", "Cajera"},
                                {"correo", "ana@example.com"},
                                {"telmovil", "55 1234 5678"},
                                {"telfijo", "55 8765 4321"},
                                {"pais", "México"},
                                {"estado", "Jalisco"},
                                {"ciudad", "Guadalajara"},
                                {"direccion", "Av. Juárez 100"}};
    return QJsonObject::fromVariantMap(changed(values, changes));
}

Behaviour closes()
{
    Behaviour behaviour;
    behaviour.closeWithoutAnswer = true;
    return behaviour;
}

// Every text the page shows.
QStringList shownTexts(QWidget* page)
{
    QStringList texts;
    // findChildren descends through nested widgets. isVisibleTo(page) asks whether a label would
    // show if the page did, so labels scrolled out of view still count while explicitly hidden
    // ones do not.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page))
            texts << label->text();
    return texts;
}

} // namespace

// Qt Test runs initTestCase() once, and init() before each test function and each data row. The
// scripted server is shared by them all, so an answer set by one test stays until it is replaced;
// init() restores the profile reply for this reason.
class TestPerfil : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loaded();
    void page();
    void photoThatFails();
    void longTextsWrapAndThePageScrolls();
    void failures_data();
    void failures();
    void neverAnswered();
    void lateReplyDropped();
    void design();
    void route();

private:
    QString photoUrl() const { return server_.baseUrl().toString() + "/fotos/ana.png"; }
    // Places the screen over another page, which gives it something to go back to: failures()
    // relies on a depth of 2 and on the page named "below".
    Perfil* open(TestTerminal& terminal)
    {
        return openOver(terminal, new Perfil(terminal.context()));
    }
    ScriptedServer server_;
};

void TestPerfil::initTestCase()
{
    vt::testing::captureConsole();
    // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // without a listening server.
    QVERIFY(server_.listen());
    // A portrait photo, 300 x 400.
    server_.on(
        "/fotos/ana.png",
        Behaviour::reply(vt::testing::pngBytes({300, 400}, QColor(200, 30, 30)), "image/png"));
}

void TestPerfil::init()
{
    // Stored settings, recorded requests and console lines would otherwise carry over. loaded()
    // counts requests from zero, and failures() must not find a console line left by an earlier
    // row.
    vt::testing::clearStoredSettings();
    server_.clearRequests();
    vt::testing::consoleLines().clear();
    // Stored after the clearing, or it would be wiped again. loaded() expects this account as the
    // form field of the request.
    vt::testing::storeSettings({{"usuario", "acct-5"}});
    // Default reply for tests that do not script their own. A test that needs another one calls
    // on() again before it opens the screen.
    server_.on("datos_perfil.php",
               Behaviour::reply(json(profile(photoUrl())), "application/json; charset=utf-8"));
}

void TestPerfil::loaded()
{
    // Extra keys in the reply are ignored.
    server_.on("datos_perfil.php",
               Behaviour::reply(json(profile(photoUrl(), {{"id", 5}, {"extra", "no"}}))));
    TestTerminal terminal(server_.baseUrl());
    Perfil* screen = open(terminal);
    // Before the reply: only the busy indicator.
    QVERIFY(isLoading(screen));
    // The page does not exist yet, rather than being hidden, so the helper returns null; the
    // initial values therefore have no place to appear.
    QVERIFY(!profilePage(screen));
    QVERIFY(busyIndicator(screen)->isVisible());

    // QTRY_VERIFY runs the event loop while it polls, which lets the reply arrive. The plain
    // checks after it expect the screen to have switched over completely by then.
    QTRY_VERIFY(!isLoading(screen));
    QVERIFY(!failureLabel(screen));
    QVERIFY(!busyIndicator(screen)->isVisible());
    QVERIFY(profilePage(screen)->isVisible());
    const auto sent = server_.requestsFor("datos_perfil.php");
    QCOMPARE(sent.size(), 1);
    // Compares the whole list, so an additional form field would fail as surely as a wrong
    // account.
    QCOMPARE(sent.first().form, (QList<QPair<QString, QString>>{{"usuario", "acct-5"}}));

    QCOMPARE(nameLabel(screen)->text(), QString("Ana Pérez & Cía"));
    // With QLabel's default automatic format, a value that looks like markup would be rendered as
    // rich text. Plain text shows server data literally.
    QCOMPARE(nameLabel(screen)->textFormat(), Qt::PlainText);
    QCOMPARE(idCaption(screen)->text(), QString("ID Velmora:"));
    QCOMPARE(idLabel(screen)->text(), QString("VT-0042"));
    // Listed in the order of Perfil::Line, since the loop uses one index for both. A reordered
    // enum needs the same change here and in the icon list of page().
    const QStringList lines = {"Cajera", "ana@example.com", "55 1234 5678", "55 8765 4321",
                               "México", "Jalisco",         "Guadalajara",  "Av. Juárez 100"};
    for (int i = 0; i < Perfil::LineCount; ++i) {
        QCOMPARE(lineText(screen, Perfil::Line(i))->text(), lines.at(i));
        QCOMPARE(lineText(screen, Perfil::Line(i))->textFormat(), Qt::PlainText);
    }
    // QStringList::contains compares whole entries, so this looks for a label reading exactly
    // "--", not for a text that has dashes in it.
    QVERIFY(!shownTexts(profilePage(screen)).contains("--"));
    // The photo is fetched by a request of its own after the profile reply, so it needs a separate
    // wait.
    QTRY_VERIFY(profilePhoto(screen)->hasImage());
}

void TestPerfil::page()
{
    TestTerminal terminal(server_.baseUrl());
    Perfil* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    QTRY_VERIFY(profilePhoto(screen)->hasImage());
    // Positions below are mapped to this content widget, not to the viewport, which keeps them
    // independent of scrolling.
    QWidget* content = profilePage(screen)->widget();
    // The photo: columns 5 to 8, inside them the middle ten twelfths, as high as 4/3 of its
    // width. Waited for: the layout settles after the image has arrived (and the page's scroll
    // bar has come or gone).
    const auto photoRect = [&] {
        return QRect(profilePhoto(screen)->mapTo(content, QPoint()), profilePhoto(screen)->size());
    };
    const auto photoPlaced = [&] {
        // With a content width of 1200 a column is 100: the photo starts at 400 + 33.3 = 433.3, is
        // 333.3 wide and about 444 high. The tolerance of 2 pixels absorbs rounding to whole
        // pixels.
        const double column = content->width() / 12.0;
        const QRect photo = photoRect();
        return content->width() == profilePage(screen)->viewport()->width() &&
               qAbs(photo.left() - (4 * column + 4 * column / 12)) <= 2 &&
               qAbs(photo.width() - 4 * column * 10 / 12) <= 2 &&
               qAbs(photo.height() - photo.width() * 4 / 3) <= 2;
    };
    QTRY_VERIFY2(photoPlaced(), qPrintable(QStringLiteral("photo at %1,%2 %3 x %4 in %5")
                                               .arg(photoRect().left())
                                               .arg(photoRect().top())
                                               .arg(photoRect().width())
                                               .arg(photoRect().height())
                                               .arg(content->width())));
    // Read only once the photo is in place; an earlier value could predate a change of the scroll
    // bar and spoil the edge checks below.
    const int width = content->width();

    QLabel* title = titleBar(screen);
    QCOMPARE(title->text(), QString("Perfil"));
    QCOMPARE(title->font().pixelSize(), 18);
    QCOMPARE(title->font().family(), QString("rregular"));
    QCOMPARE(title->width(), width);
    QCOMPARE(title->mapTo(content, QPoint()).y(), 0);
    // The colour is 0xAARRGGBB, here an opaque grey, and is read from the rendered title rather
    // than from its style sheet.
    QCOMPARE(pixelAt(title, QPoint(3, 3)), QColor::fromRgba(0xFFE6E6E6));
    QVERIFY(title->styleSheet().contains("rgba(2,51,94,255)"));

    // The photo 30 below the title.
    const QRect photo = photoRect();
    QCOMPARE(photo.top(), title->height() + 30);
    QCOMPARE(pixelAt(profilePhoto(screen), profilePhoto(screen)->rect().center()),
             QColor(200, 30, 30));

    // The name: centred, size 20, 30 below the photo, 20 from each side.
    QLabel* name = nameLabel(screen);
    QCOMPARE(name->font().pixelSize(), 20);
    QCOMPARE(name->font().family(), QString("rregular"));
    QVERIFY(name->alignment() & Qt::AlignHCenter);
    // The label's box includes its top margin, so the margin is added to reach the text.
    // QRect::bottom() is the last row inside, hence the + 1: a photo at 80 that is 444 high ends
    // at row 523, and the name starts at 554.
    QCOMPARE(name->mapTo(content, QPoint()).y() + name->contentsMargins().top(),
             photo.bottom() + 1 + 30);
    QCOMPARE(name->contentsMargins().left(), 20);
    QCOMPARE(name->contentsMargins().right(), 20);

    // The id: caption over value, centred; the value bold and dark blue.
    QCOMPARE(idCaption(screen)->font().pixelSize(), 16);
    QVERIFY(!idCaption(screen)->font().bold());
    QCOMPARE(idLabel(screen)->font().pixelSize(), 16);
    QVERIFY(idLabel(screen)->font().bold());
    QCOMPARE(idLabel(screen)->font().family(), QString("rregular"));
    QCOMPARE(idLabel(screen)->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF033F75));
    QVERIFY(idLabel(screen)->y() > idCaption(screen)->y());
    QVERIFY(idCaption(screen)->mapTo(content, QPoint()).y() > name->mapTo(content, QPoint()).y());

    // The eight lines: icon, text, rule; 40 from each side.
    const QStringList icons = {"person", "email",    "smartphone",    "phone",
                               "public", "business", "location_city", "place"};
    // Lower edge of what precedes the next line. It starts at the id value and moves to each rule
    // in turn, so the loop proves that the lines follow one another without overlapping.
    int previousBottom = idLabel(screen)->mapTo(content, QPoint(0, idLabel(screen)->height())).y();
    for (int i = 0; i < Perfil::LineCount; ++i) {
        const auto line = Perfil::Line(i);
        QLabel* icon = lineIcon(screen, line);
        QLabel* text = lineText(screen, line);
        QWidget* rule = lineRule(screen, line);
        // The label's text is the name of the icon, which the icon font checked next turns into a
        // glyph.
        QCOMPARE(icon->text(), icons.at(i));
        QCOMPARE(icon->font().family(), vt::style::icons(24).family());
        QVERIFY(icon->styleSheet().contains("rgba(3,63,117,255)"));
        QCOMPARE(text->font().pixelSize(), 16);
        QCOMPARE(text->font().family(), QString("rregular"));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF333333));
        QVERIFY(icon->x() < text->x());
        QCOMPARE(rule->height(), 1);
        QCOMPARE(pixelAt(rule, QPoint(rule->width() / 2, 0)), QColor::fromRgba(0xFFB3B3B3));
        const QRect ruleBox(rule->mapTo(content, QPoint()), rule->size());
        QCOMPARE(ruleBox.left(), 40);
        // QRect::right() is the last column inside, hence the - 1. At a width of 1200 the rule
        // covers columns 40 to 1159, which is 1120 pixels.
        QCOMPARE(ruleBox.right(), width - 40 - 1);
        const int top = icon->mapTo(content, QPoint()).y();
        QVERIFY(top > previousBottom);
        QVERIFY(ruleBox.top() > text->mapTo(content, QPoint()).y());
        previousBottom = ruleBox.bottom();
        // The gap of 30 separates the id from the block of lines, so it is required of the first
        // line alone.
        if (i == 0)
            QVERIFY(top >=
                    idLabel(screen)->mapTo(content, QPoint(0, idLabel(screen)->height())).y() + 30);
    }
}

void TestPerfil::photoThatFails()
{
    server_.on("datos_perfil.php",
               Behaviour::reply(json(profile(server_.baseUrl().toString() + "/no-such.png"))));
    TestTerminal terminal(server_.baseUrl());
    // Emptied before the screen opens, so that a stored picture cannot stand in for the request
    // awaited below.
    terminal.context().images->clearCache();
    Perfil* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    QTRY_VERIFY(!server_.requestsFor("no-such.png").isEmpty());
    // Two answers: the profile and the picture. The count describes the server's side, so pending
    // events are processed before the photo is examined.
    QTRY_COMPARE(server_.answeredCount(), 2);
    QCoreApplication::processEvents();
    QVERIFY(!profilePhoto(screen)->hasImage());
    // Without an image the photo claims no height, so the layout keeps no blank area for it. A
    // loaded photo would take about 133 for a width of 100.
    QCOMPARE(profilePhoto(screen)->heightForWidth(100), 0);
    QCOMPARE(nameLabel(screen)->text(), QString("Ana Pérez & Cía"));
    QCOMPARE(lineText(screen, Perfil::Direccion)->text(), QString("Av. Juárez 100"));
}

void TestPerfil::longTextsWrapAndThePageScrolls()
{
    // 228 characters with a run of 200 that offers no space to break at, whereas the address below
    // has ordinary word gaps. Together they cover both kinds of wrapping.
    const QString email = QString("nombre.apellido.") + QString(200, 'x') + "@example.com";
    const QString address = QString("Avenida de los Insurgentes Sur número 1234, ").repeated(4);
    server_.on(
        "datos_perfil.php",
        Behaviour::reply(json(profile(photoUrl(), {{"correo", email}, {"direccion", address}}))));
    TestTerminal terminal(server_.baseUrl());
    Perfil* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    QTRY_VERIFY(profilePhoto(screen)->hasImage());
    QWidget* content = profilePage(screen)->widget();
    QTRY_VERIFY(profilePage(screen)->verticalScrollBar()->maximum() > 0);
    for (auto line : {Perfil::Correo, Perfil::Direccion}) {
        QLabel* text = lineText(screen, line);
        QCOMPARE(text->text(), line == Perfil::Correo ? email : address);
        // Wrapped within its line: taller than one line, not wider than the page.
        QVERIFY(text->height() > 2 * text->fontMetrics().height());
        QVERIFY(text->mapTo(content, QPoint(text->width(), 0)).x() <= content->width() - 40);
        // A size hint wider than the page could make the layout stretch the content sideways, even
        // if the label is currently narrow enough.
        QVERIFY(text->sizeHint().width() <= content->width());
    }
    // The page scrolls to its end.
    QScrollBar* bar = profilePage(screen)->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget* lastRule = lineRule(screen, Perfil::Direccion);
    // Measured against the viewport this time: a value between 0 and the viewport's height means
    // that the last rule is in view once scrolled to the end.
    const int bottom = lastRule->mapTo(profilePage(screen)->viewport(), QPoint(0, 0)).y();
    QVERIFY(bottom < profilePage(screen)->viewport()->height());
    QVERIFY(bottom > 0);
}

void TestPerfil::failures_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::newRow("connection closed") << closes();
    QTest::newRow("not JSON") << Behaviour::reply("<b>Fatal error</b>");
    // Valid JSON that even holds a complete profile, but the top level is an array instead of an
    // object.
    QTest::newRow("an array") << Behaviour::reply("[" + json(profile("x")) + "]");
    // The invalid QVariant stands for a key that is left out. The null row below differs: its
    // QVariant is valid and holds nullptr, so the key stays in the reply with a JSON null.
    QTest::newRow("a missing key")
        << Behaviour::reply(json(profile("x", {{"ciudad", QVariant()}})));
    // The number is not converted to the text "42"; a value of the wrong type fails the whole
    // profile.
    QTest::newRow("a number where a text belongs")
        << Behaviour::reply(json(profile("x", {{"idvelmora", 42}})));
    QTest::newRow("a null value") << Behaviour::reply(
        json(profile("x", {{"pais", QVariant::fromValue(nullptr)}})));
}

void TestPerfil::failures()
{
    QFETCH(Behaviour, behaviour);
    server_.on("datos_perfil.php", behaviour);
    TestTerminal terminal(server_.baseUrl());
    Perfil* screen = open(terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!isLoading(screen), 10000);
    QVERIFY(!busyIndicator(screen)->isVisible());
    // One bad field is enough to keep the page from being built at all, so no partly filled
    // profile appears.
    QVERIFY(!profilePage(screen));
    QVERIFY(failureLabel(screen)->isVisible());
    QCOMPARE(failureLabel(screen)->text(), kConnectionError);
    QVERIFY(vt::testing::consoleContains("datos_perfil.php:"));
    // Nothing else is shown; back leaves.
    QCOMPARE(terminal.navigator()->depth(), 2);
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
}

void TestPerfil::neverAnswered()
{
    // The shared helper creates the terminal itself and is given only the way to open this screen,
    // hence the lambda.
    waitsWithoutTimeLimit<Perfil>(server_, "datos_perfil.php",
                                  [this](TestTerminal& terminal) { return open(terminal); });
}

void TestPerfil::lateReplyDropped()
{
    dropsLateReply<Perfil>(server_, "datos_perfil.php",
                           [this](TestTerminal& terminal) { return open(terminal); });
}

void TestPerfil::design()
{
    // Stored before the terminal is made, so the screen finds them when it opens. One colour has a
    // leading # and the other has none; both forms must be accepted.
    vt::testing::storeSettings({{"cfondo", "#5b2c6f"},
                                {"ciconos", "ffcc00"},
                                {"imglogo", server_.baseUrl().toString() + "/fotos/ana.png"}});
    TestTerminal terminal(server_.baseUrl());
    Perfil* screen = open(terminal);
    // Checked straight after opening, before any waiting: the bar starts with the default colour
    // and the packaged logo, and takes on the stored design later.
    QCOMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(appBar(screen)->logo()->source(), vt::Diseno::packagedLogo);
    // Waiting for the background is enough; the icon colour and logo are then compared at once, so
    // they must change in the same step.
    QTRY_COMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF5B2C6F));
    QCOMPARE(appBar(screen)->iconColour(), QColor::fromRgba(0xFFFFCC00));
    QCOMPARE(appBar(screen)->logo()->source(), server_.baseUrl().toString() + "/fotos/ana.png");
    QVERIFY(appBar(screen)->leadingButton()->isVisible());

    // Opened as the only route: no back control.
    auto* alone = new Perfil(terminal.context());
    terminal.navigator()->replaceAll(alone);
    QVERIFY(!appBar(alone)->leadingButton()->isVisible());
}

void TestPerfil::route()
{
    TestTerminal terminal(server_.baseUrl());
    terminal.window()->prepare();
    terminal.navigator()->replaceAllNamed(vt::routes::beneficios);
    // The cast gives null if the route name leads to another kind of screen, and the QVERIFY ends
    // the test before the pointer is used.
    auto* screen = qobject_cast<Perfil*>(terminal.navigator()->pushNamed(vt::routes::perfil));
    QVERIFY(screen);
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "/perfil"}));
    QTRY_VERIFY(!isLoading(screen));
    QCOMPARE(nameLabel(screen)->text(), QString("Ana Pérez & Cía"));
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.navigator()->names(), QStringList{"/beneficios"});
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it for the meta-object code to be compiled.
QTEST_MAIN(TestPerfil)
#include "tst_perfil.moc"
