#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace vt {

struct AppContext;
class AppBar;

// The notice board (the screen "Avisero"): a full-screen dialog page with a coloured title line,
// the notice's HTML and "Cerrar". Not to be mixed up with service::avisero, the call of the
// script avisero.php that asks whether there is a notice, nor with ClockInScreen::avisero, the
// step that makes that call and opens this board.
class Avisero : public QWidget {
    Q_OBJECT
public:
    Avisero(AppContext& context, const QString& coltit, const QString& fondotit,
            const QString& titulo, const QString& mensaje, QWidget* parent = nullptr);

protected:
    // A back action (Escape, Alt+Left, the Back key or the mouse's back button) closes the
    // board while it is the top route, wherever the keyboard focus is in the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A colour member ("#RRGGBB" or "RRGGBB") as drawn, or `fallback` when it is not one.
    static QColor memberColor(const QString& member, const QColor& fallback);
    void closeBoard();

    AppContext& ctx_;
    AppBar* appBar_;
    QLabel* title_;
    QTextBrowser* message_;
    QPushButton* close_;
};

} // namespace vt
