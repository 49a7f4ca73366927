#pragma once
#include <QWidget>

class QTimer;

namespace vt {

// The loading overlay facility. It lives above every route of the main window: a dimmed window
// with a white circle and a spinning activity indicator in the middle. Input below is blocked; a
// click on the dimmed area closes the most recent overlay early (the work it covers goes on).
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* parent);

    // mostrar_loading: shows one more overlay.
    void mostrar_loading();
    // Closes the most recent overlay still shown; nothing when none is shown.
    void dismiss();
    bool isShown() const { return shown_ > 0; }
    int shownCount() const { return shown_; }

    static constexpr int circleDiameter = 60;
    static constexpr int circleMargin = 5;
    static constexpr int indicatorRadius = 15;

signals:
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_();
    int shown_ = 0;
    int tick_ = 0;
    QTimer* spin_;
};

} // namespace vt
