// The calendar: its month view (range, paging, taps, today's marking), its layout and design,
// and "Buscar", which opens the history of the chosen day with the password as typed.
#include "infotest.h"
#include "setup/setuptest.h"

#include "common/menu.h"
#include "common/routes.h"
#include "info/beneficios.h"
#include "info/calendario.h"
#include "info/historial.h"
#include "info/monthcalendar.h"
#include "settings/diseno.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace infotest;
using vt::Calendario;
using vt::Historial;
using vt::MonthCalendar;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

namespace {

// The dark blue serves both for the selected day's circle and for today's marking before any day
// is tapped, so one constant covers both checks.
const QColor kBlue = QColor::fromRgba(0xFF033F75);
const QColor kWhite = Qt::white;
const QColor kBlack = Qt::black;

// The hour is fixed at 10:00, so table rows give the same result at whatever time of day the tests
// run.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

// A point inside a day's circle but clear of its number.
QPoint insideCircle(MonthCalendar* calendar, QDate day)
{
    // The point lies straight below the middle of the cell, 10 pixels short of half its shorter
    // side. A cell 60 wide and 50 high gives 25 - 10 = 15 pixels below the centre. Callers check
    // that the day is on the page first, because an empty rectangle has no such point.
    const QRect cell = calendar->dayRect(day);
    return cell.center() + QPoint(0, std::min(cell.width(), cell.height()) / 2 - 10);
}

// The darkest pixel of a day's cell: the colour of its number (anti-aliased edges are lighter),
// or of its circle where the day is marked.
QColor darkest(MonthCalendar* calendar, QDate day)
{
    const QImage image = calendar->grab().toImage();
    const QRect cell = calendar->dayRect(day);
    // The start value is 766, one more than white's 765, so even an all-white cell yields a valid
    // colour. When no pixel is visited the result stays an invalid QColor, which matches none of
    // the expected colours.
    int best = 255 * 3 + 1;
    QColor colour;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Darkness is the plain sum of the three channels. The marking blue gives 3 + 63 + 117
            // = 183 and white 765, so in a marked cell with a white number the circle wins; in an
            // unmarked cell the number's own ink does.
            const int sum = c.red() + c.green() + c.blue();
            if (sum < best) {
                best = sum;
                colour = c;
            }
        }
    return colour;
}

// Runs one step of a calendar table row; false (with a message) when it cannot be done.
bool runStep(MonthCalendar* calendar, const QString& step, QString* failure)
{
    // A step is a word and an optional argument, such as "tap 2024-03-12", "drag -0.4" or plain
    // "next". value() returns an empty string for a missing part, so a short step does not index
    // out of range.
    const QStringList parts = step.split(' ');
    const QString what = parts.value(0);
    if (what == "tap") {
        const QDate day = QDate::fromString(parts.value(1), Qt::ISODate);
        const QRect cell = calendar->dayRect(day);
        // A day that is not on the current page has an empty rectangle. Clicking its centre would
        // hit an unrelated spot and could pass unnoticed, so the step fails and names the page
        // that was showing.
        if (cell.isEmpty()) {
            *failure = step + ": the day is not on the page " + calendar->headerText();
            return false;
        }
        QTest::mouseClick(calendar, Qt::LeftButton, {}, cell.center());
    } else if (what == "prev" || what == "next") {
        // The button is clicked whether or not it is enabled. A disabled button ignores the click,
        // which the rows "first month stops" and "last month stops" rely on to show that the page
        // does not move past either end.
        QToolButton* button = what == "prev" ? calendar->previousButton() : calendar->nextButton();
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (what == "first" || what == "last") {
        QToolButton* button = what == "first" ? calendar->previousButton() : calendar->nextButton();
        // Paging ends when the button is disabled at the end of the range. From March 2024 that
        // takes 74 clicks back or 12 forward; the cap of 200 keeps the loop finite if the button
        // were to stay enabled.
        for (int i = 0; i < 200 && button->isEnabled(); ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    } else if (what == "drag") {
        // The argument is a fraction of the calendar's width, and one width is one month. At 800
        // pixels "drag -0.4" moves 320 pixels to the left, which turns the pages towards later
        // months.
        const int dx = qRound(parts.value(1).toDouble() * calendar->width());
        // The drag starts 60 pixels below the weekday names, among the days, and 5 pixels inside
        // the edge it moves away from. A full-width drag therefore ends 5 pixels outside the
        // widget, which works because drag() sends its moves straight to the widget.
        const int y = MonthCalendar::headerHeight + MonthCalendar::weekdayHeight + 60;
        const int x = dx < 0 ? calendar->width() - 5 : 5;
        drag(calendar, QPoint(x, y), dx);
    } else {
        *failure = "unknown step " + step;
        return false;
    }
    return true;
}

} // namespace

// Each test builds its own terminal and screen, so no calendar state passes from one test to the
// next; what they share is the scripted server and the stored settings, both reset in init(). Qt
// Test pairs a slot with the slot of the same name ending in _data and runs it once per row.
class TestCalendario : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void monthView_data();
    void monthView();
    void weeksAndNames();
    void todayAsDrawn_data();
    void todayAsDrawn();
    void layout();
    void design();
    void focus();
    void buscarWithoutTapAsksForToday();
    void buscarPassesTheText_data();
    void buscarPassesTheText();
    void backFromTheHistoryKeepsTheCalendar();
    void historiaOpensTheCalendar();

private:
    // One server answers for the whole run. Tests expect exactly one request for a script, which
    // holds because the recorded requests are cleared before each test and each data row.
    ScriptedServer server_;
};

