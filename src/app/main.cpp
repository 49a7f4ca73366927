#include "app/mainwindow.h"
#include "app/terminal.h"
#include "ui/style.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vt::style::loadFonts();
    vt::Terminal terminal(vt::buildOptions({}));
    QTimer::singleShot(0, terminal.window(), &vt::MainWindow::prepare);
    terminal.start();
    return app.exec();
}
