// bare-window: the yardstick of the start-up benchmark. A Qt Widgets window of the terminal's
// size with nothing in it, built with the same Qt and compiler settings as the terminal.
#include "ui/style.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare-window"));
    window.setFixedSize(vt::style::windowWidth, vt::style::windowHeight);
    window.show();
    return app.exec();
}
