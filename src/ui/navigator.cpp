#include "ui/navigator.h"

#include "ui/access.h"
#include "ui/style.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>

namespace vt {

namespace {
constexpr int kDrawerWidth = 304;
const QColor kBarrier(0, 0, 0, 138); // black at 54 %
} // namespace

// The widget that holds one route and draws what lies around its screen (barrier, scrim).
class RouteHost : public QWidget {
public:
    RouteHost(Navigator* navigator, QWidget* screen, RouteKind kind)
        : QWidget(navigator)
        , navigator_(navigator)
        , screen_(screen)
        , kind_(kind)
    {
        screen->setParent(this);
        if (kind == RouteKind::Page || kind == RouteKind::FullscreenDialog) {
            style::fillBackground(this, Qt::white);
        }
        // The host needs its size before layoutScreen runs, and the screen needs its final place
        // before the slide below reads it as its end position.
        setGeometry(navigator->rect());
        screen->show();
        layoutScreen();
        if (kind == RouteKind::StartDrawer || kind == RouteKind::EndDrawer) {
            slide_ = new QPropertyAnimation(screen, "pos", this);
            // In a navigator 400 wide, the start drawer slides from x = -304 to 0 and the end
            // drawer from 400 to 96.
            const int hiddenX = kind == RouteKind::StartDrawer ? -kDrawerWidth : width();
            slide_->setStartValue(QPoint(hiddenX, 0));
            slide_->setEndValue(screen->pos());
            slide_->setDuration(200);
            // The animation deletes itself when it ends; slide_ is a QPointer and becomes null, so
            // layoutScreen then places the screen directly.
            slide_->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }

    QWidget* screen() const { return screen_; }

    void layoutScreen()
    {
        // The screen may have been deleted on its own while its host is still there.
        if (!screen_)
            return;
        const QRect target = screenGeometry();
        if (slide_ && slide_->state() == QAbstractAnimation::Running) {
            // Sliding in: the slide ends where the screen belongs, and only it moves the screen.
            slide_->setEndValue(target.topLeft());
            screen_->resize(target.size());
            return;
        }
        screen_->setGeometry(target);
    }

    QRect screenGeometry() const
    {
        switch (kind_) {
        case RouteKind::Page:
        case RouteKind::FullscreenDialog:
            break;
        case RouteKind::Dialog: {
            // The width is at least 280, but the margin of 40 on each side wins: a hint of 300
            // stays 300 in a host 1000 wide and becomes 240 in one 320 wide. The height follows
            // that width where the screen supports it, otherwise the hint, and leaves at least 24
            // above and below.
            const QSize hint = screen_->sizeHint().expandedTo(screen_->minimumSizeHint());
            const int w = std::min(std::max(hint.width(), 280), width() - 80);
            const int h = std::min(screen_->heightForWidth(w) > 0 ? screen_->heightForWidth(w)
                                                                  : hint.height(),
                                   height() - 48);
            return QRect((width() - w) / 2, (height() - h) / 2, w, h);
        }
        case RouteKind::StartDrawer:
            return QRect(0, 0, kDrawerWidth, height());
        case RouteKind::EndDrawer:
            return QRect(width() - kDrawerWidth, 0, kDrawerWidth, height());
        }
        return rect();
    }

    // The focus goes round the widgets of this route only (Tab and Backtab never reach the routes
    // below).
    bool focusNextPrevChild(bool next) override
    {
        // Qt passes a Tab press from a child up through its parents, so it arrives here. Returning
        // true even when no control was found stops the search from going on to the navigator and
        // the other routes.
        if (QWidget* target = neighbour(next)) {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // A control in a scrolling page is scrolled into view.
            for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w))
                    area->ensureWidgetVisible(target);
            }
        }
        return true;
    }

    // Gives the focus to the first control of the route, as opening it would (no Tab is shown);
    // false when it has none.
    bool focusFirst()
    {
        // With the focus outside this route, neighbour(true) is the first control. Were it already
        // inside, this would move it one step on, so restack checks that before calling.
        QWidget* target = neighbour(true);
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        return target;
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutScreen(); }
    bool event(QEvent* e) override
    {
        // The host has no layout of its own, so when the screen's size hint changes, a dialog for
        // instance, it must be measured and placed again here.
        if (e->type() == QEvent::LayoutRequest)
            layoutScreen();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (kind_ == RouteKind::Page || kind_ == RouteKind::FullscreenDialog)
            return;
        QPainter(this).fillRect(rect(), kBarrier);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Accepting the press keeps it from travelling on to the navigator. Outside a drawer it
        // closes the route through back(), so a screen that refuses back stays open; outside a
        // dialog it does nothing.
        e->accept();
        const bool drawer = kind_ == RouteKind::StartDrawer || kind_ == RouteKind::EndDrawer;
        if (drawer && screen_ && !screen_->geometry().contains(e->position().toPoint()))
            navigator_->back();
    }

