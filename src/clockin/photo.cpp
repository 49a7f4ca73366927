#include "clockin/photo.h"

#include "platform/camera.h"
#include "platform/privatefolder.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace vt {

namespace {

// zlib level for the PNG encoder, given to QImageWriter as "quality": Qt maps quality q to level
// (100 - q) * 9 / 91 with integer division, so 80..89 give level 1, 90..100 give level 0
// (stored, no compression) and the default (-1) gives level 6. On a 400 x 225 camera picture
// level 1 encodes about four times faster than level 6 for a file about 5 % larger, while level
// 0 saves little more time and doubles the upload. See bench/README.md for the figures.
static_assert(kPhotoPngQuality >= 80 && kPhotoPngQuality <= 89, "zlib level 1");

PhotoResult failure(const QString& error)
{
    return PhotoResult{false, QString(), error};
}

} // namespace

ImageResult loadUiImageFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QImage(), QStringLiteral("No se pudo abrir la foto: ") + file.errorString()};
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        return {false, QImage(),
                QStringLiteral("No se pudo decodificar la foto: ") + reader.errorString()};
    }
    return {true, image, QString()};
}

QImage _resizeImage(const QImage& source, int targetHeight)
{
    const QImage::Format format =
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage result(kPhotoMaxWidth, targetHeight, format);
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Default painter settings: no SmoothPixmapTransform (nearest pixel), opacity 1, SourceOver.
    painter.drawImage(QRectF(0, 0, kPhotoMaxWidth, targetHeight), source,
                      QRectF(0, 0, source.width(), source.height()));
    painter.end();
    return result;
}

QString photoFilePath()
{
    // Empty when there is no private folder: never "/captura.png" at the root.
    const QString folder = privateTempFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/captura.png");
}

QByteArray encodePhotoPng(const QImage& image, int pngQuality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(pngQuality);
    if (!writer.write(image))
        return {};
    return bytes;
}

PhotoResult writePhotoFile(const QImage& image, const QString& path)
{
    QImage photo = image;
    if (image.width() > kPhotoMaxWidth) {
        // Floating point, truncated towards zero: 1280 x 721 gives 225 (225.3).
        const int height = int(image.height() * (double(kPhotoMaxWidth) / image.width()));
        photo = _resizeImage(image, height);
    }
    const QByteArray png = encodePhotoPng(photo);
    if (png.isEmpty())
        return failure(QStringLiteral("No se pudo convertir la imagen."));
    if (path.isEmpty())
        return failure(QStringLiteral("No se pudo guardar la foto: no hay carpeta temporal."));

    // A plain write over the old file rather than QSaveFile: QSaveFile flushes to disk and then
    // renames, which costs milliseconds (more on Windows, where a rename over a file another
    // program is scanning can fail) for a scratch file that is rewritten on every registration.
    // The only reader is this program, on this same thread, after the write has returned, so a
    // half-written file is never seen.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failure(QStringLiteral("No se pudo guardar la foto: ") + file.errorString());
    if (file.write(png) != png.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        return failure(QStringLiteral("No se pudo guardar la foto: ") + error);
    }
    file.close();
    return PhotoResult{true, path, QString()};
}

PhotoResult saveUiImageAsFile(const QImage& image)
{
    return writePhotoFile(image, photoFilePath());
}

void takePhotoFile(CameraController& camera, std::function<void(const PhotoResult&)> done)
{
    camera.takePicture([done = std::move(done)](bool ok, const QString& pathOrError) {
        if (!ok) {
            done(failure(pathOrError));
            return;
        }
        const ImageResult loaded = loadUiImageFromFile(pathOrError);
        // The camera's full-size picture is not kept once read.
        if (!QFile::remove(pathOrError) && QFile::exists(pathOrError))
            qWarning() << "Could not remove the camera's picture" << pathOrError;
        if (!loaded.ok) {
            done(failure(loaded.error));
            return;
        }
        done(saveUiImageAsFile(loaded.image));
    });
}

} // namespace vt