void TestCalendario::initTestCase()
{
    QVERIFY(server_.listen());
    // An empty JSON array is the standing reply, so a history opened by "Buscar" finishes loading
    // without any records having to be set up.
    server_.on("registros.php", Behaviour::reply("[]"));
}

void TestCalendario::init()
{
    // Some tests store an account or design colours. Without this the next test would start with
    // them, and the checks on default colours would depend on the order of the tests.
    vt::testing::clearStoredSettings();
    server_.clearRequests();
}

void TestCalendario::monthView_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QColor>("marking");
    QTest::addColumn<QColor>("number");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("presses");
    // The position counts pages from January 2018 and keeps the dragged fraction. March 2024 is 6
    // * 12 + 2 = 74, and a drag of four tenths of the width from there gives 74.4.
    QTest::addColumn<double>("position"); // -1: not checked

    const QDateTime now = at(2024, 3, 7);
    const QDate today = now.date();
    // Pages from January 2018: March 2024 is page 74, March 2025 the last, 86.
    QTest::newRow("opens on today") << now << QStringList{} << today << "Mar 2024" << kBlue
                                    << kWhite << true << true << 0 << 74.0;
    QTest::newRow("tap another day") << now << QStringList{"tap 2024-03-12"} << QDate(2024, 3, 12)
                                     << "Mar 2024" << kWhite << kBlack << true << true << 1 << 74.0;
    // Today's marking turns white on the first tap, even when the tap is on today itself. The
    // number stays white because today is still the selected day and sits in the dark circle.
    QTest::newRow("tap today first") << now << QStringList{"tap 2024-03-07"} << today << "Mar 2024"
                                     << kWhite << kWhite << true << true << 1 << -1.0;
    QTest::newRow("today again after another day")
        << now << QStringList{"tap 2024-03-12", "tap 2024-03-07"} << today << "Mar 2024" << kWhite
        << kWhite << true << true << 2 << -1.0;
    // Tapping a neighbouring month's day selects it without turning the page: the header stays
    // "Mar 2024" and the position 74.
    QTest::newRow("previous month's day in the first week")
        << now << QStringList{"tap 2024-02-26"} << QDate(2024, 2, 26) << "Mar 2024" << kWhite
        << kBlack << true << true << 1 << 74.0;
    QTest::newRow("next month's day in the last week")
        << now << QStringList{"tap 2024-04-06"} << QDate(2024, 4, 6) << "Mar 2024" << kWhite
        << kBlack << true << true << 1 << 74.0;
    // The pages go 74, 75, 76 and back to 75. Paging alone leaves the selection on today, emits no
    // press and keeps today's blue marking.
    QTest::newRow("arrows move one month")
        << now << QStringList{"next", "next", "prev"} << today << "Apr 2024" << kBlue << kWhite
        << true << true << 0 << 75.0;
    QTest::newRow("first month stops") << now << QStringList{"first", "prev"} << today << "Jan 2018"
                                       << kBlue << kWhite << false << true << 0 << 0.0;
    // 1 January 2018 is a Monday, so the page opens with Sunday 31 December 2017, one day before
    // the range. The tap lands on a drawn cell but changes nothing: no press, and today keeps its
    // selection and marking.
    QTest::newRow("faint day before the range")
        << now << QStringList{"first", "tap 2017-12-31"} << today << "Jan 2018" << kBlue << kWhite
        << false << true << 0 << 0.0;
    QTest::newRow("first day of the range")
        << now << QStringList{"first", "tap 2018-01-01"} << QDate(2018, 1, 1) << "Jan 2018"
        << kWhite << kBlack << false << true << 1 << 0.0;
    QTest::newRow("last month stops") << now << QStringList{"last", "next"} << today << "Mar 2025"
                                      << kBlue << kWhite << true << false << 0 << 86.0;
    // The range ends on 7 March 2025. The 8th is drawn on the same page but lies one day outside,
    // so the tap is ignored; the next row shows that the 7th itself is still accepted.
    QTest::newRow("faint day after the range")
        << now << QStringList{"last", "tap 2025-03-08"} << today << "Mar 2025" << kBlue << kWhite
        << true << false << 0 << 86.0;
    QTest::newRow("last day of the range")
        << now << QStringList{"last", "tap 2025-03-07"} << QDate(2025, 3, 7) << "Mar 2025" << kWhite
        << kBlack << true << false << 1 << 86.0;
    // A year after 29 February 2024 there is no such date, so the range ends on 28 February 2025
    // and the last page is 7 * 12 + 1 = 85. Saturday 1 March is still drawn in that page's last
    // week but cannot be chosen.
    QTest::newRow("29 February: the range ends on 28 February")
        << at(2024, 2, 29) << QStringList{"last", "tap 2025-03-01"} << QDate(2024, 2, 29)
        << "Feb 2025" << kBlue << kWhite << true << false << 0 << 85.0;
    QTest::newRow("29 February: 28 February can be tapped")
        << at(2024, 2, 29) << QStringList{"last", "tap 2025-02-28"} << QDate(2025, 2, 28)
        << "Feb 2025" << kWhite << kBlack << true << false << 1 << 85.0;
    QTest::newRow("drag one month on") << now << QStringList{"drag -1"} << today << "Apr 2024"
                                       << kBlue << kWhite << true << true << 0 << 75.0;
    QTest::newRow("drag back") << now << QStringList{"drag -1", "drag 1"} << today << "Mar 2024"
                               << kBlue << kWhite << true << true << 0 << 74.0;
    // Releasing the button does not snap to a whole page. The header names the nearest page, so
    // 74.4 still reads March, while 74.6 in the next row reads April.
    QTest::newRow("a drag stays where it is released")
        << now << QStringList{"drag -0.4"} << today << "Mar 2024" << kBlue << kWhite << true << true
        << 0 << 74.4;
    QTest::newRow("past half way the header follows")
        << now << QStringList{"drag -0.6"} << today << "Apr 2024" << kBlue << kWhite << true << true
        << 0 << 74.6;
    // The arrow goes to a whole page, the one after the current page: from 74.4 it reaches 75.0,
    // not 75.4.
    QTest::newRow("an arrow after a drag")
        << now << QStringList{"drag -0.4", "next"} << today << "Apr 2024" << kBlue << kWhite << true
        << true << 0 << 75.0;
    QTest::newRow("a drag stops at the first month")
        << now << QStringList{"first", "drag 1"} << today << "Jan 2018" << kBlue << kWhite << false
        << true << 0 << 0.0;
    QTest::newRow("a drag stops at the last month")
        << now << QStringList{"last", "drag -1"} << today << "Mar 2025" << kBlue << kWhite << true
        << false << 0 << 86.0;
    // After a full-width drag the day rectangles must belong to the April page, otherwise the tap
    // would find no cell or choose a day of March.
    QTest::newRow("tap after dragging to another month")
        << now << QStringList{"drag -1", "tap 2024-04-10"} << QDate(2024, 4, 10) << "Apr 2024"
        << kWhite << kBlack << true << true << 1 << 75.0;
}