private:
    // The control of this route that Tab (next) or Backtab moves the focus to, if any.
    QWidget* neighbour(bool next) const
    {
        QList<QWidget*> chain;
        // The focus chain runs through the whole window, hence the filter to this host's own
        // descendants. isVisibleTo is used so that controls count even while the window itself is
        // not shown yet.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus))
                chain.append(w);
        }
        if (chain.isEmpty())
            return nullptr;
        // The index is -1 when the focus is elsewhere, and the search then starts at either end.
        // Otherwise it wraps round: with three controls, Tab from 2 gives (2 + 1) % 3 = 0 and
        // Backtab from 0 gives (0 + 2) % 3 = 2.
        const qsizetype current = chain.indexOf(QApplication::focusWidget());
        qsizetype target;
        if (current < 0)
            target = next ? 0 : chain.size() - 1;
        else
            target = (current + (next ? 1 : chain.size() - 1)) % chain.size();
        return chain[target];
    }

    Navigator* navigator_;
    QPointer<QWidget> screen_;
    RouteKind kind_;
    QPointer<QPropertyAnimation> slide_;
};

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
{
    // Routes below the top one stay enabled, so that they keep their look under a dialog or a
    // drawer; the top route covers them against the mouse, and the keyboard focus is kept out
    // of them here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus that is lost, or that goes to a widget outside the navigator, is left alone.
        if (!now || routes_.isEmpty() || !isAncestorOf(now))
            return;
        RouteHost* top = routes_.last().host;
        if (top->isAncestorOf(now) || top == now)
            return;
        for (const Route& route : std::as_const(routes_)) {
            if (route.host->isAncestorOf(now)) {
                // This makes focusChanged fire again, now with the top host itself, and the check
                // above ends it there.
                top->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

Navigator::~Navigator() = default;

void Navigator::setRouteTable(QHash<QString, Factory> table)
{
    table_ = std::move(table);
}

QWidget* Navigator::build(const QString& name)
{
    emit routeRequested(name);
    const auto it = table_.constFind(name);
    if (it == table_.constEnd()) {
        qDebug().noquote() << "Route" << name << "has no screen in this build.";
        return nullptr;
    }
    return (*it)();
}

QWidget* Navigator::pushNamed(const QString& name)
{
    QWidget* screen = build(name);
    // An unknown name leaves the stack as it was and returns null to the caller.
    if (screen)
        push(screen, RouteKind::Page, name);
    return screen;
}

void Navigator::push(QWidget* screen, RouteKind kind, const QString& name)
{
    insertRoute(screen, kind, name);
    restack();
}

QWidget* Navigator::replaceAllNamed(const QString& name)
{
    QWidget* screen = build(name);
    // The old routes are discarded after the new screen has been built, so an unknown name does
    // not empty the stack.
    if (screen)
        replaceAll(screen, name);
    return screen;
}

void Navigator::replaceAll(QWidget* screen, const QString& name)
{
    // The old routes are set aside so that the new one becomes the sole entry; they are hidden
    // once its host is already showing.
    QList<Route> old = std::move(routes_);
    routes_.clear();
    insertRoute(screen, RouteKind::Page, name);
    for (Route& route : old)
        discard(route);
    restack();
}

bool Navigator::back()
{
    if (routes_.isEmpty())
        return false;
    // The top screen is asked first, even when it is the last route, so a BackHandler can act on
    // back there as well. False means that no route was removed.
    if (auto* handler = dynamic_cast<BackHandler*>(routes_.last().screen.data());
        handler && handler->refuseBack())
        return false;
    if (routes_.size() == 1)
        return false; // the last route stays; closing the window ends the program
    Route route = routes_.takeLast();
    discard(route);
    restack();
    return true;
}

void Navigator::remove(QWidget* screen)
{
    // Takes the route out wherever it lies in the stack, without asking refuseBack; unlike back(),
    // it can remove the last route too. A screen that is not on the stack changes nothing.
    for (qsizetype i = 0; i < routes_.size(); ++i) {
        if (routes_[i].screen == screen) {
            Route route = routes_.takeAt(i);
            discard(route);
            restack();
            return;
        }
    }
}

void Navigator::insertRoute(QWidget* screen, RouteKind kind, const QString& name)
{
    access::dropFocusWithin(this);
    auto* host = new RouteHost(this, screen, kind);
    routes_.append({host, screen, kind, name});
    host->show();
    host->raise();
}

void Navigator::discard(Route& route)
{
    // Hidden and disabled at once, the route takes no more input, while its deletion waits for the
    // event loop. A screen can therefore close itself from its own click handler without being
    // destroyed under it.
    route.host->hide();
    route.host->setEnabled(false);
    route.host->deleteLater();
}

void Navigator::restack()
{
    // Routes under the topmost opaque route are not drawn; only the top route takes input.
    qsizetype firstVisible = 0;
    // Searches down from the top for the first opaque route. For Page, Page, Dialog it stops at 1,
    // so the second page and the dialog are shown. With no opaque route it stays 0 and all are
    // shown.
    for (qsizetype i = routes_.size() - 1; i >= 0; --i) {
        if (routes_[i].kind == RouteKind::Page || routes_[i].kind == RouteKind::FullscreenDialog) {
            firstVisible = i;
            break;
        }
    }
    for (qsizetype i = 0; i < routes_.size(); ++i) {
        RouteHost* host = routes_[i].host;
        const bool isTop = i == routes_.size() - 1;
        host->setVisible(i >= firstVisible);
        if (isTop) {
            host->raise();
            // A dialog starts on its first control (a message on "Aceptar", so that Return
            // acknowledges it); any other route on nothing.
            if (!QApplication::focusWidget() || !host->isAncestorOf(QApplication::focusWidget())) {
                // Reached when the focus is not already inside the top route, so removing a lower
                // route does not disturb typing. A dialog without controls gives the focus to its
                // host, which keeps Tab within the route.
                if (routes_[i].kind != RouteKind::Dialog || !host->focusFirst())
                    host->setFocus();
            }
        }
    }
    emit changed();
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    // Hidden routes are resized too, so that they already fit when they are uncovered.
    for (const Route& route : std::as_const(routes_))
        route.host->setGeometry(QRect(QPoint(), event->size()));
}

QWidget* Navigator::top() const
{
    return routes_.isEmpty() ? nullptr : routes_.last().screen;
}

bool Navigator::focusTopRoute(bool next)
{
    if (routes_.isEmpty())
        return false;
    // Works even when the focus is outside the routes: it then enters at the first or last
    // control. The result is true whenever a route exists, even one without controls.
    return routes_.last().host->focusNextPrevChild(next);
}

RouteKind Navigator::topKind() const
{
    // An empty stack reports Page, so check top() where the difference matters.
    return routes_.isEmpty() ? RouteKind::Page : routes_.last().kind;
}

QList<QWidget*> Navigator::screens() const
{
    // Ordered from the bottom of the stack to the top; names() uses the same order, so their
    // indexes match.
    QList<QWidget*> result;
    for (const Route& route : routes_)
        result.append(route.screen);
    return result;
}

QStringList Navigator::names() const
{
    QStringList result;
    for (const Route& route : routes_)
        result.append(route.name);
    return result;
}

} // namespace vt
