#include "info/calendario.h"

#include "common/context.h"
#include "info/historial.h"
#include "info/infopage.h"
#include "info/monthcalendar.h"
#include "ui/access.h"
#include "ui/appbar.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

// The scrolling content: a tap on an empty part of it takes the keyboard focus away.
class Content : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        access::dropFocusWithin(this);
        event->accept();
    }
};

} // namespace

Calendario::Calendario(AppContext& context, QWidget* parent)
    : Calendario(context, QDateTime::currentDateTime(), parent)
{
}

Calendario::Calendario(AppContext& context, const QDateTime& now, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , today_(now)
    , selected_(now.date())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Until the design has loaded the button keeps the record's default colours.
    buscar_ =
        style::colouredButton(QStringLiteral("Buscar"), Diseno::color(Diseno::defaultCboton, {}),
                              Diseno::color(Diseno::defaultCtxtboton, {}), 16);
    buscar_->setObjectName(QStringLiteral("buscarButton"));
    appBar_ = infoAppBar(context, this, copies_, [this](const Diseno& design) {
        style::setButtonColours(buscar_, design.buttonColor(), design.buttonTextColor());
    });
    layout->addWidget(appBar_);

    auto* content = new Content;
    content->setObjectName(QStringLiteral("calendarContent"));
    style::fillBackground(content, Qt::white);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 40);
    column->setSpacing(0);

    title_ = style::band(QStringLiteral("Calendario"), style::bandGrey, style::darkBlueText);
    title_->setObjectName(QStringLiteral("screenTitle"));
    column->addWidget(title_);

    calendar_ = new MonthCalendar(firstDay, lastDay(today_.date()), selected_, today_.date());
    auto* calendarRow = new QHBoxLayout;
    calendarRow->setSpacing(0);
    calendarRow->addStretch(1);
    calendarRow->addWidget(calendar_, 8);
    calendarRow->addStretch(1);
    column->addLayout(calendarRow);
    connect(calendar_, &MonthCalendar::dayPressed, this, &Calendario::diaSeleccionado);

    passwordField_ =
        style::formField(QStringLiteral("Contraseña Trabajador"), style::icon::lock, true);
    passwordField_->setObjectName(QStringLiteral("workerPassword"));
    passwordField_->setAccessibleName(access::workerPassword);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(200, 40, 200, 0);
    fieldRow->addWidget(passwordField_);
    column->addLayout(fieldRow);

    buscar_->setMinimumHeight(44);
    buscar_->setMinimumWidth(120);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 20, 0, 0);
    buttonRow->addWidget(buscar_, 0, Qt::AlignHCenter);
    column->addLayout(buttonRow);
    column->addStretch(1);
    connect(buscar_, &QPushButton::clicked, this, &Calendario::buscar);

    scroll_ = style::verticalScroll(content, this);
    scroll_->setObjectName(QStringLiteral("calendarScroll"));
    layout->addWidget(scroll_, 1);
}

QDate Calendario::lastDay(QDate today)
{
    return today.addYears(1);
}

// The C locale keeps the text independent of the system's language; diaSeleccionado also compares
// days in this form.
QString Calendario::dayText(QDate day)
{
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
}

// Ignores days outside the calendar's range. Otherwise today's circle turns white and disappears
// against the white page, with its number black when another day is selected. If today itself is
// selected, the calendar's selected colours take precedence over these.
void Calendario::diaSeleccionado(QDate day)
{
    if (!calendar_->isTappable(day))
        return;
    selected_ = day;
    todayMarking_ = Qt::white;
    todayNumber_ = dayText(day) == dayText(today_.date()) ? QColor(Qt::white) : QColor(Qt::black);
    calendar_->setSelectedDate(selected_);
    calendar_->setTodayColours(todayMarking_, todayNumber_);
}

// Reads the field at the moment of the press, so later edits do not reach the Historial already
// pushed.
void Calendario::buscar()
{
    const QString password = passwordField_->text();
    context_.navigator->push(new Historial(context_, dayText(selected_), password));
}

} // namespace vt
