#pragma once
// Camera-like test pictures: smooth gradients, a few shapes and sensor noise, so that JPEG
// decoding and PNG encoding cost what they cost on real photos.
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace vt::bench {

inline QImage cameraLikePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator noise(1234);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(noise.bounded(17)) - 8;
            line[x] = qRgb(qBound(0, 60 + x * 150 / width + n, 255),
                           qBound(0, 80 + y * 120 / height + n, 255),
                           qBound(0, 140 - (x + y) * 60 / (width + height) + n, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 170, 140));
    painter.drawEllipse(QRectF(width * 0.35, height * 0.15, width * 0.3, height * 0.6));
    painter.setBrush(QColor(40, 40, 60));
    painter.drawRect(QRectF(0, height * 0.8, width, height * 0.2));
    return image;
}

} // namespace vt::bench
