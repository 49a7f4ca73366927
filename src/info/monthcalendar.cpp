#include "info/monthcalendar.h"

#include "ui/access.h"
#include "ui/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr int kWeekdaySize = 14;
// Space left on each side between a marking circle and the shorter side of its cell.
constexpr qreal kCellMargin = 6;

// Counts calendar months and ignores the day: 31 January to 1 February gives 1. From January 2018
// to June 2025 it gives 7 * 12 + 5 = 89.
int monthsBetween(QDate from, QDate to)
{
    return (to.year() - from.year()) * 12 + (to.month() - from.month());
}

QToolButton* arrow(const QString& glyph, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setAccessibleName(name);
    button->setFont(style::icons(28));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a tap leaves the focus where it is.
    button->setFocusPolicy(Qt::TabFocus);
    access::clickOnEnter(button);
    button->setFixedSize(48, 48);
    button->setStyleSheet(QStringLiteral("QToolButton { color: black; background: transparent;"
                                         " border: none; }"
                                         "QToolButton:disabled { color: rgba(0,0,0,60); }"
                                         "QToolButton:pressed { background: rgba(0,0,0,20);"
                                         " border-radius: 24px; }"));
    return button;
}

} // namespace

MonthCalendar::MonthCalendar(QDate first, QDate last, QDate selected, QDate today, QWidget* parent)
    : QWidget(parent)
    , locale_(QLocale::English, QLocale::UnitedStates)
    , first_(first)
    , last_(last)
    , selected_(selected)
    , today_(today)
    , previous_(arrow(style::icon::previous, access::previousMonth, this))
    , next_(arrow(style::icon::next, access::nextMonth, this))
{
    // Both end months count, hence the + 1. The minimum of 1 keeps the upper clamp limit from
    // falling below 0 when `last` lies before `first`.
    pageCount_ = std::max(1, monthsBetween(first_, last_) + 1);
    // The days are reached with Tab and chosen with the arrow keys; a tap gives no focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(access::calendar);
    setAccessibleDescription(spokenDate(selected_));
    setFixedHeight(400);
    // The width comes from the layout alone; the size hint matters for neither direction, as the
    // height is fixed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Qt then skips clearing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(previous_, &QToolButton::clicked, this, &MonthCalendar::previousPage);
    connect(next_, &QToolButton::clicked, this, &MonthCalendar::nextPage);
    // Set directly rather than through setPosition. updateHeader then sets the arrows' state and
    // replaces the initial shownPage_ of -1.
    position_ = std::clamp(monthsBetween(first_, selected_), 0, pageCount_ - 1);
    updateHeader();
}

// Leaves the page where it is and emits nothing, so a dayPressed handler can call it without
// starting a loop.
void MonthCalendar::setSelectedDate(QDate date)
{
    if (date == selected_)
        return;
    selected_ = date;
    setAccessibleDescription(spokenDate(selected_));
    update();
}

void MonthCalendar::setTodayColours(const QColor& marking, const QColor& number)
{
    todayMarking_ = marking;
    todayNumber_ = number;
    update();
}

// Rounds to the nearest page: 2.4 gives page 2, while 2.5 rounds up to 3.
int MonthCalendar::currentPage() const
{
    return std::clamp(int(std::lround(position())), 0, pageCount_ - 1);
}

// Starts from day 1 so that adding months cannot be shortened by a shorter month.
QDate MonthCalendar::pageMonth(int page) const
{
    return QDate(first_.year(), first_.month(), 1).addMonths(page);
}

void MonthCalendar::showPage(int page)
{
    setPosition(page);
}

// Counts from the rounded page, so an arrow also brings a half-dragged calendar to a whole page:
// from 2.4 it goes to 1. The clamp in setPosition stops it at the first month.
void MonthCalendar::previousPage()
{
    showPage(currentPage() - 1);
}

void MonthCalendar::nextPage()
{
    showPage(currentPage() + 1);
}

QString MonthCalendar::headerText() const
{
    return locale_.toString(currentMonth(), QStringLiteral("MMM yyyy"));
}

QStringList MonthCalendar::weekdayNames() const
{
    QStringList names;
    for (int day = 0; day < 7; ++day) // Qt counts Monday as 1 and Sunday as 7
        names.append(locale_.dayName(day == 0 ? 7 : day, QLocale::ShortFormat));
    return names;
}

