#pragma once
#include <QImage>
#include <QPushButton>

namespace vt {

// A button drawn as one of the packaged images, scaled to the button's width (its height follows
// the picture's proportions); drawn a little fainter while pressed, and faint while disabled
// (style::setPressable). `name` is its object name and what screen readers say.
class ImageButton : public QPushButton {
public:
    ImageButton(const QString& source, const QString& name, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {180, heightForWidth(180)}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace vt
