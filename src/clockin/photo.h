#pragma once
#include <QImage>
#include <QString>
#include <functional>

namespace vt {

class CameraController;

// The photo of a registration: a PNG at most 400 pixels wide, "captura.png" in the terminal's
// private temporary folder (privateTempFolder), replaced by every new photo.
inline constexpr int kPhotoMaxWidth = 400;

// How a photo step ended: ok with the file, or the failure's text (shown after
// "Error al tomar la foto: ").
struct PhotoResult {
    bool ok = false;
    QString path;
    QString error;
};

struct ImageResult {
    bool ok = false;
    QImage image;
    QString error;
};

// Reads all bytes of the file and decodes them (any format Qt reads) at full size.
ImageResult loadUiImageFromFile(const QString& path);

// A new bitmap exactly kPhotoMaxWidth x targetHeight: the whole source drawn into it with
// nearest-pixel sampling, full opacity, normal blending.
QImage _resizeImage(const QImage& source, int targetHeight);

// "<private temporary folder>/captura.png"; empty when there is no such folder.
QString photoFilePath();

// Reduces the bitmap to kPhotoMaxWidth pixels wide when it is wider, encodes it as PNG and writes
// it to photoFilePath(), creating (readable by its owner only) or replacing the file.
PhotoResult saveUiImageAsFile(const QImage& image);

// saveUiImageAsFile writing to any path (the benchmark tool uses it).
PhotoResult writePhotoFile(const QImage& image, const QString& path);

// QImageWriter "quality" of the photo's PNG: zlib level 1 (see photo.cpp).
inline constexpr int kPhotoPngQuality = 85;

// The PNG bytes of the (reduced) photo; empty when the encoder produced nothing. pngQuality is
// only for measurements.
QByteArray encodePhotoPng(const QImage& image, int pngQuality = kPhotoPngQuality);

// The photo step of a registration: picture from the camera, loadUiImageFromFile,
// saveUiImageAsFile. The camera's picture file is removed once read. done gets the PNG file or
// the failure's text (a camera failure text as the camera gave it). No answer when the camera
// controller goes away first.
void takePhotoFile(CameraController& camera, std::function<void(const PhotoResult&)> done);

} // namespace vt