// The remainder by 7 turns Qt's Sunday, 7, into 0. June 2025 begins on a Sunday, so nothing is
// added before it; it ends on a Monday, so 6 - 1 = 5 days follow, giving 35 days up to 5 July. The
// count is a multiple of 7, from 28 to 42.
QList<QDate> MonthCalendar::pageDays(int page) const
{
    const QDate month = pageMonth(page);
    const QDate start = month.addDays(-(month.dayOfWeek() % 7)); // back to Sunday
    const QDate end = month.addDays(month.daysInMonth() - 1);
    const QDate stop = end.addDays(6 - end.dayOfWeek() % 7); // on to Saturday
    QList<QDate> days;
    for (QDate d = start; d <= stop; d = d.addDays(1))
        days.append(d);
    return days;
}

// Divides by six rows even when a month needs fewer, so rows keep their height from page to page.
// At height 400 this is (400 - 56 - 24) / 6, about 53.3.
qreal MonthCalendar::rowHeight() const
{
    return qreal(height() - headerHeight - weekdayHeight) / weeksShown;
}

// With width 700 and position 2.5, page 3 starts at x = 350. Its index 8 is column 1 of row 1, so
// the cell lies at x = 450, y = about 133.3.
QRectF MonthCalendar::cellRect(int page, int index) const
{
    const qreal cellWidth = width() / 7.0;
    const qreal left = (page - position_) * width();
    return QRectF(left + (index % 7) * cellWidth,
                  headerHeight + weekdayHeight + (index / 7) * rowHeight(), cellWidth, rowHeight());
}

QRect MonthCalendar::dayRect(QDate date) const
{
    const int page = currentPage();
    // The search covers the neighbouring months' days too, so a date just outside the current
    // month can still have a rectangle.
    const int index = int(pageDays(page).indexOf(date));
    if (index < 0)
        return {};
    return cellRect(page, index).toAlignedRect();
}

// The limits hold the view between the first and last page, so a drag past either end simply stops
// there.
void MonthCalendar::setPosition(qreal pages)
{
    position_ = std::clamp(pages, 0.0, qreal(pageCount_ - 1));
    updateHeader();
    update();
}

void MonthCalendar::updateHeader()
{
    const int page = currentPage();
    previous_->setEnabled(page > 0);
    next_->setEnabled(page < pageCount_ - 1);
    // A drag calls this for small movements too; comparing with the last page shown keeps
    // pageChanged to real changes of month.
    if (page != shownPage_) {
        shownPage_ = page;
        emit pageChanged(pageMonth(page));
    }
}

void MonthCalendar::resizeEvent(QResizeEvent*)
{
    previous_->move(4, (headerHeight - previous_->height()) / 2);
    // The right arrow depends on the widget's width, so it has to be placed again on each resize.
    next_->move(width() - next_->width() - 4, (headerHeight - next_->height()) / 2);
}

void MonthCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(Qt::black);
    p.setFont(style::rregular(MonthCalendar::headerTextSize));
    p.drawText(QRect(0, 0, width(), headerHeight), Qt::AlignCenter, headerText());

    const qreal cellWidth = width() / 7.0;
    p.setFont(style::rregular(kWeekdaySize));
    p.setPen(weekdayColour);
    const QStringList names = weekdayNames();
    for (int day = 0; day < 7; ++day)
        p.drawText(QRectF(day * cellWidth, headerHeight, cellWidth, weekdayHeight), Qt::AlignCenter,
                   names.at(day));

    const qreal gridTop = headerHeight + weekdayHeight;
    p.setClipRect(QRectF(0, gridTop, width(), height() - gridTop));
    p.setFont(style::rregular(MonthCalendar::numberSize));
    const int firstPage = std::max(0, int(std::floor(position())));
    const int lastPage = std::min(pageCount_ - 1, int(std::ceil(position())));
    for (int page = firstPage; page <= lastPage; ++page) {
        const QDate month = pageMonth(page);
        const QList<QDate> days = pageDays(page);
        for (int i = 0; i < days.size(); ++i) {
            const QDate day = days.at(i);
            const QRectF cell = cellRect(page, i);
            if (!cell.intersects(rect()))
                continue;
            QColor number = day.month() == month.month() ? QColor(Qt::black) : outsideColour;
            QColor marking; // none
            if (!isTappable(day)) {
                number = disabledColour;
            } else if (day == selected_) {
                marking = selectedColour;
                number = Qt::white;
            } else if (day == today_) {
                marking = todayMarking_;
                // Black is a plain number: among a neighbouring month's days it stays grey.
                if (todayNumber_ != Qt::black)
                    number = todayNumber_;
            }
            if (marking.isValid()) {
                const qreal diameter = std::min(cell.width(), cell.height()) - 2 * kCellMargin;
                QRectF circle(0, 0, diameter, diameter);
                circle.moveCenter(cell.center());
                p.setPen(Qt::NoPen);
                p.setBrush(marking);
                p.drawEllipse(circle);
            }
            p.setPen(number);
            p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        }
    }
}

