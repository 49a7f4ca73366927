// The navigation stack: named and unnamed moves, how routes are drawn and which one takes input,
// and what becomes of a removed route's screen and of the work it started.
#include "app/mainwindow.h"
#include "service/request.h"
#include "support/harness.h"
#include "support/pictures.h"
#include "support/scriptedserver.h"
#include "ui/images.h"
#include "ui/navigator.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using vt::BackHandler;
using vt::MainWindow;
using vt::Navigator;
using vt::RouteKind;
using vt::testing::flushDeletes;

namespace {

// A screen filled with one colour; it can refuse a back navigation.
class Screen : public QWidget, public BackHandler {
public:
    // The hint matters for dialogs, which are drawn centred at a size of their own; a drawer is
    // expected to be 304 wide although the default hint is 200.
    explicit Screen(QColor colour = Qt::white, QSize hint = {200, 120})
        : hint_(hint)
    {
        // A child widget does not paint its palette background by default, so without this the
        // colour would never reach the grabbed images.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
    }
    // Read afresh at each back attempt, so a test can flip it on a screen that is already on the
    // stack.
    bool refuse = false;
    bool refuseBack() override { return refuse; }
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

// A screen with a text field and a button, to watch focus and input.
struct FormScreen : Screen {
    // The field is created before the button, which also makes it the first of the two in Tab
    // order.
    FormScreen()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Botón"), this);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addStretch(1);
    }
    QLineEdit* field;
    QPushButton* button;
};

// Types through the window, as a keyboard would: the key goes to the focus widget.
void typeText(QWindow* window, const QString& text)
{
    // toLatin1() turns a character outside Latin-1 into 0, so pass only text that fits in it; the
    // tests use ASCII letters.
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The click goes to the native window, not to a chosen widget, so Qt picks whatever lies topmost
// at that point. That is what lets a test see a barrier swallow a click. The window must have been
// shown, since windowHandle() is null before the native window exists.
void clickAt(QWidget* window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

QColor pixelAt(QWidget* window, QPoint pos)
{
    // grab() renders the widget with its children, whatever else is on the screen. The position is
    // in image pixels, equal to widget coordinates at a device pixel ratio of 1.
    return window->grab().toImage().pixelColor(pos);
}

// Compares each channel by itself and ignores alpha. With tolerance 4 a red of 92 accepts 88 to
// 96.
bool similar(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

int darkest(const QImage& image, const QRect& area)
{
    // 255 is the highest lightness, so an empty area yields 255 and fails a check for dark ink
    // instead of passing it.
    int result = 255;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            result = std::min(result, image.pixelColor(x, y).lightness());
    }
    return result;
}

QByteArray pngBytes()
{
    return vt::testing::pngBytes(QSize(8, 4), Qt::red);
}

} // namespace

// QtTest runs init() and cleanup() around every test function and again for every data row, so
// each row starts with a new window and an empty history of moves.
class TestNavigator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void namedMoves_data();
    void namedMoves();
    void pagesAreOpaque();
    void dialogDrawsOverBarrierThatDoesNotClose();
    void drawerSlidesInAndScrimCloses_data();
    void drawerSlidesInAndScrimCloses();
    void pageAboveDialogThenDialogAgain();
    void backRefusedByScreen();
    void onlyTopRouteTakesInput();
    void pushTakesFocusFromTextField_data();
    void pushTakesFocusFromTextField();
    void removedScreenIsSparedLateWork_data();
    void removedScreenIsSparedLateWork();

private:
    std::unique_ptr<MainWindow> window_;
    // Valid only between init() and cleanup(), as the window owns what this returns.
    Navigator* nav() const { return window_->navigator(); }
};

void TestNavigator::init()
{
    window_ = std::make_unique<MainWindow>();
    window_->show();
    // Clicks and keys need a native window that is on screen. A failure here makes QtTest skip the
    // test function itself.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestNavigator::cleanup()
{
    // The window goes first, so that deferred deletions left behind by its destruction run here
    // and not in the middle of the next test.
    window_.reset();
    flushDeletes();
}

// Moves are "push NAME", "replace NAME" or "back"; "/none" has no screen.
void TestNavigator::namedMoves_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QStringList>("stack");
    QTest::addColumn<int>("built");
    QTest::addColumn<QStringList>("requested");

    // "/a" is named twice and built twice: three screens from two names.
    QTest::newRow("push") << QStringList{"replace /a", "push /b", "push /a"}
                          << QStringList{"/a", "/b", "/a"} << 3 << QStringList{"/a", "/b", "/a"};
    // "/b" is already on the stack when it replaces everything, yet a fourth screen is built for
    // it.
    QTest::newRow("replace-all") << QStringList{"replace /a", "push /b", "push /c", "replace /b"}
                                 << QStringList{"/b"} << 4 << QStringList{"/a", "/b", "/c", "/b"};
    // A back builds nothing and announces no name: after two of them the counts still stand at
    // three.
    QTest::newRow("back") << QStringList{"replace /a", "push /b", "push /c", "back", "back"}
                          << QStringList{"/a"} << 3 << QStringList{"/a", "/b", "/c"};
    QTest::newRow("back on the last route")
        << QStringList{"replace /a", "back", "back"} << QStringList{"/a"} << 1 << QStringList{"/a"};
    // The name is announced although no screen comes of it, so two requests go with one built
    // screen.
    QTest::newRow("push without screen") << QStringList{"replace /a", "push /none"}
                                         << QStringList{"/a"} << 1 << QStringList{"/a", "/none"};
    QTest::newRow("replace without screen")
        << QStringList{"replace /a", "push /b", "replace /none"} << QStringList{"/a", "/b"} << 2
        << QStringList{"/a", "/b", "/none"};
}

void TestNavigator::namedMoves()
{
    QFETCH(QStringList, moves);
    QFETCH(QStringList, stack);
    QFETCH(int, built);
    QFETCH(QStringList, requested);

    // QPointer turns null when its widget is destroyed, so this list both counts the factory's
    // calls and tells later which screens still live.
    QList<QPointer<QWidget>> made;
    auto factory = [&made] {
        auto* screen = new Screen;
        made << screen;
        return screen;
    };
    const QStringList withScreen{"/a", "/b", "/c"};
    nav()->setRouteTable({{"/a", factory}, {"/b", factory}, {"/c", factory}});
    QSignalSpy requests(nav(), &Navigator::routeRequested);

    for (const QString& move : moves) {
        // "replace /a" splits into "replace" and "/a". "back" has no space, so its name comes out
        // empty.
        const QString verb = move.section(u' ', 0, 0);
        const QString name = move.section(u' ', 1);
        const QList<QWidget*> before = nav()->screens();
        // A new spy for each move counts that move's changes alone, while the requests spy above
        // gathers names over the whole row.
        QSignalSpy changed(nav(), &Navigator::changed);
        QWidget* opened = nullptr;
        if (verb == u"push")
            opened = nav()->pushNamed(name);
        else if (verb == u"replace")
            opened = nav()->replaceAllNamed(name);
        else
            nav()->back();
        // The empty name of a back is not in the list either, so the verb has to be checked too.
        if (!withScreen.contains(name) && verb != u"back") {
            // A name without a screen is announced and changes nothing.
            QCOMPARE(opened, nullptr);
            QCOMPARE(nav()->screens(), before);
            QCOMPARE(changed.count(), 0);
            QCOMPARE(requests.last().at(0).toString(), name);
        } else if (opened) {
            // A back leaves opened null and skips this branch; its effect is checked by the stack
            // comparison after the loop.
            QCOMPARE(nav()->top(), opened);
            QVERIFY(!before.contains(opened)); // a new instance every time
        }
    }

    QCOMPARE(nav()->names(), stack);
    QCOMPARE(made.size(), built);
    QStringList announced;
    for (const QList<QVariant>& args : std::as_const(requests))
        announced << args.at(0).toString();
    QCOMPARE(announced, requested);

    // Screens of removed routes are gone once deletions ran; the others live on.
    flushDeletes();
    // A destroyed screen gives true on both sides, a live one on the stack false on both. A screen
    // that leaked, or one deleted while still on the stack, makes them differ.
    for (const QPointer<QWidget>& screen : std::as_const(made))
        QCOMPARE(screen.isNull(), !nav()->screens().contains(screen.data()));
    QCOMPARE(nav()->depth(), stack.size());
}

void TestNavigator::pagesAreOpaque()
{
    auto* lower = new Screen(Qt::red);
    auto* upper = new Screen(Qt::blue);
    nav()->replaceAll(lower, "/lower");
    nav()->push(upper);
    // The covered page is really hidden, not just painted over.
    QVERIFY(!lower->isVisible());
    QVERIFY(upper->isVisible());
    QCOMPARE(upper->geometry(), nav()->rect());
    // The navigator fills the window, so positions in one can be used in the other.
    QCOMPARE(nav()->rect(), window_->rect());
    QCOMPARE(pixelAt(window_.get(), {5, 5}), QColor(Qt::blue));
    QVERIFY(nav()->back());
    QVERIFY(lower->isVisible());
    QCOMPARE(pixelAt(window_.get(), {5, 5}), QColor(Qt::red));
}

void TestNavigator::dialogDrawsOverBarrierThatDoesNotClose()
{
    auto* page = new Screen(QColor(200, 100, 50));
    auto* label = new QLabel(QStringLiteral("MMMM"), page);
    // Large, heavy glyphs have solid strokes, so the darkest pixel found later is the true text
    // colour and not a blended edge.
    label->setFont(QFont(label->font().family(), 30, QFont::Black));
    // The label is in no layout, so it must be given its size by hand before that size is used to
    // search for ink.
    label->adjustSize();
    auto* dialog = new Screen(Qt::green, {300, 160});
    nav()->replaceAll(page);
    nav()->push(dialog, RouteKind::Dialog);
    QCOMPARE(nav()->topKind(), RouteKind::Dialog);
    QVERIFY(page->isVisible());
    QVERIFY(dialog->isVisible());

    // The page shows through a dim barrier; the dialog sits in the middle, undimmed.
    const QImage shot = window_->grab().toImage();
    const QColor barrier = shot.pixelColor(5, 5);
    // The barrier lets 46 % of the page through: 200, 100 and 50 become 92, 46 and 23.
    QVERIFY2(similar(barrier, QColor(92, 46, 23), 4), qPrintable(barrier.name()));
    QCOMPARE(shot.pixelColor(window_->rect().center()), QColor(Qt::green));
    QCOMPARE(dialog->geometry().center(), nav()->rect().center());

    // The page below keeps its own look (no greyed-out text), only dimmed.
    const int ink = darkest(shot, QRect(label->mapTo(window_.get(), QPoint()), label->size()));
    // The dimmed background has a lightness of about 57, so only the text itself can bring the
    // result below 30.
    QVERIFY2(ink < 30, qPrintable(QString::number(ink)));

    // Two opposite corners, both well outside the centred 300 x 160 dialog.
    clickAt(window_.get(), {5, 5});
    clickAt(window_.get(), {window_->width() - 5, window_->height() - 5});
    QCOMPARE(nav()->depth(), 2);
    QCOMPARE(nav()->top(), dialog);
}

void TestNavigator::drawerSlidesInAndScrimCloses_data()
{
    QTest::addColumn<RouteKind>("kind");
    QTest::addColumn<int>("hiddenX");
    QTest::addColumn<int>("shownX");
    QTest::addColumn<QPoint>("onScrim");
    QTest::newRow("start") << RouteKind::StartDrawer << -304 << 0 << QPoint(900, 400);
    // The end drawer starts at the right edge, x 950, and stops at 950 - 304 = 646, so x 50 is on
    // its scrim. For the start drawer, which covers 0 to 303, x 900 is.
    QTest::newRow("end") << RouteKind::EndDrawer << 950 << 950 - 304 << QPoint(50, 400);
}

void TestNavigator::drawerSlidesInAndScrimCloses()
{
    QFETCH(RouteKind, kind);
    QFETCH(int, hiddenX);
    QFETCH(int, shownX);
    QFETCH(QPoint, onScrim);

    nav()->replaceAll(new Screen(Qt::white));
    QPointer<QWidget> drawer = new Screen(Qt::yellow);
    nav()->push(drawer, kind);
    // Must be read before the event loop runs again, or the slide may already have moved the
    // drawer.
    QCOMPARE(drawer->x(), hiddenX);    // starts outside the window...
    // QTRY_COMPARE keeps the event loop running while it waits, which is what lets the animation
    // advance. The clicks below rely on the final position.
    QTRY_COMPARE(drawer->x(), shownX); // ...and slides in
    QCOMPARE(drawer->height(), window_->height());
    QCOMPARE(drawer->width(), 304);

    // A click inside the drawer keeps it; one on the scrim is a back.
    clickAt(window_.get(), drawer->geometry().center());
    QCOMPARE(nav()->depth(), 2);
    clickAt(window_.get(), onScrim);
    QCOMPARE(nav()->depth(), 1);
    flushDeletes();
    QVERIFY(drawer.isNull());
}

void TestNavigator::pageAboveDialogThenDialogAgain()
{
    auto* page = new Screen(Qt::red);
    auto* dialog = new Screen(Qt::green, {300, 160});
    auto* above = new Screen(Qt::blue);
    nav()->replaceAll(page);
    nav()->push(dialog, RouteKind::Dialog);
    nav()->push(above);
    QCOMPARE(nav()->top(), above);
    // A page hides everything beneath it, including the page that showed through the dialog's
    // barrier; going back must bring both into view again.
    QVERIFY(!dialog->isVisible());
    QVERIFY(!page->isVisible());
    QCOMPARE(pixelAt(window_.get(), window_->rect().center()), QColor(Qt::blue));

    QVERIFY(nav()->back());
    QCOMPARE(nav()->top(), dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(page->isVisible());
    QCOMPARE(pixelAt(window_.get(), window_->rect().center()), QColor(Qt::green));
}

void TestNavigator::backRefusedByScreen()
{
    nav()->replaceAll(new Screen);
    auto* top = new Screen;
    top->refuse = true;
    nav()->push(top);
    QVERIFY(!nav()->back());
    QCOMPARE(nav()->depth(), 2);
    top->refuse = false;
    QVERIFY(nav()->back());
    QCOMPARE(nav()->depth(), 1);
}

void TestNavigator::onlyTopRouteTakesInput()
{
    // A widget only has the keyboard focus while its window is active, so focus checks would fail
    // without this.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* form = new FormScreen;
    nav()->replaceAll(form);
    QSignalSpy clicks(form->button, &QPushButton::clicked);
    const QPoint onButton = form->button->mapTo(window_.get(), form->button->rect().center());
    clickAt(window_.get(), onButton);
    // Proves that the point really hits the button; otherwise the unchanged count in the loop
    // would show nothing.
    QCOMPARE(clicks.count(), 1);

    for (RouteKind kind : {RouteKind::Dialog, RouteKind::StartDrawer}) {
        auto* top = new FormScreen;
        nav()->push(top, kind);
        // The mouse does not get through (on a drawer's scrim a click is a back instead), Tab
        // goes round the top route only, and a lower field that asks for the focus does not
        // keep it.
        if (kind == RouteKind::Dialog) {
            clickAt(window_.get(), onButton);
            QCOMPARE(clicks.count(), 1);
        }
        top->field->setFocus();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(window_->windowHandle(), Qt::Key_Tab);
            // Also fails when no widget has the focus, since isAncestorOf() is false for null.
            QVERIFY(top->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(window_->windowHandle(), Qt::Key_Backtab);
            QVERIFY(top->isAncestorOf(QApplication::focusWidget()));
        }
        form->field->setFocus();
        QVERIFY(!form->field->hasFocus());
        typeText(window_->windowHandle(), QStringLiteral("abc"));
        QCOMPARE(form->field->text(), QString());
        // Space presses a focused button, so an unchanged count shows that the lower button did
        // not have the focus.
        QTest::keyClick(window_->windowHandle(), Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
        nav()->remove(top);
        form->field->setFocus();
        QVERIFY(form->field->hasFocus());
        // Drops the focus so that the next kind of route starts from the same state.
        form->field->clearFocus();
    }
}

void TestNavigator::pushTakesFocusFromTextField_data()
{
    QTest::addColumn<RouteKind>("kind");
    QTest::newRow("page") << RouteKind::Page;
    QTest::newRow("dialog") << RouteKind::Dialog;
    QTest::newRow("drawer") << RouteKind::EndDrawer;
}

void TestNavigator::pushTakesFocusFromTextField()
{
    QFETCH(RouteKind, kind);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* form = new FormScreen;
    nav()->replaceAll(form);
    form->field->setFocus();
    QVERIFY(form->field->hasFocus());

    // This screen has no child that could take the focus, so the field must lose it through the
    // push alone.
    nav()->push(new Screen(Qt::green), kind);
    QVERIFY(!form->field->hasFocus());
    typeText(window_->windowHandle(), QStringLiteral("abc"));
    // Tab could carry the focus back into the form below; the "x" typed next would then land in
    // the field.
    QTest::keyClick(window_->windowHandle(), Qt::Key_Tab);
    typeText(window_->windowHandle(), QStringLiteral("x"));
    QCOMPARE(form->field->text(), QString());
}

void TestNavigator::removedScreenIsSparedLateWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("timer") << "timer";
    QTest::newRow("image") << "image";
    QTest::newRow("service") << "service";
}

void TestNavigator::removedScreenIsSparedLateWork()
{
    QFETCH(QString, work);
    vt::testing::ScriptedServer server;
    QVERIFY(server.listen());
    vt::testing::Behaviour slow = vt::testing::Behaviour::reply(pngBytes(), "image/png");
    // The delay leaves time to go back and delete the screen before the answer arrives, which is
    // the order under test.
    slow.delayMs = 50;
    server.on("late.png", slow);
    server.on("late.php", slow);
    vt::ImageLoader loader;
    vt::ServiceClient service(server.baseUrl(), 5000ms);

    // The last route is never closed by a back, so a second screen below is needed for the tested
    // one to go.
    nav()->replaceAll(new Screen);
    QPointer<QWidget> screen = new Screen;
    nav()->push(screen);
    // Shared with the callbacks, so the count outlives the screen whichever of them is dropped or
    // kept.
    auto ran = std::make_shared<int>(0);
    QWidget* raw = screen.data();
    auto touch = [ran, raw] {
        ++*ran;
        raw->setWindowTitle(QStringLiteral("touched")); // a use after free if it ever ran
    };

    QNetworkAccessManager* network = nullptr;
    if (work == u"timer") {
        // The screen is the timer's context object: Qt drops the call once that object is
        // destroyed.
        QTimer::singleShot(20, raw, touch);
    } else if (work == u"image") {
        loader.load(server.baseUrl().toString() + "/late.png", raw,
                    [touch](const QPixmap&) { touch(); });
        network = loader.findChild<QNetworkAccessManager*>();
    } else {
        network = service.network();
        service.request("late.php", {}, raw, [touch](const vt::ServiceReply&) { touch(); });
    }

    QVERIFY(nav()->back());
    flushDeletes();
    QVERIFY(screen.isNull());

    if (work != u"timer") {
        QVERIFY(network); // the request's own network: its end is what the test waits for
        // Has to be in place before the request ends, or wait() would miss the signal; the
        // server's delay leaves room for it.
        QSignalSpy finished(network, &QNetworkAccessManager::finished);
        QVERIFY(finished.wait(5000));
        // Shows that the server did answer, so the silent callback is not due to a request that
        // never got there.
        QCOMPARE(server.answeredCount(), 1);
    } else {
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        // Started after the 20 ms timer and set for 60, so it fires well after that one was due.
        later.start(60);
        QVERIFY(fired.wait(5000));
    }
    QCOMPARE(*ran, 0);
}

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
