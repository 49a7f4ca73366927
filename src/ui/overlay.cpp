/*
 * Draws and runs one widget that stands for however many loading overlays are up at once. Each
 * request appends an entry to a list and gets a ticket carrying that entry's id; the ticket, a tap
 * on the dimmed area or closeTop() takes the entry out again. Each of these changes, like a
 * message coming or going, ends in syncVisibility(), which compares the wanted state with the real
 * one and shows or hides the widget. While it is shown, an application-wide event filter holds
 * keyboard input back from the window below.
 */
#include "ui/overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <utility>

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
    // Integer division gives 83 ms a step, so twelve steps make one turn in just under a second.
    spin_->setInterval(1000 / kTicks);
    connect(spin_, &QTimer::timeout, this, [this] {
        tick_ = (tick_ + 1) % kTicks;
        QWidget::update();
    });
    if (parent)
        parent->installEventFilter(this);
}

OverlayTicket::OverlayTicket(OverlayHost* host, quint64 id)
    : host_(host)
    , id_(id)
{
}

OverlayTicket::OverlayTicket(OverlayTicket&& other) noexcept
    : host_(std::move(other.host_))
    , id_(std::exchange(other.id_, 0))
{
    // With no host and id 0 left in the source, its destructor dismisses nothing.
    other.host_.clear();
}

OverlayTicket& OverlayTicket::operator=(OverlayTicket&& other) noexcept
{
    if (this != &other) {
        // The overlay held so far closes first; once its id is overwritten, no ticket could
        // dismiss it.
        dismiss();
        host_ = std::move(other.host_);
        other.host_.clear();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

OverlayTicket::~OverlayTicket()
{
    dismiss();
}

void OverlayTicket::dismiss()
{
    // The host may be destroyed before the ticket; the QPointer is then null and there is nothing
    // to dismiss.
    if (host_ && id_ != 0)
        host_->dismiss(id_);
    host_.clear();
    id_ = 0;
}

bool OverlayTicket::isShown() const
{
    return host_ && id_ != 0 && host_->isShown(id_);
}

OverlayTicket OverlayHost::mostrar_loading(QObject* owner, std::function<void()> closedEarly)
{
    const quint64 id = nextId_++;
    // Whether an owner was given is stored apart, because the QPointer is null both without an
    // owner and after the owner has died.
    shown_.append({id, owner, owner != nullptr, std::move(closedEarly)});
    syncVisibility();
    return OverlayTicket(this, id);
}

void OverlayHost::dismiss(quint64 id)
{
    // An id no longer in the list, such as one tapped away earlier, changes nothing.
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        if (shown_.at(i).id == id) {
            shown_.removeAt(i);
            syncVisibility();
            return;
        }
    }
}

bool OverlayHost::isShown(quint64 id) const
{
    return std::any_of(shown_.cbegin(), shown_.cend(), [id](const Shown& s) { return s.id == id; });
}

void OverlayHost::standAside(QWidget* message)
{
    messages_.append(message);
    message->installEventFilter(this);
    connect(message, &QObject::destroyed, this, [this](QObject* gone) {
        messages_.removeIf([gone](const QPointer<QWidget>& m) { return !m || m.data() == gone; });
        syncVisibility();
    });
    syncVisibility();
}

bool OverlayHost::isShown() const
{
    return !shown_.isEmpty() && std::none_of(messages_.cbegin(), messages_.cend(),
                                             [](const QPointer<QWidget>& message) {
                                                 return message && message->isVisible();
                                             });
}

void OverlayHost::syncVisibility()
{
    const bool visible = isShown();
    // With two overlays up, dismissing one ends here: the widget stays as it is and no signal goes
    // out.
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
        // Read before hide(), which can itself change the focus.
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
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        messages_.contains(qobject_cast<QWidget*>(watched))) {
        // A message shown or hidden: after the event, when its visibility is what it says.
        QMetaObject::invokeMethod(this, &OverlayHost::syncVisibility, Qt::QueuedConnection);
    }
    if (isShown() && watched != this) {
        // While shown, no keyboard input reaches the widgets of the window below, even one that
        // took the focus meanwhile (a route opened under the overlay).
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            // Other top-level windows keep their keyboard input.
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
        // The brightness follows the distance from tick_: at tick_ = 3, tick 2 gives 11 and alpha
        // 1.0, while tick 3 gives 0 and alpha 0.15. Adding kTicks keeps the operand of % from
        // going negative.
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
    // A press up to 30 pixels from the centre lands on the white circle and closes nothing.
    if (qSqrt(d.x() * d.x() + d.y() * d.y()) <= circleDiameter / 2.0)
        return;
    tapAway();
}

void OverlayHost::tapAway()
{
    if (shown_.isEmpty())
        return;
    // The work the overlay covered goes on, and its owner is told.
    const Shown closed = shown_.takeLast();
    // The entry is already off the list and held in a local copy, so the callback may open or
    // dismiss overlays itself.
    syncVisibility();
    if (closed.closedEarly && (!closed.hasOwner || closed.owner))
        closed.closedEarly();
}

void OverlayHost::closeTop()
{
    if (shown_.isEmpty())
        return;
    // The ticket keeps its id, and its later dismiss() finds no entry.
    shown_.removeLast();
    syncVisibility();
}

OverlayHost* OverlayHost::of(const QWidget* widget)
{
    // Only a direct child of the window is found, so the facility must be parented to the window
    // itself.
    return widget ? widget->window()->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void OverlayHost::keyPressEvent(QKeyEvent* event)
{
    // Accepted so that the key does not travel on to the parent widget; the event filter leaves
    // the overlay's own events alone.
    event->accept();
}

bool OverlayHost::focusNextPrevChild(bool)
{
    // Reports the move as done without moving, which keeps Tab and Backtab from leaving the
    // overlay.
    return true;
}

} // namespace vt
