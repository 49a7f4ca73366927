#include "app/mainwindow.h"

#include "ui/navigator.h"
#include "ui/overlay.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace vt {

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
    if (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(windowSize);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), windowSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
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

void MainWindow::resizeEvent(QResizeEvent* event)
{
    navigator_->setGeometry(QRect(QPoint(), event->size()));
    overlay_->setGeometry(QRect(QPoint(), event->size()));
}

} // namespace vt