void TestCalendario::monthView()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, steps);
    QFETCH(QDate, selected);
    QFETCH(QString, header);
    QFETCH(QColor, marking);
    QFETCH(QColor, number);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    QFETCH(int, presses);
    QFETCH(double, position);

    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context(), now));
    MonthCalendar* calendar = monthCalendar(screen);
    QCOMPARE(calendar->firstDate(), QDate(2018, 1, 1));
    QCOMPARE(calendar->lastDate(), Calendario::lastDay(now.date()));
    // The spy is attached before the first step so that it counts each press; taps outside the
    // range must add nothing to it.
    QSignalSpy pressed(calendar, &MonthCalendar::dayPressed);

    // The failure text is filled in by runStep and ends the row at once, so a step that could not
    // be done is not mistaken for a wrong result further down.
    for (const QString& step : steps) {
        QString failure;
        QVERIFY2(runStep(calendar, step, &failure), qPrintable(failure));
    }

    QCOMPARE(calendar->selectedDate(), selected);
    QCOMPARE(calendar->headerText(), header);
    QCOMPARE(calendar->todayMarking(), marking);
    QCOMPARE(calendar->todayNumber(), number);
    QCOMPARE(calendar->previousButton()->isEnabled(), previous);
    QCOMPARE(calendar->nextButton()->isEnabled(), next);
    QCOMPARE(pressed.size(), presses);
    // The tolerance covers the drag's length being rounded to whole pixels, which shifts the
    // position by a small part of a page.
    if (position >= 0)
        QVERIFY2(qAbs(calendar->position() - position) < 0.02,
                 qPrintable(QString::number(calendar->position())));

    // As drawn: the selected day in a dark blue circle, today in its marking colour.
    const bool settled = qAbs(calendar->position() - calendar->currentPage()) < 0.001;
    // Pixels are compared when the page is at rest: at 74.4 the distance to page 74 is 0.4, so the
    // check is skipped. It is also skipped when the day is not drawn, as with 7 March on the April
    // page.
    if (settled && !calendar->dayRect(selected).isEmpty())
        QCOMPARE(pixelAt(calendar, insideCircle(calendar, selected)), kBlue);
    // When today is the selected day its own circle hides the marking, so the marking's pixel is
    // checked just when another day is chosen. Once a tap has turned the marking white, that pixel
    // has to be white.
    if (settled && selected != now.date() && !calendar->dayRect(now.date()).isEmpty())
        QCOMPARE(pixelAt(calendar, insideCircle(calendar, now.date())), marking);
}

