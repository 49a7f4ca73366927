// bare-window: the yardstick of the start-up benchmark. A Qt Widgets window of the terminal's
// size with nothing in it, built with the same Qt and compiler settings as the terminal.
// With --text it shows one line of text in Qt's default font, and so pays for what any text
// costs at start: the font configuration and the list of the system's fonts.
#include "ui/style.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare-window"));
    window.setFixedSize(vt::style::windowWidth, vt::style::windowHeight);
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* text = new QLabel(QStringLiteral("Inicia sesión"), &window);
        text->move(40, 40);
    }
    window.show();
    return app.exec();
}
