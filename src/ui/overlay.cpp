#include "ui/overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace vt {

namespace {
constexpr int kTicks = 12;
const QColor kDim(0, 0, 0, 117); // black at 46 %
const QColor kIndicator = QColor::fromRgba(0xFF007AFF);
} // namespace

OverlayHost::OverlayHost(QWidget* parent)
    : QWidget(parent)
    , spin_(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
    spin_->setInterval(1000 / kTicks);
    connect(spin_, &QTimer::timeout, this, [this] {
        tick_ = (tick_ + 1) % kTicks;
        QWidget::update();
    });
    if (parent)
        parent->installEventFilter(this);
}

void OverlayHost::mostrar_loading()
{
    ++shown_;
    update_();
}

void OverlayHost::dismiss()
{
    if (shown_ == 0)
        return;
    --shown_;
    update_();
}

void OverlayHost::update_()
{
    const bool visible = shown_ > 0;
    if (visible == isVisible())
        return;
    if (visible) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
        qApp->installEventFilter(this);
        spin_->start();
    } else {
        spin_->stop();
        qApp->removeEventFilter(this);
        const bool hadFocus = hasFocus();
        hide();
        // The focus does not stay on the hidden overlay, nor move on to a screen's field.
        if (hadFocus || hasFocus())
            clearFocus();
    }
    emit shownChanged(visible);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (shown_ > 0 && watched != this) {
        // While shown, no keyboard input reaches the widgets of the window below, even one that
        // took the focus meanwhile (a route opened under the overlay).
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && parentWidget() && widget->window() == parentWidget()->window()) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayHost::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kDim);
    const QPointF centre = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, circleDiameter / 2.0, circleDiameter / 2.0);
    // The activity indicator: twelve rounded ticks, the leading one darkest.
    const qreal tickLength = indicatorRadius / 2.0;
    const qreal tickWidth = indicatorRadius / 5.0;
    for (int i = 0; i < kTicks; ++i) {
        QColor c = kIndicator;
        c.setAlphaF(0.15 + 0.85 * ((i + kTicks - tick_) % kTicks) / qreal(kTicks - 1));
        p.save();
        p.translate(centre);
        p.rotate(360.0 * i / kTicks);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(-tickWidth / 2, -indicatorRadius, tickWidth, tickLength),
                          tickWidth / 2, tickWidth / 2);
        p.restore();
    }
}

void OverlayHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = event->position() - centre;
    if (qSqrt(d.x() * d.x() + d.y() * d.y()) > circleDiameter / 2.0)
        dismiss();
}

void OverlayHost::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

bool OverlayHost::focusNextPrevChild(bool)
{
    return true;
}

} // namespace vt