void TestCalendario::weeksAndNames()
{
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context(), at(2024, 3, 7)));
    MonthCalendar* calendar = monthCalendar(screen);
    QCOMPARE(calendar->weekdayNames(),
             (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // March 2024: Sunday 25 February to Saturday 6 April, six whole weeks.
    const QList<QDate> days = calendar->pageDays(calendar->currentPage());
    // March 2024 begins on a Friday: 5 leading days and 31 of its own make 36, which fills up to
    // six weeks, 42 cells. February on page 73 has 4 + 29 = 33 and needs five weeks, 35 cells.
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first(), QDate(2024, 2, 25));
    QCOMPARE(days.last(), QDate(2024, 4, 6));
    // February 2024: Sunday 28 January to Saturday 2 March, five.
    QCOMPARE(calendar->pageDays(73).size(), 35);
    QCOMPARE(calendar->pageDays(73).first(), QDate(2024, 1, 28));
    // September 2018 begins on a Saturday: six weeks.
    QCOMPARE(calendar->pageDays(8).size(), 42);
    QCOMPARE(calendar->pageMonth(8), QDate(2018, 9, 1));
    QCOMPARE(calendar->pageDays(8).first(), QDate(2018, 8, 26));
    // Sunday is the first column.
    QVERIFY(calendar->dayRect(QDate(2024, 3, 3)).left() <
            calendar->dayRect(QDate(2024, 3, 4)).left());
    QCOMPARE(calendar->dayRect(QDate(2024, 3, 3)).left(), 0);
    // The days of the page's month in black, weekends included, the neighbours' in grey.
    QCOMPARE(darkest(calendar, QDate(2024, 3, 9)), kBlack);  // a Saturday
    QCOMPARE(darkest(calendar, QDate(2024, 3, 10)), kBlack); // a Sunday
    QCOMPARE(darkest(calendar, QDate(2024, 2, 26)), MonthCalendar::outsideColour);
}

