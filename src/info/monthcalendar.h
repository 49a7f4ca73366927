#pragma once
#include <QColor>
#include <QDate>
#include <QLocale>
#include <QWidget>

class QToolButton;

namespace vt {

// A month calendar, one month per page: a header with the month ("MMM y" in English) between
// previous and next arrows, the weekday row "Sun" to "Sat", and whole weeks starting on Sunday,
// completed with the neighbouring months' days in grey. Days between `first` and `last` can be
// tapped, the others are faint and ignore taps. A horizontal drag moves through the months and
// stays where it is released; the arrows move by one month and stop at the ends of the range.
// Tab reaches the arrows and the days; the arrow keys move the selection.
class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 56;
    static constexpr int weekdayHeight = 24;
    static constexpr int weeksShown = 6; // rows the grid has room for
    static constexpr int headerTextSize = 24;
    static constexpr int numberSize = 16;

    MonthCalendar(QDate first, QDate last, QDate selected, QDate today, QWidget* parent = nullptr);

    QDate firstDate() const { return first_; }
    QDate lastDate() const { return last_; }
    QDate today() const { return today_; }

    QDate selectedDate() const { return selected_; }
    void setSelectedDate(QDate date);
    // The look of today while it is not the selected day. A black number is the plain look of a
    // day: in a neighbouring month's cells today is then grey like the days around it.
    void setTodayColours(const QColor& marking, const QColor& number);
    QColor todayMarking() const { return todayMarking_; }
    QColor todayNumber() const { return todayNumber_; }

    // Pages: 0 is the month of `first`.
    int pageCount() const { return pageCount_; }
    // The page mostly in view.
    int currentPage() const;
    QDate pageMonth(int page) const; // the first day of the page's month
    QDate currentMonth() const { return pageMonth(currentPage()); }
    // How far the pages are scrolled, in pages (2.5: halfway between the third and fourth).
    qreal position() const { return position_; }
    void showPage(int page);
    void previousPage();
    void nextPage();
    QString headerText() const;
    // The weekday row, from Sunday.
    QStringList weekdayNames() const;

    // The days a page shows, whole weeks from Sunday.
    QList<QDate> pageDays(int page) const;
    bool isTappable(QDate date) const { return date >= first_ && date <= last_; }
    // Where `date` is drawn on the current page, in widget coordinates; empty when it is not on
    // the page.
    QRect dayRect(QDate date) const;

    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

    QSize sizeHint() const override { return {400, 400}; }

    // Colours of the day numbers.
    static inline const QColor selectedColour = QColor::fromRgba(0xFF033F75);
    static inline const QColor outsideColour = QColor::fromRgba(0xFFAEAEAE);
    static inline const QColor disabledColour = QColor::fromRgba(0xFFD0D0D0);
    static inline const QColor weekdayColour = QColor::fromRgba(0xFF4F4F4F);

signals:
    // A tap on a tappable day (or a move there with the keys), after it became the selection.
    void dayPressed(QDate date);
    void pageChanged(QDate month);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Left and Right move the selection by a day, Up and Down by a week, Page Up and Page Down
    // by a month, within the tappable days; each move counts as a tap on the new day.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selected day as a screen reader says it.
    static QString spokenDate(QDate date);
    QRectF cellRect(int page, int index) const; // in widget coordinates, pages scrolled
    qreal rowHeight() const;
    void setPosition(qreal pages);
    qreal offset() const { return position_ * width(); } // pixels
    void tapAt(const QPointF& point);
    void updateHeader();

    QLocale locale_;
    QDate first_;
    QDate last_;
    QDate selected_;
    QDate today_;
    QColor todayMarking_ = selectedColour;
    QColor todayNumber_ = Qt::white;
    int pageCount_ = 1;
    qreal position_ = 0; // pages
    int shownPage_ = -1;
    QToolButton* previous_;
    QToolButton* next_;

    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPoint_;
    qreal pressPosition_ = 0;
};

} // namespace vt
