#pragma once
#include "settings/diseno.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vt {

struct AppContext;
class AppBar;
class MonthCalendar;

// The calendar of "/calendario": a day chosen on a month calendar and the worker password open
// the history of that day ("Buscar" pushes Historial). Today is marked until the first tap; from
// then on only the selected day is.
class Calendario : public QWidget {
    Q_OBJECT
public:
    static inline const QDate firstDay = QDate(2018, 1, 1);
    static inline const QColor todayBlue = QColor::fromRgba(0xFF033F75);

    explicit Calendario(AppContext& context, QWidget* parent = nullptr);
    // `now` stands for the moment the screen was created.
    Calendario(AppContext& context, const QDateTime& now, QWidget* parent = nullptr);

    // The last tappable day: the same month and day one year after `today` (28 February when
    // today is 29 February).
    static QDate lastDay(QDate today);
    // A day as Historial receives it: "yyyy-MM-dd" in ASCII digits.
    static QString dayText(QDate day);

private:
    // A tap on a day (what the month view reports).
    void diaSeleccionado(QDate day);
    // "Buscar": pushes the history of the selected day with the password as typed.
    void buscar();

    AppContext& context_;
    QDateTime today_;
    QDate selected_;
    QColor todayMarking_ = todayBlue;
    QColor todayNumber_ = Qt::white;
    DesignCopies copies_;
    AppBar* appBar_;
    QLabel* title_;
    QScrollArea* scroll_;
    MonthCalendar* calendar_;
    QLineEdit* passwordField_;
    QPushButton* buscar_;
};

} // namespace vt