void TestCalendario::todayAsDrawn_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QColor>("colour"); // the darkest ink of the day's cell

    const QColor grey = MonthCalendar::outsideColour;
    // 31 March 2024 is a Sunday: the April page opens with it; 1 May is a Wednesday of its last
    // week.
    const QDateTime endOfMarch = at(2024, 3, 31);
    // Seen from the April page, one of these dates is today in the previous month's cells and the
    // other is today in the next month's, so both kinds of neighbour are covered.
    const QDateTime firstOfMay = at(2024, 5, 1);
    QTest::newRow("marked before a tap")
        << at(2024, 3, 7) << QStringList{} << QDate(2024, 3, 7) << kBlue;
    QTest::newRow("black after a tap on another day")
        << at(2024, 3, 7) << QStringList{"tap 2024-03-12"} << QDate(2024, 3, 7) << kBlack;
    QTest::newRow("marked in the previous month's cells before a tap")
        << endOfMarch << QStringList{"next"} << QDate(2024, 3, 31) << kBlue;
    QTest::newRow("grey in the previous month's cells after a tap on another day")
        << endOfMarch << QStringList{"next", "tap 2024-04-10"} << QDate(2024, 3, 31) << grey;
    // This day is not today but an ordinary neighbour's day on the same page. It sets the grey
    // that today has to match in the row before.
    QTest::newRow("the next month's day on the same page")
        << endOfMarch << QStringList{"next", "tap 2024-04-10"} << QDate(2024, 5, 1) << grey;
    QTest::newRow("grey in the next month's cells after a tap on another day")
        << firstOfMay << QStringList{"prev", "tap 2024-04-10"} << QDate(2024, 5, 1) << grey;
    // Choosing today in a neighbour's cell draws the dark circle there too, so the darkest ink is
    // the blue of the circle rather than the grey of the number.
    QTest::newRow("tapped in a neighbour's cell")
        << endOfMarch << QStringList{"next", "tap 2024-03-31"} << QDate(2024, 3, 31) << kBlue;
    QTest::newRow("tapped again in a neighbour's cell after another day")
        << endOfMarch << QStringList{"next", "tap 2024-04-10", "tap 2024-03-31"}
        << QDate(2024, 3, 31) << kBlue;
}

// Today looks like any other day of its cell once another day is chosen: black on its own
// month's page, grey among a neighbouring month's days.
void TestCalendario::todayAsDrawn()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, steps);
    QFETCH(QDate, day);
    QFETCH(QColor, colour);

    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context(), now));
    MonthCalendar* calendar = monthCalendar(screen);
    for (const QString& step : steps) {
        QString failure;
        QVERIFY2(runStep(calendar, step, &failure), qPrintable(failure));
    }
    // A day missing from the page would give no pixels and an invalid colour; checking first
    // reports the page that was showing instead.
    QVERIFY2(!calendar->dayRect(day).isEmpty(), qPrintable(calendar->headerText()));
    QCOMPARE(darkest(calendar, day), colour);
}

