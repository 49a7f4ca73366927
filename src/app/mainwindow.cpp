/*
 * Holds the one fixed-size window and keeps its two layers, navigator and overlay, filling it.
 * Both are children, so Qt deletes them with the window. The constructor only sizes things;
 * prepare() later places, locks and shows the window.
 */
#include "app/mainwindow.h"

#include "ui/navigator.h"
#include "ui/overlay.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

namespace vt {

// The navigator is created first, so Qt stacks the overlay, the later sibling, above it.
MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , navigator_(new Navigator(this))
    , overlay_(new OverlayHost(this))
{
    resize(windowSize);
    navigator_->setGeometry(rect());
}

void MainWindow::prepare()
{
    constexpr Qt::WindowStates special =
        Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized;
    if (windowState() & special)
        setWindowState(windowState() & ~special);
    resize(windowSize);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The window as the user sees it, frame included, goes in the middle. The native window
        // is created first so that the platform can tell the frame around it.
        winId();
        const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        QRect frame(QPoint(), windowSize.grownBy(margins));
        frame.moveCenter(screen->availableGeometry().center());
        // setGeometry() takes the area inside the frame, hence the shift: with margins of 8 left
        // and 31 top, a frame at (100, 50) puts the content at (108, 81).
        setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), windowSize));
    } else {
        qDebug() << "Window preparation: no display to centre the window on.";
    }
    setMinimumSize(windowSize);
    setMaximumSize(windowSize);
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // QWidget's own focus search runs only when the navigator returns false.
    return navigator_->focusTopRoute(next) || QWidget::focusNextPrevChild(next);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    navigator_->setGeometry(QRect(QPoint(), event->size()));
    overlay_->setGeometry(QRect(QPoint(), event->size()));
}

} // namespace vt
