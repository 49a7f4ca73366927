#pragma once
#include "settings/diseno.h"

#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;

namespace vt {

struct AppContext;
class AppBar;

// The app bar of the calendar, history and profile screens. It draws with the screen's design
// copies (their initial values until esperar_diseno has copied the stored design in, which also
// hands the record to `alsoTake`), and shows the back control while the screen lies above another
// route.
AppBar* infoAppBar(AppContext& context, QWidget* screen, DesignCopies& copies,
                   std::function<void(const Diseno&)> alsoTake = {});

// The frame of a screen that loads its content: the app bar of infoAppBar above a body that
// shows a centred busy indicator until the screen puts its content there.
struct LoadingFrame {
    AppBar* appBar;
    QStackedLayout* body;
    QWidget* busy;
};
LoadingFrame loadingFrame(AppContext& context, QWidget* screen, DesignCopies& copies);

// A text from the service, drawn as it is (no mnemonics, no markup) and wrapped (WrapLabel).
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);

} // namespace vt