void TestCalendario::layout()
{
    TestTerminal terminal(server_.baseUrl());
    // The date is read before the screen opens and again afterwards, so the test still holds if
    // midnight passes in between.
    const QDate before = QDate::currentDate();
    auto* screen = openOver(terminal, new Calendario(terminal.context()));
    // Today is the day the screen was opened, and it is the selected day.
    const QDate today = monthCalendar(screen)->today();
    QVERIFY(today >= before && today <= QDate::currentDate());
    QCOMPARE(monthCalendar(screen)->selectedDate(), today);

    QLabel* title = titleBar(screen);
    QCOMPARE(title->text(), QString("Calendario"));
    QCOMPARE(title->font().pixelSize(), 18);
    QCOMPARE(title->font().family(), QString("rregular"));
    QCOMPARE(pixelAt(title, QPoint(3, 3)), QColor::fromRgba(0xFFE6E6E6));
    QVERIFY(title->styleSheet().contains("rgba(2,51,94,255)"));
    QCOMPARE(title->mapTo(screen, QPoint()).y(), vt::AppBar::barHeight);
    QCOMPARE(title->width(), screen->width());

    // The calendar: 400 high, the middle eight tenths of the width.
    MonthCalendar* calendar = monthCalendar(screen);
    // Everything fits the window: no scroll bar once laid out.
    QTRY_COMPARE(scrollArea(screen)->viewport()->width(), screen->width());
    const int width = scrollArea(screen)->viewport()->width();
    QCOMPARE(calendar->height(), 400);
    // The eight tenths are worked out in whole pixels and may differ from the layout's own
    // rounding, hence the tolerance of two. A viewport 1280 wide gives 1024, with 128 on either
    // side.
    QVERIFY2(qAbs(calendar->width() - width * 8 / 10) <= 2,
             qPrintable(QStringLiteral("%1 of %2").arg(calendar->width()).arg(width)));
    QVERIFY(qAbs(calendar->x() - width / 10) <= 2);
    // QRect::bottom() is the last row inside the rectangle, so the next widget down begins at
    // bottom() + 1. The check of the password field adds its gap of 40 to the same sum.
    QCOMPARE(calendar->y(), title->geometry().bottom() + 1);
    // The month's name is drawn 24 pixels high: its ink is as tall as the text's at that size.
    {
        // The middle half of the header is grabbed, so that whatever is drawn towards its sides is
        // not measured as part of the month's name.
        const QImage header = calendar
                                  ->grab(QRect(calendar->width() / 4, 0, calendar->width() / 2,
                                               MonthCalendar::headerHeight))
                                  .toImage();
        const QRgb background = header.pixel(0, 0);
        // The bounds start inverted, so the first row with ink sets both. If no ink is found in a
        // header 40 high, the height comes out as -1 - 40 + 1 = -40 and the check fails.
        int top = header.height(), bottom = -1;
        for (int y = 0; y < header.height(); ++y) {
            for (int x = 0; x < header.width(); ++x) {
                // A pixel counts as ink when it is more than 60 grey levels darker than the
                // background, which leaves out the faint edges of anti-aliased letters.
                if (qGray(header.pixel(x, y)) < qGray(background) - 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // The tight bounding rectangle measures the drawn glyphs of this very text. The font's
        // line height would be larger and the same whether or not the month's name has a
        // descender.
        const int ink = QFontMetrics(vt::style::rregular(24))
                            .tightBoundingRect(calendar->headerText())
                            .height();
        QVERIFY2(qAbs((bottom - top + 1) - ink) <= 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(bottom - top + 1).arg(ink)));
    }

    // The password field: 40 below the calendar, 200 in from each side.
    QLineEdit* field = workerPasswordField(screen);
    QCOMPARE(field->placeholderText(), QString("Contraseña Trabajador"));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->font().pixelSize(), 16);
    QCOMPARE(field->font().family(), QString("rregular"));
    QVERIFY(!field->actions().isEmpty()); // the lock icon
    QVERIFY(field->styleSheet().contains("rgba(204,204,204,255)"));
    QCOMPARE(field->x(), 200);
    // The right edge is the last pixel inside the field: at a width of 1280 it is 1079, leaving
    // 200 clear pixels, 1080 to 1279.
    QCOMPARE(field->geometry().right(), width - 200 - 1);
    QCOMPARE(field->y(), calendar->geometry().bottom() + 1 + 40);

    QPushButton* buscar = buscarButton(screen);
    QCOMPARE(buscar->text(), QString("Buscar"));
    QCOMPARE(buscar->font().pixelSize(), 16);
    QVERIFY(buscar->y() > field->geometry().bottom());
    QVERIFY(buscar->isEnabled());
}

void TestCalendario::design()
{
    // The settings are stored before the screen is created, since it loads its design from them.
    // The colours come with and without a leading "#", and both forms must be understood.
    vt::testing::storeSettings({{"cfondo", "#5b2c6f"},
                                {"ciconos", "ffcc00"},
                                {"cboton", "#112233"},
                                {"ctxtboton", "eeeeee"}});
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context()));
    // Until the design has loaded: the initial copies and the record's default button colours.
    QCOMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(appBar(screen)->iconColour(), kWhite);
    QCOMPARE(appBar(screen)->logo()->source(), vt::Diseno::packagedLogo);
    QVERIFY(buscarButton(screen)->styleSheet().contains("background: rgba(24,194,178,255)"));
    QVERIFY(buscarButton(screen)->styleSheet().contains("color: rgba(255,255,255,255)"));

    QTRY_COMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF5B2C6F));
    // These values are read without waiting again, so they must have been applied together with
    // the background that QTRY_COMPARE waited for. The button's #112233 appears in its style sheet
    // as 17,34,51.
    QCOMPARE(appBar(screen)->iconColour(), QColor::fromRgba(0xFFFFCC00));
    QVERIFY(buscarButton(screen)->styleSheet().contains("background: rgba(17,34,51,255)"));
    QVERIFY(buscarButton(screen)->styleSheet().contains("color: rgba(238,238,238,255)"));

    // The back control returns to the screen below.
    QVERIFY(appBar(screen)->leadingButton()->isVisible());
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
}

