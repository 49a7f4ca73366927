/*
 * Draws two pictures in memory with QPainter and returns them as PNG bytes by file name. Each
 * drawing function starts from a transparent image and paints back to front, so later shapes cover
 * earlier ones. The names must match the image paths stored by the demo data.
 */
#include "images.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vtserver {

namespace {

QByteArray toPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A wide logo: a clock face on a rounded band, and three bars standing for a name.
QImage companyLogo()
{
    QImage image(480, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient band(0, 0, 480, 160);
    band.setColorAt(0, QColor(0x5b, 0x2c, 0x6f));
    band.setColorAt(1, QColor(0x8e, 0x44, 0xad));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(4, 4, 472, 152), 28, 28);

    // Clock face.
    const QPointF centre(84, 80);
    p.setBrush(QColor(0xf3, 0x9c, 0x12));
    p.drawEllipse(centre, 56, 56);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 46, 46);
    p.setPen(QPen(QColor(0x5b, 0x2c, 0x6f), 4, Qt::SolidLine, Qt::RoundCap));
    // Hours are 30 degrees apart, clockwise from the top; y grows downwards, hence the minus
    // before the cosine. Hour 3 gives direction (1, 0) and a tick from (120, 80) to (126, 80).
    for (int hour = 0; hour < 12; ++hour) {
        const double angle = qDegreesToRadians(hour * 30.0);
        const QPointF direction(qSin(angle), -qCos(angle));
        p.drawLine(centre + direction * 36, centre + direction * 42);
    }
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -30));
    p.drawLine(centre, centre + QPointF(22, 10));
    // Without this the bars below would get the hands' dark outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf3, 0x9c, 0x12));
    p.drawEllipse(centre, 6, 6);

    // Name bars.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(170, 44, 260, 22), 11, 11);
    p.setBrush(QColor(0xf3, 0x9c, 0x12));
    p.drawRoundedRect(QRectF(170, 78, 190, 16), 8, 8);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(170, 104, 120, 12), 6, 6);
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

// A neutral profile silhouette on a light round background.
QImage profilePhoto()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, 256, 256));
    // Cuts the square background to a circle, leaving the corners transparent, and trims the
    // shoulders, whose ellipse runs down to y 328.
    p.setClipPath(clip);
    p.fillRect(image.rect(), QColor(0xd6, 0xe4, 0xf0));
    p.setBrush(QColor(0x7e, 0x8a, 0xa3));
    p.drawEllipse(QPointF(128, 100), 48, 52);
    p.drawEllipse(QRectF(44, 168, 168, 160));
    p.end();
    return image;
}

} // namespace

QHash<QString, QByteArray> generateImages()
{
    return {
        {QStringLiteral("logo-2002.png"), toPng(companyLogo())},
        {QStringLiteral("foto-perfil.png"), toPng(profilePhoto())},
    };
}

} // namespace vtserver
