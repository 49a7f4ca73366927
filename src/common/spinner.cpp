/*
 * Draws a three-quarter arc that a timer turns; the timer runs only between the show and hide
 * events, so a hidden spinner asks for no repaints.
 */
#include "common/spinner.h"

#include <QPainter>
#include <QTimer>

namespace vt {

Spinner::Spinner(QWidget* parent, int diameter, const QColor& colour)
    : QWidget(parent)
    , diameter_(diameter)
    , colour_(colour)
    , timer_(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Sixty steps of 6 degrees at 16 ms make a turn in about a second.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

bool Spinner::isSpinning() const
{
    return timer_->isActive();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = diameter_ / 10.0;
    QPen pen(colour_, stroke);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The pen is centred on the outline, so the box shrinks by half a stroke: 2 pixels a side at
    // diameter 40.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Angles in 1/16 of a degree, counter-clockwise from three o'clock.
    p.drawArc(box, (90 - angle_) * 16, -270 * 16);
}

void Spinner::showEvent(QShowEvent*)
{
    timer_->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    timer_->stop();
}

} // namespace vt
