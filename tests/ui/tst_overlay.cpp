// The loading overlay: where it is drawn, what it looks like, the input it blocks and how it
// closes.
#include "app/mainwindow.h"
#include "support/harness.h"
#include "ui/navigator.h"
#include "ui/overlay.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <map>
#include <memory>

#include <memory>

using vt::MainWindow;
using vt::OverlayHost;
using vt::OverlayTicket;
using vt::RouteKind;

namespace {

// A page of one colour with a text field and a button.
class Page : public QWidget {
public:
    // The colour fills the whole page, so a test can tell from one pixel what lies under the
    // overlay. The field and button are children of the page and go with it.
    explicit Page(QColor colour = Qt::white)
    {
        // Without this a child widget paints no background of its own and the palette colour below
        // would not show.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Botón"), this);
        layout->addWidget(field);
        layout->addWidget(button);
        // The stretch takes the spare height and keeps field and button at the top, away from the
        // circle in the middle of the window. blocksInputBelow() needs that: a click on the circle
        // closes nothing.
        layout->addStretch(1);
    }
    QLineEdit* field;
    QPushButton* button;
};

// Black at 46 % over `below`.
QColor dimmed(const QColor& below)
{
    // An alpha of 117 out of 255 leaves about 0.541 of each channel: white 255 becomes 138, and
    // (200, 100, 50) becomes (108, 54, 27).
    const double keep = 1.0 - 117 / 255.0;
    return QColor(qRound(below.red() * keep), qRound(below.green() * keep),
                  qRound(below.blue() * keep));
}

bool similar(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

bool whiteOrIndicator(const QColor& c)
{
    // White, or the blue of the indicator blended over white.
    return c.red() == c.green() ? c.red() >= 250 && c.blue() >= 250
                                : c.blue() >= 250 && c.red() < c.green();
}

// Types through the window, as a keyboard would: the key goes to the focus widget.
void typeText(QWindow* window, const QString& text)
{
    // Only Latin-1 text works here, since toLatin1() yields 0 for any other character.
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The position is in window coordinates. The click goes to the window handle, so Qt picks the
// receiving widget by what lies on top there; sent straight to a widget, it would bypass the
// overlay.
void clickAt(QWidget* window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace

class TestOverlay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void coversWindowAboveEveryRoute();
    void drawing_data();
    void drawing();
    void blocksInputBelow();
    void keysDoNotReachTheScreen_data();
    void keysDoNotReachTheScreen();
    void clickOnDimmedAreaClosesMostRecent();
    void closeTopTellsNoOwner();
    void aMessageHidesTheOverlaysUntilItHasGone();
    void tapTellsNoOwnerThatHasGone();
    void ticketsDismissOnlyTheirOwn_data();
    void ticketsDismissOnlyTheirOwn();

private:
    std::unique_ptr<MainWindow> window_;
    // Not owned here. Each init() sets it to the first page of the new window; drawing() puts
    // another page in place without updating it.
    Page* page_ = nullptr;
    OverlayHost* overlay() const { return window_->overlay(); }
};

void TestOverlay::init()
{
    window_ = std::make_unique<MainWindow>();
    page_ = new Page;
    window_->navigator()->replaceAll(page_);
    window_->show();
    window_->activateWindow();
    // Key events and hasFocus() depend on the window being active. If this fails, Qt Test skips
    // the test function.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestOverlay::cleanup()
{
    // Tickets are locals of the test functions, so they have already gone by now and dismissed
    // their overlays while the window still existed.
    window_.reset();
    vt::testing::flushDeletes();
}

void TestOverlay::coversWindowAboveEveryRoute()
{
    QVERIFY(!overlay()->isVisible());
    // The ticket needs a name: its destruction dismisses the overlay, so a discarded result would
    // close it at once.
    const OverlayTicket ticket = overlay()->mostrar_loading();
    QVERIFY(overlay()->isVisible());
    QCOMPARE(overlay()->geometry(), window_->rect());

    // Routes opened while it shows stay below it.
    const QPoint corner(3, 3);
    window_->navigator()->push(new Page(Qt::blue));
    QCOMPARE(window_->childAt(corner), overlay());
    window_->navigator()->push(new Page(Qt::green), RouteKind::Dialog);
    QCOMPARE(window_->childAt(corner), overlay());
    window_->navigator()->push(new Page(Qt::red), RouteKind::StartDrawer);
    QCOMPARE(window_->childAt(corner), overlay());
    QCOMPARE(window_->childAt(window_->rect().center()), overlay());
}

void TestOverlay::drawing_data()
{
    QTest::addColumn<QColor>("below");
    // White gives equal channels after dimming; the second row has three different ones, so a
    // mixed-up or unevenly dimmed channel shows.
    QTest::newRow("white page") << QColor(Qt::white);
    QTest::newRow("coloured page") << QColor(200, 100, 50);
}

void TestOverlay::drawing()
{
    QFETCH(QColor, below);
    window_->navigator()->replaceAll(new Page(below));
    const OverlayTicket ticket = overlay()->mostrar_loading();
    const QImage shot = window_->grab().toImage();
    const QPoint centre = window_->rect().center() + QPoint(1, 1); // the middle of 950 x 750

    QVERIFY2(whiteOrIndicator(shot.pixelColor(centre)), qPrintable(shot.pixelColor(centre).name()));
    // The white circle is 60 across: white inside radius 30 away from the indicator, dimmed
    // page outside.
    for (const QPoint& dir : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        const QColor inside = shot.pixelColor(centre + dir * 27);
        QVERIFY2(similar(inside, Qt::white, 2), qPrintable(inside.name()));
        for (int distance : {33, 40}) {
            const QColor outside = shot.pixelColor(centre + dir * distance);
            QVERIFY2(similar(outside, dimmed(below), 3),
                     qPrintable(outside.name() + " / " + dimmed(below).name()));
        }
    }
    QVERIFY(similar(shot.pixelColor(2, 2), dimmed(below), 3));
    QVERIFY(similar(shot.pixelColor(shot.width() - 2, shot.height() - 2), dimmed(below), 3));

    // The indicator: blue 0xFF007AFF somewhere within radius 15 of the centre.
    bool blue = false;
    for (int y = -15; y <= 15 && !blue; ++y) {
        for (int x = -15; x <= 15 && !blue; ++x) {
            const QColor c = shot.pixelColor(centre + QPoint(x, y));
            blue = c.red() < 60 && c.green() > 100 && c.green() < 160 && c.blue() > 240;
        }
    }
    QVERIFY(blue);
}

void TestOverlay::blocksInputBelow()
{
    QSignalSpy clicks(page_->button, &QPushButton::clicked);
    // Worked out once and used for both clicks, so the same spot is blocked first and reaches the
    // button afterwards.
    const QPoint onButton = page_->button->mapTo(window_.get(), page_->button->rect().center());
    const OverlayTicket ticket = overlay()->mostrar_loading();
    clickAt(window_.get(), onButton);
    QCOMPARE(clicks.count(), 0);
    // That click was on the dimmed area: the overlay is gone, the button reachable again.
    QVERIFY(!overlay()->isShown());
    clickAt(window_.get(), onButton);
    QCOMPARE(clicks.count(), 1);
}

void TestOverlay::keysDoNotReachTheScreen_data()
{
    QTest::addColumn<bool>("pushWhileShown");
    QTest::newRow("same screen") << false;
    QTest::newRow("screen pushed under the overlay") << true;
}

void TestOverlay::keysDoNotReachTheScreen()
{
    QFETCH(bool, pushWhileShown);
    // The field must hold the focus beforehand, otherwise the test could not show that the overlay
    // takes it away.
    page_->field->setFocus();
    QVERIFY(page_->field->hasFocus());
    Page* target = page_;
    OverlayTicket ticket = overlay()->mostrar_loading();
    if (pushWhileShown) {
        // page_ is still read further down, so the covered page has to stay alive after the push.
        target = new Page;
        window_->navigator()->push(target);
    }
    QWindow* handle = window_->windowHandle();
    typeText(handle, QStringLiteral("abc"));
    // If Tab or Backtab could move the focus to the screen, the letters typed next would land in
    // its field.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab})
        QTest::keyClick(handle, key);
    typeText(handle, QStringLiteral("xyz"));
    QTest::keyClick(handle, Qt::Key_Space); // would press a focused button
    QCOMPARE(page_->field->text(), QString());
    QCOMPARE(target->field->text(), QString());
    QVERIFY(!target->field->hasFocus());
    QVERIFY(!target->button->hasFocus());

    // Once it closes, the focus is not left on the hidden overlay.
    ticket.dismiss();
    QVERIFY(!overlay()->hasFocus());
    target->field->setFocus();
    typeText(handle, QStringLiteral("ok"));
    QCOMPARE(target->field->text(), QStringLiteral("ok"));
}

void TestOverlay::clickOnDimmedAreaClosesMostRecent()
{
    QObject owner;
    QStringList closed;
    // The callbacks capture `closed` by reference; it is declared before the tickets and so
    // outlives them.
    OverlayTicket first =
        overlay()->mostrar_loading(&owner, [&closed] { closed << QStringLiteral("first"); });
    OverlayTicket second =
        overlay()->mostrar_loading(&owner, [&closed] { closed << QStringLiteral("second"); });
    // Created after both overlays are up, so it records only changes from here on.
    QSignalSpy shown(overlay(), &OverlayHost::shownChanged);
    const QPoint centre = window_->rect().center();
    clickAt(window_.get(), centre); // on the circle: nothing
    // 20 pixels from the centre is still inside the circle of radius 30; the 40 used next is
    // outside.
    clickAt(window_.get(), centre + QPoint(20, 0));
    QCOMPARE(overlay()->shownCount(), 2);
    clickAt(window_.get(), centre + QPoint(40, 0));
    QCOMPARE(overlay()->shownCount(), 1);
    QVERIFY(overlay()->isVisible());
    QCOMPARE(closed, QStringList({"second"})); // its owner is told
    QVERIFY(!second.isShown());
    QVERIFY(first.isShown());
    // The closed overlay's ticket no longer dismisses anything: the first one stays.
    second.dismiss();
    QCOMPARE(overlay()->shownCount(), 1);
    clickAt(window_.get(), {10, 700});
    QCOMPARE(overlay()->shownCount(), 0);
    QVERIFY(!overlay()->isVisible());
    // Closing the second overlay emitted nothing because the first was still up; only the last one
    // to go changes the shown state.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), false);
    QCOMPARE(closed, QStringList({"second", "first"}));
}

// A message about to open dismisses the overlay it would be hidden under; that is no tap of the
// user's, and the work under the overlay keeps waiting for its own answer.
void TestOverlay::closeTopTellsNoOwner()
{
    QObject owner;
    int told = 0;
    OverlayTicket first = overlay()->mostrar_loading(&owner, [&told] { ++told; });
    OverlayTicket second = overlay()->mostrar_loading(&owner, [&told] { ++told; });
    overlay()->closeTop();
    QCOMPARE(overlay()->shownCount(), 1);
    QVERIFY(!second.isShown());
    QVERIFY(first.isShown());
    overlay()->closeTop();
    QVERIFY(!overlay()->isVisible());
    QCOMPARE(told, 0);
    overlay()->closeTop(); // none shown: nothing
    QCOMPARE(told, 0);
}

// A message stands above the overlays: none is drawn nor takes input while it stands, and those
// still up show again once it has gone; their owners are not told.
void TestOverlay::aMessageHidesTheOverlaysUntilItHasGone()
{
    QObject owner;
    int told = 0;
    OverlayTicket ticket = overlay()->mostrar_loading(&owner, [&told] { ++told; });
    QSignalSpy shown(overlay(), &OverlayHost::shownChanged);
    auto message = std::make_unique<QWidget>(window_.get());
    message->show();
    overlay()->standAside(message.get());
    QVERIFY(!overlay()->isShown());
    QVERIFY(!overlay()->isVisible());
    QVERIFY(ticket.isShown()); // still up, only not drawn
    OverlayTicket later = overlay()->mostrar_loading(); // one more while the message stands
    QVERIFY(!overlay()->isVisible());
    // Hidden (a route above it), the message leaves the overlays drawn; shown again, it does not.
    message->hide();
    QTRY_VERIFY(overlay()->isVisible());
    message->show();
    QTRY_VERIFY(!overlay()->isVisible());
    message.reset();
    QVERIFY(overlay()->isShown());
    QVERIFY(overlay()->isVisible());
    QCOMPARE(overlay()->shownCount(), 2);
    QCOMPARE(shown.count(), 4);
    QCOMPARE(told, 0);
    later.dismiss();
    ticket.dismiss();
    QVERIFY(!overlay()->isVisible());
}

void TestOverlay::tapTellsNoOwnerThatHasGone()
{
    int told = 0;
    auto owner = std::make_unique<QObject>();
    OverlayTicket ticket = overlay()->mostrar_loading(owner.get(), [&told] { ++told; });
    // The owner goes while its overlay is still up. The tap must still close the overlay, but
    // without running the callback.
    owner.reset();
    clickAt(window_.get(), {10, 700});
    QVERIFY(!overlay()->isShown());
    QCOMPARE(told, 0);
}

// Steps: a letter shows an overlay under that ticket's name; '-' and a letter dismisses that
// ticket; '~' and a letter destroys it; '*' and a letter moves it into a new ticket that then goes.
void TestOverlay::ticketsDismissOnlyTheirOwn_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shownAfter"); // tickets still shown, in any order
    // Counts shownChanged, which fires when the first overlay appears and when the last one goes.
    // "a-ab" gives 3: a shown, a dismissed, b shown; "ab-a" gives 1, as b keeps the overlay up.
    QTest::addColumn<int>("changes");
    QTest::newRow("show") << "a"
                          << "a" << 1;
    QTest::newRow("show, dismiss") << "a-a"
                                   << "" << 2;
    QTest::newRow("dismissed twice") << "a-a-a"
                                     << "" << 2;
    QTest::newRow("a second ticket's dismissal leaves the first") << "ab-b-b"
                                                                  << "a" << 1;
    QTest::newRow("the older one dismissed first") << "ab-a"
                                                   << "b" << 1;
    QTest::newRow("destroyed ticket dismisses") << "ab~a~b"
                                                << "" << 2;
    QTest::newRow("moved ticket keeps its overlay") << "a*a"
                                                    << "" << 2;
    QTest::newRow("shown again") << "a-ab"
                                 << "b" << 3;
}

void TestOverlay::ticketsDismissOnlyTheirOwn()
{
    QFETCH(QString, steps);
    QFETCH(QString, shownAfter);
    QFETCH(int, changes);
    // Has to exist before the first step, as the first show counts as a change.
    QSignalSpy shown(overlay(), &OverlayHost::shownChanged);
    std::map<QChar, std::unique_ptr<OverlayTicket>> tickets;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QChar step = steps.at(i);
        if (step == u'-') {
            // The extra ++i consumes the letter after the sign. at() throws for a letter without a
            // ticket, so a row may only name tickets made earlier and not yet destroyed.
            tickets.at(steps.at(++i))->dismiss();
        } else if (step == u'~') {
            tickets.erase(steps.at(++i));
        } else if (step == u'*') {
            const QChar name = steps.at(++i);
            // `moved` dies at the end of this branch and takes the overlay with it. The emptied
            // ticket stays in the map and must report itself as not shown.
            OverlayTicket moved(std::move(*tickets.at(name)));
            QVERIFY(!tickets.at(name)->isShown());
            QVERIFY(moved.isShown());
        } else {
            // Reusing a letter would destroy its former ticket, after the new overlay is already
            // up.
            tickets[step] = std::make_unique<OverlayTicket>(overlay()->mostrar_loading());
        }
    }
    QString stillShown;
    // The map runs in ascending letter order, so stillShown is built in that order. Destroyed
    // tickets are no longer in it.
    for (const auto& [name, ticket] : tickets) {
        if (ticket->isShown())
            stillShown += name;
    }
    QCOMPARE(stillShown, shownAfter);
    // Each letter stands for one overlay, so the host's own count must agree with what the tickets
    // report.
    QCOMPARE(overlay()->shownCount(), int(shownAfter.size()));
    QCOMPARE(overlay()->isVisible(), !shownAfter.isEmpty());
    QCOMPARE(shown.count(), changes);
}

// Supplies main() with the application object and runs the class. The moc file is included after
// it because a Q_OBJECT class defined in a .cpp needs its generated code in the same unit.
QTEST_MAIN(TestOverlay)
#include "tst_overlay.moc"