// Remembers where the press and the pages started; whether it is a tap or a drag is settled by
// later movement.
void MonthCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = event->position();
    pressPosition_ = position_;
    event->accept();
}

void MonthCalendar::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return QWidget::mouseMoveEvent(event);
    const qreal dx = event->position().x() - pressPoint_.x();
    // Once the distance is reached the gesture stays a drag, so returning to the starting point
    // does not make it a tap.
    if (!dragging_ && std::abs(dx) >= QApplication::startDragDistance())
        dragging_ = true;
    // Measured from the press rather than the previous event, so rounding does not build up.
    // Moving 350 pixels left at width 700 adds half a page.
    if (dragging_ && width() > 0)
        setPosition(pressPosition_ - dx / width());
    event->accept();
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // The day is chosen on release, and only if no drag took place.
    if (!dragging_)
        tapAt(event->position());
    dragging_ = false;
    event->accept();
}

void MonthCalendar::keyPressEvent(QKeyEvent* event)
{
    struct Move {
        int key;
        int days;
        int months;
    };
    static constexpr Move moves[] = {{Qt::Key_Left, -1, 0},   {Qt::Key_Right, 1, 0},
                                     {Qt::Key_Up, -7, 0},     {Qt::Key_Down, 7, 0},
                                     {Qt::Key_PageUp, 0, -1}, {Qt::Key_PageDown, 0, 1}};
    // The keypad modifier is masked out so that arrows on the numeric keypad work; other modifiers
    // pass the key on to QWidget.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const auto move = std::find_if(std::begin(moves), std::end(moves),
                                   [event](const Move& m) { return m.key == event->key(); });
    if (!plain || move == std::end(moves))
        return QWidget::keyPressEvent(event);
    event->accept();
    // A month step falls back to the last day of a shorter month, so 31 January plus one month
    // gives the end of February. The clamp then keeps the result in range.
    const QDate target =
        std::clamp(selected_.addDays(move->days).addMonths(move->months), first_, last_);
    // At an end of the range the key is still consumed, but there is no new day to report.
    if (target == selected_)
        return;
    // As a tap on that day: it becomes the selection, and its month is shown.
    setSelectedDate(target);
    // A key move can leave the month in view, so its page is brought in; a tap lands on a visible
    // day and leaves the page alone.
    showPage(monthsBetween(first_, target));
    emit dayPressed(target);
}

QString MonthCalendar::spokenDate(QDate date)
{
    return QLocale(QLocale::Spanish).toString(date, QLocale::LongFormat);
}

// Works back from a point to a day and ignores points above the grid, beyond the pages or on days
// out of range.
void MonthCalendar::tapAt(const QPointF& point)
{
    const qreal gridTop = headerHeight + weekdayHeight;
    if (point.y() < gridTop || width() <= 0)
        return;
    // At width 700 and position 2.5 the offset is 1750, so x = 450 becomes 2200: page 3, column 1.
    // With y = 140 the row is 1, so the index is 8, matching cellRect.
    const qreal pageX = point.x() + offset();
    const int page = int(std::floor(pageX / width()));
    if (page < 0 || page >= pageCount_)
        return;
    // The clamp guards against floating-point rounding producing column 7 at the right edge.
    const int column = std::clamp(int((pageX - page * qreal(width())) / (width() / 7.0)), 0, 6);
    const int row = int((point.y() - gridTop) / rowHeight());
    const QList<QDate> days = pageDays(page);
    const int index = row * 7 + column;
    // A month with four or five weeks leaves empty rows at the bottom; a tap there falls past the
    // list.
    if (index < 0 || index >= days.size())
        return;
    const QDate day = days.at(index);
    if (!isTappable(day))
        return;
    // Selection comes first, so a handler of dayPressed already finds the new day in selectedDate.
    setSelectedDate(day);
    emit dayPressed(day);
}

} // namespace vt
