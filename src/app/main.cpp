#include "app/mainwindow.h"
#include "app/terminal.h"
#include "platform/backends.h"
#include "platform/qtplatform.h"
#include "ui/style.h"

#include <QApplication>
#include <QTimer>

// The terminal takes no arguments of its own and reads no environment: every setting is a
// setting of the build.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vt::registerBackends(vt::defaultBackends());
    vt::style::loadFonts();

    vt::QtPlatform platform;
    vt::Terminal terminal(vt::buildOptions(platform.platform()));
    // The window is prepared once the event loop runs; the first screen is built meanwhile.
    QTimer::singleShot(0, terminal.window(), &vt::MainWindow::prepare);
    terminal.start();
    return app.exec();
}
