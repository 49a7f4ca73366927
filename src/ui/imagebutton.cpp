/*
 * Draws a packaged image as a push button whose height is recomputed from its width at each
 * resize, with the enabled and pressed states shown through opacity alone.
 */
#include "ui/imagebutton.h"

#include "ui/access.h"
#include "ui/images.h"

#include <QPainter>
#include <QResizeEvent>

namespace vt {

ImageButton::ImageButton(const QString& source, const QString& name, QWidget* parent)
    : QPushButton(parent)
    , image_(ImageLoader::readPackaged(source))
{
    setAccessibleName(name);
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    access::clickOnEnter(this);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
}

int ImageButton::heightForWidth(int width) const
{
    // An unreadable image has width 0, so the fixed 60 also avoids dividing by it. A 400 x 100
    // image at width 180 gives 45.
    return image_.isNull() ? 60 : qRound(width * qreal(image_.height()) / image_.width());
}

void ImageButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Changing the height may cause another resize, but the width is then unchanged, so the same
    // height results and it settles.
    setFixedHeight(heightForWidth(width()));
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.8 : 1.0);
    p.drawImage(rect(), image_);
}

} // namespace vt
