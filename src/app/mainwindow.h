#pragma once
#include "ui/style.h"
#include <QWidget>

namespace vt {

class Navigator;
class OverlayHost;

// The one window: the navigation stack, with the loading overlay above it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{style::windowWidth, style::windowHeight};

    explicit MainWindow(QWidget* parent = nullptr);
    Navigator* navigator() const { return navigator_; }
    OverlayHost* overlay() const { return overlay_; }

    // Leaves full screen / maximised / minimised, sets the fixed size, centres the window on the
    // display under the mouse pointer (the primary one otherwise), then shows and focuses it.
    void prepare();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Backtab while no control has the focus (a field gave it up) start in the top route.
    bool focusNextPrevChild(bool next) override;

private:
    Navigator* navigator_;
    OverlayHost* overlay_;
};

} // namespace vt
