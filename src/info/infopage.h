#pragma once
#include "settings/diseno.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace vt {

struct AppContext;
class AppBar;

// The app bar of the calendar, history and profile screens. It draws with the screen's design
// copies (their initial values until esperar_diseno has copied the stored design in, which also
// hands the record to `alsoTake`), and shows the back control while the screen lies above another
// route.
AppBar* infoAppBar(AppContext& context, QWidget* screen, DesignCopies& copies,
                   std::function<void(const Diseno&)> alsoTake = {});

// The body of a screen while its request is under way: a centred busy indicator on white.
QWidget* busyView(QWidget* parent = nullptr);

// A text from the service, drawn as it is (no mnemonics, no markup) and wrapped (WrapLabel).
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);

} // namespace vt
