#pragma once
#include "ui/style.h"
#include <QColor>
#include <QWidget>

class QToolButton;

namespace vt {

class ImageLoader;
class ImageView;

// The app bar of the screens: a coloured band 56 high, an optional control at each end and the
// logo, 120 wide, centred as the title; a logo too tall for the band at that width is drawn as
// high as the band in its own proportions (narrower), never cut.
class AppBar : public QWidget {
    Q_OBJECT
public:
    enum class Control { None, Menu, Back, Close };
    static constexpr int barHeight = 56;
    static constexpr int logoWidth = 120;

    AppBar(ImageLoader* images, QWidget* parent = nullptr);

    void setBackground(const QColor& colour);
    void setIconColour(const QColor& colour);
    void setLogo(const QString& source);
    void setLeading(Control control);
    void setTrailing(Control control);

    QToolButton* leadingButton() const { return leading_; }
    QToolButton* trailingButton() const { return trailing_; }
    ImageView* logo() const { return logo_; }
    QColor background() const { return background_; }
    QColor iconColour() const { return iconColour_; }

    QSize sizeHint() const override { return {style::windowWidth, barHeight}; }

signals:
    void leadingClicked();
    void trailingClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void styleButton(QToolButton* button, Control control);
    QColor background_;
    QColor iconColour_ = Qt::white;
    ImageView* logo_;
    QToolButton* leading_;
    QToolButton* trailing_;
    Control leadingControl_ = Control::None;
    Control trailingControl_ = Control::None;
};

} // namespace vt