void TestCalendario::focus()
{
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context()));
    QLineEdit* field = workerPasswordField(screen);
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    // An empty part of the content: below the button.
    QWidget* content = scrollArea(screen)->widget();
    // The point is 20 pixels below the button and 20 to the left of it, on bare content, so the
    // click reaches the page itself and takes the focus from the field.
    const QPoint below = buscarButton(screen)->geometry().bottomLeft() + QPoint(-20, 20);
    QTest::mouseClick(content, Qt::LeftButton, {}, below);
    QTRY_VERIFY(!field->hasFocus());
    // A tap on a day does not give the focus to anything.
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    MonthCalendar* calendar = monthCalendar(screen);
    // The tapped day must differ from the selected one and still be in the month on show. The 16th
    // gives the 13th and the 15th gives the 18th; even the 31st or the 1st stays inside its month.
    const QDate day =
        calendar->selectedDate().addDays(calendar->selectedDate().day() > 15 ? -3 : 3);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(day).center());
    QCOMPARE(calendar->selectedDate(), day);
    QVERIFY(field->hasFocus());
    QVERIFY(!calendar->hasFocus());
}

void TestCalendario::buscarWithoutTapAsksForToday()
{
    vt::testing::storeSettings({{"usuario", "acct-5"}});
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context()));
    QTest::mouseClick(buscarButton(screen), Qt::LeftButton);
    auto* history = terminal.top<Historial>();
    QVERIFY(history);
    const QString today = Calendario::dayText(monthCalendar(screen)->today());
    QCOMPARE(today, QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(dateBar(history)->text(), today);
    QTRY_COMPARE(server_.requestsFor("registros.php").size(), 1);
    const auto request = server_.requestsFor("registros.php").first();
    // List equality also fixes the order of the fields. The password field is sent even when
    // nothing was typed, with an empty value.
    QCOMPARE(request.fieldNames(), (QStringList{"usuario", "fecha", "passtrabus"}));
    QCOMPARE(request.field("usuario"), QString("acct-5"));
    QCOMPARE(request.field("fecha"), today);
    QCOMPARE(request.field("passtrabus"), QString());
}

void TestCalendario::buscarPassesTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("digits") << "123456";
    QTest::newRow("spaces kept") << "  12 34  ";
    // These characters have a meaning in an encoded form: "&" and "=" separate fields, "+" can
    // stand for a space and "%20" is an escape. If the value were sent unencoded, the server would
    // read a different text.
    QTest::newRow("signs") << "a&b+c=d%20";
    QTest::newRow("accents") << "ñandú";
}

