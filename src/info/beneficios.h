#pragma once
#include "common/context.h"

#include <QWidget>

class QLabel;

namespace vt {

class AppBar;
class Diseno;
class Menu;

// The benefits page of "/beneficios": a fixed dark blue app bar with the packaged logo and the
// side menu's opening control at its right end, and the title bar "Beneficios". The screen's
// design record is only handed to the menu.
class Beneficios : public QWidget {
    Q_OBJECT
public:
    explicit Beneficios(AppContext& context, QWidget* parent = nullptr);

private:
    // Opens the side menu from the right edge (what the app bar's menu control does).
    Menu* openMenu();

    AppContext& context_;
    Diseno* design_;
    AppBar* appBar_;
    QLabel* title_;
};

} // namespace vt
