#pragma once
#include <QColor>
#include <QWidget>

class QTimer;

namespace vt {

// An indeterminate circular progress indicator: an arc turning while the widget is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 40,
                     const QColor& colour = QColor::fromRgba(0xFF2196F3));
    bool isSpinning() const;
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor colour_;
    int angle_ = 0;
    QTimer* timer_;
};

} // namespace vt
