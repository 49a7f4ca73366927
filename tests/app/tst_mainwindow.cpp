// Window preparation: whatever state the window starts in, it ends as a normal, fixed 950 x 750
// window, centred on the display under the pointer, shown and focused.
#include "app/mainwindow.h"
#include "support/harness.h"
#include "ui/navigator.h"
#include "ui/overlay.h"

#include <QCursor>
#include <QScreen>
#include <QtTest>

using vt::MainWindow;

namespace {

// A failed check returns from this helper only; the calling test is marked as failed but carries
// on with its next line.
void checkPrepared(const MainWindow& window)
{
    QVERIFY(window.isVisible());
    // The mask drops Qt::WindowActive, which a focused window may also report and which would make
    // a plain comparison fail.
    QCOMPARE(window.windowState() &
                 (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen),
             Qt::WindowStates());
    QCOMPARE(window.size(), QSize(950, 750));
    // Equal minimum and maximum sizes are what fix the window; cannotBeResized() relies on both.
    QCOMPARE(window.minimumSize(), QSize(950, 750));
    QCOMPARE(window.maximumSize(), QSize(950, 750));

    // The window with its frame sits in the middle of the available area of the display under
    // the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() returns null when the pointer lies on no display.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(window.screen(), screen);
    const QRect frame = window.frameGeometry();
    // QRect::center() rounds down: without a frame, on an available area of 1920 x 1080 at (0, 0),
    // the window starts at (485, 165) and both centres are (959, 539).
    QCOMPARE(frame.center(), screen->availableGeometry().center());
    QVERIFY(frame.contains(window.geometry()));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with prepare() by name and runs prepare() once per row.
    void prepare_data();
    void prepare();
    void cannotBeResized();
};

void TestMainWindow::prepare_data()
{
    QTest::addColumn<Qt::WindowStates>("startState");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<QRect>("startGeometry");
    // Smaller than 950 x 750 and off centre, so both size and position have to change.
    const QRect small(10, 20, 400, 300);
    QTest::newRow("not yet shown") << Qt::WindowStates(Qt::WindowNoState) << false << small;
    QTest::newRow("normal elsewhere") << Qt::WindowStates(Qt::WindowNoState) << true << small;
    QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << true << small;
    QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << true << small;
    QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen) << true << small;
    QTest::newRow("maximised, hidden") << Qt::WindowStates(Qt::WindowMaximized) << false << small;
    QTest::newRow("full screen over maximised")
        << (Qt::WindowFullScreen | Qt::WindowMaximized) << true << small;
    // Two flags at once: clearing only the minimised one would leave the window maximised. The
    // 1200 x 900 start also has to shrink.
    QTest::newRow("minimised from maximised")
        << (Qt::WindowMinimized | Qt::WindowMaximized) << true << QRect(300, 200, 1200, 900);
}

void TestMainWindow::prepare()
{
    QFETCH(Qt::WindowStates, startState);
    QFETCH(bool, shownBefore);
    QFETCH(QRect, startGeometry);

    MainWindow window;
    window.setGeometry(startGeometry);
    window.setWindowState(startState);
    if (shownBefore) {
        window.show();
        // A minimised window may never be exposed, so those rows pass even when the wait times
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(&window) || startState & Qt::WindowMinimized);
    }
    window.prepare();
    checkPrepared(window);

    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.isActiveWindow());
    // With no focus widget both sides are false, so the check fails.
    QVERIFY(QApplication::focusWidget() == &window ||
            window.isAncestorOf(QApplication::focusWidget()));

    // The stack and the overlay cover the whole window.
    QCOMPARE(window.navigator()->geometry(), window.rect());
    const vt::OverlayTicket ticket = window.overlay()->mostrar_loading();
    QCOMPARE(window.overlay()->geometry(), window.rect());

    // Preparing a window that is already shown gives the same result.
    window.prepare();
    checkPrepared(window);
}

void TestMainWindow::cannotBeResized()
{
    MainWindow window;
    window.prepare();
    // One request below the minimum and one above the maximum; resize() clamps each to 950 x 750.
    window.resize(500, 400);
    QCOMPARE(window.size(), QSize(950, 750));
    window.resize(1200, 900);
    QCOMPARE(window.size(), QSize(950, 750));
    window.showMaximized();
    QTRY_COMPARE(window.size(), QSize(950, 750));
    window.showNormal();
    QCOMPARE(window.size(), QSize(950, 750));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