void TestCalendario::buscarPassesTheText()
{
    QFETCH(QString, typed);
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context(), at(2024, 3, 7)));
    // 27 February is tapped on the March page, so the date sent to the server must be the full
    // date of the cell, not its day number within the month on show.
    QTest::mouseClick(monthCalendar(screen), Qt::LeftButton, {},
                      monthCalendar(screen)->dayRect(QDate(2024, 2, 27)).center());
    // The characters are sent one by one as text with an unknown key code, because letters such as
    // "ñ" have no plain ASCII key to click.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, workerPasswordField(screen), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    // The field's text is checked first, so that a difference in the request afterwards can be put
    // down to the sending and not to the typing.
    QCOMPARE(workerPasswordField(screen)->text(), typed);
    QTest::mouseClick(buscarButton(screen), Qt::LeftButton);
    auto* history = terminal.top<Historial>();
    QVERIFY(history);
    QCOMPARE(dateBar(history)->text(), QString("2024-02-27"));
    QTRY_COMPARE(server_.requestsFor("registros.php").size(), 1);
    QCOMPARE(server_.requestsFor("registros.php").first().field("passtrabus"), typed);
    QCOMPARE(server_.requestsFor("registros.php").first().field("fecha"), QString("2024-02-27"));
}

void TestCalendario::backFromTheHistoryKeepsTheCalendar()
{
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new Calendario(terminal.context(), at(2024, 3, 7)));
    MonthCalendar* calendar = monthCalendar(screen);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(QDate(2024, 3, 20)).center());
    QTest::keyClicks(workerPasswordField(screen), "9876");
    QTest::mouseClick(buscarButton(screen), Qt::LeftButton);
    auto* history = terminal.top<Historial>();
    QVERIFY(history);
    // The reply is awaited before going back, so this covers leaving a finished history and not
    // one that is still loading.
    QTRY_VERIFY(!isLoading(history));
    QVERIFY(appBar(history)->leadingButton()->isVisible());
    QTest::mouseClick(appBar(history)->leadingButton(), Qt::LeftButton);
    // The pointer comparison shows that the very same calendar comes back, not a new one. Depth 2
    // is that calendar and the plain page under it, so the history has left the stack.
    QCOMPARE(terminal.top<Calendario>(), screen);
    QCOMPARE(terminal.navigator()->depth(), 2);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 20));
    QCOMPARE(workerPasswordField(screen)->text(), QString("9876"));
    QCOMPARE(calendar->todayMarking(), kWhite);
    QCOMPARE(calendar->todayNumber(), kBlack);
}

void TestCalendario::historiaOpensTheCalendar()
{
    TestTerminal terminal(server_.baseUrl());
    terminal.window()->prepare();
    auto* beneficios = qobject_cast<vt::Beneficios*>(
        terminal.navigator()->replaceAllNamed(vt::routes::beneficios));
    QVERIFY(beneficios);
    QTest::mouseClick(appBar(beneficios)->trailingButton(), Qt::LeftButton);
    auto* menu = terminal.top<vt::Menu>();
    QVERIFY(menu);
    // The calendar is reached through the menu and its named route here, not built by the test, so
    // it takes the real current date.
    QTest::mouseClick(setuptest::menuEntry(menu, vt::Menu::historia), Qt::LeftButton);
    auto* screen = terminal.top<Calendario>();
    QVERIFY(screen);
    QCOMPARE(terminal.navigator()->names(), (QStringList{"/beneficios", "/calendario"}));
    QCOMPARE(monthCalendar(screen)->selectedDate(), QDate::currentDate());
    QCOMPARE(workerPasswordField(screen)->text(), QString());
    // Back returns to the screen whose menu was used; opening it again starts over.
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.top<vt::Beneficios>(), beneficios);
    auto* again =
        qobject_cast<Calendario*>(terminal.navigator()->pushNamed(vt::routes::calendario));
    QVERIFY(again);
    QVERIFY(again != screen);
}

// This supplies main() with a QApplication, which the widgets need. The class is declared in a
// source file, so its moc output is included below.
QTEST_MAIN(TestCalendario)
#include "tst_calendario.moc"
