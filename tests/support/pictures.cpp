/*
 * Fills an image that has an alpha channel with one colour and encodes it as PNG in memory.
 */
#include "support/pictures.h"

#include <QBuffer>
#include <QImage>

namespace vt::testing {

QByteArray pngBytes(QSize size, const QColor& fill)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace vt::testing
