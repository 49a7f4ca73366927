// photo-pipeline <input> <output>: the terminal's photo step on one picture file, writing the
// PNG to <output> instead of the temporary captura.png. For whole-process timings.
// photo-pipeline --make-picture <width> <height> <output.jpg>: writes a camera-like test JPEG.
#include "benchimages.h"
#include "clockin/photo.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--make-picture")) {
        const QImage picture = vt::bench::cameraLikePicture(args[2].toInt(), args[3].toInt());
        return picture.save(args[4], "JPEG", 90) ? 0 : 1;
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: photo-pipeline <input> <output>\n"
                             "       photo-pipeline --make-picture <width> <height> <out.jpg>\n");
        return 2;
    }
    const vt::ImageResult loaded = vt::loadUiImageFromFile(args[1]);
    if (!loaded.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.error));
        return 1;
    }
    const vt::PhotoResult saved = vt::writePhotoFile(loaded.image, args[2]);
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.error));
        return 1;
    }
    return 0;
}
