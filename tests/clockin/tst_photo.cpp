// The photo of a registration: picture file -> bitmap -> at most 400 pixels wide -> captura.png.
#include "clockin/photo.h"
#include "support/fakes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vt;
using vt::testing::FakeCameraLayer;

namespace {

// A picture with two colours chosen at random per pixel: any blending would show up as a third.
QImage twoColourImage(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    // The fixed seed gives the same pixels on every call of the same size, so a failure can be
    // repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.bounded(2) ? qRgb(230, 20, 40) : qRgb(10, 60, 220));
    }
    return image;
}

// A file that cannot be opened reads as an empty array, so a missing photo fails the signature
// check in storedSize.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tolerance absorbs what lossy JPEG does to a flat colour. It is inclusive and applies to each
// channel alone: red 230 matches 242 but not 243. Alpha is not compared.
bool similar(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 &&
           qAbs(a.blue() - b.blue()) <= 12;
}

} // namespace

// Qt Test calls init() before every test function and again before every data row; a function
// ending in _data fills the table for the one it is named after.
class TestPhoto : public QObject {
    Q_OBJECT
private slots:
    void init();

    void storedSize_data();
    void storedSize();
    void resizeGivesExactSize_data();
    void resizeGivesExactSize();
    void nearestPixelSampling();
    void undecodableInput_data();
    void undecodableInput();
    void encoderGivesNothing_data();
    void encoderGivesNothing();
    void unwritableTemporaryFolder_data();
    void unwritableTemporaryFolder();
    void secondPhotoReplacesTheFirst();
    void photoKeptPrivate();

    void fromTheCamera_data();
    void fromTheCamera();
    void noAnswerOnceTheCameraIsGone();

private:
    // One folder serves the whole run and goes with the test object. Rows reuse file names in it,
    // so a test that needs a file to be absent must remove it itself.
    QTemporaryDir inputs_;
};

void TestPhoto::init()
{
    QVERIFY(inputs_.isValid());
    // The photo path is the same for every test. Without this removal, a photo from an earlier row
    // would break the checks that a failure leaves no file.
    QFile::remove(photoFilePath());
}

// The stored height is picture height * 400 / width, with the fraction dropped, and only for
// pictures wider than 400. For 640x480 that is 480 * 400 / 640 = 300.
void TestPhoto::storedSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored");
    QTest::newRow("640x480 jpeg") << QSize(640, 480) << QByteArray("JPEG") << QSize(400, 300);
    QTest::newRow("1280x721 jpeg, 225.3 truncated")
        << QSize(1280, 721) << QByteArray("JPEG") << QSize(400, 225);
    QTest::newRow("1280x720 png") << QSize(1280, 720) << QByteArray("PNG") << QSize(400, 225);
    // A narrower picture is not enlarged, but it still leaves as PNG although it came in as BMP.
    QTest::newRow("320x240 kept, re-encoded")
        << QSize(320, 240) << QByteArray("BMP") << QSize(320, 240);
    QTest::newRow("exactly 400 wide kept")
        << QSize(400, 533) << QByteArray("JPEG") << QSize(400, 533);
    // This row tells truncation from rounding: 1000 * 400 / 401 is 997.5, which rounding would
    // turn into 998.
    QTest::newRow("401 wide reduced") << QSize(401, 1000) << QByteArray("PNG") << QSize(400, 997);
    QTest::newRow("portrait") << QSize(480, 640) << QByteArray("JPEG") << QSize(400, 533);
}

void TestPhoto::storedSize()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);

    // The extension follows the format, so "JPEG" gives picture.jpeg; save() is told the format as
    // well and does not have to derive it from the name.
    const QString input = inputs_.filePath(QStringLiteral("picture.") + format.toLower());
    QVERIFY(twoColourImage(picture.width(), picture.height()).save(input, format.constData()));

    const ImageResult loaded = loadUiImageFromFile(input);
    QVERIFY2(loaded.ok, qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), picture); // full size

    // Loading keeps the full size; the reduction to 400 belongs to this step.
    const PhotoResult saved = saveUiImageAsFile(loaded.image);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(saved.path, photoFilePath());
    QVERIFY(readAll(saved.path).startsWith("\x89PNG\r\n\x1a\n"));
    // The reader examines the file on disk, so format and size are those of the stored photo and
    // not of a bitmap still in memory.
    QImageReader reader(saved.path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), stored);
}

// The resize always gives a width of 400 and takes the height from its caller. Working out that
// height, and leaving narrow pictures alone, is done outside it.
void TestPhoto::resizeGivesExactSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("height");
    QTest::newRow("down") << QSize(1280, 720) << 225;
    // Enlarging works here, although saveUiImageAsFile keeps a 320 wide picture as it is.
    QTest::newRow("up") << QSize(100, 50) << 200;
    QTest::newRow("one line") << QSize(1280, 720) << 1;
    // Keeping the proportions of 640x480 would give 300 lines; the requested 999 wins.
    QTest::newRow("aspect ignored") << QSize(640, 480) << 999;
}

void TestPhoto::resizeGivesExactSize()
{
    QFETCH(QSize, source);
    QFETCH(int, height);
    const QImage result = _resizeImage(twoColourImage(source.width(), source.height()), height);
    QCOMPARE(result.size(), QSize(400, height));
}

// With nearest-pixel sampling each stored pixel is a copy of one source pixel, so a two-colour
// source can only give the same two colours. Smoothing would mix neighbours into new ones.
void TestPhoto::nearestPixelSampling()
{
    // The widths shrink by 3.2, 2.5 and 1.6. None is a whole number, so sample positions fall
    // between source pixels, where a smoothing filter would blend.
    const QList<QImage> sources{
        twoColourImage(1280, 720), twoColourImage(1000, 333),
        twoColourImage(640, 480, QImage::Format_ARGB32), // an alpha channel takes another path
        twoColourImage(640, 480).convertToFormat(QImage::Format_Indexed8)};
    for (const QImage& source : sources) {
        const PhotoResult saved = saveUiImageAsFile(source);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QImage stored(saved.path);
        QVERIFY(!stored.isNull());
        // Alpha is forced to opaque before a colour enters the set, because qRgb() gives opaque
        // values and only red, green and blue matter here.
        QSet<QRgb> colours;
        for (int y = 0; y < stored.height(); ++y) {
            for (int x = 0; x < stored.width(); ++x)
                colours.insert(stored.pixel(x, y) | 0xff000000u);
        }
        // Both colours must be present, so a photo of a single colour fails too. The parentheses
        // around the set keep the macro from splitting its arguments at the comma.
        QCOMPARE(colours, (QSet<QRgb>{qRgb(230, 20, 40), qRgb(10, 60, 220)}));
    }
}

void TestPhoto::undecodableInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("text") << QByteArray("esto no es una imagen")
                          << QStringLiteral("No se pudo decodificar la foto");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("No se pudo decodificar la foto");
    QByteArray cut;
    {
        // The inner block destroys the buffer, and so closes it, before the bytes are cut.
        QBuffer buffer(&cut);
        buffer.open(QIODevice::WriteOnly);
        twoColourImage(64, 64).save(&buffer, "PNG");
    }
    // A PNG starts with an 8 byte signature and a 25 byte header chunk, 33 in all. Forty bytes
    // therefore hold a complete header with the picture size but no complete pixel data, so the
    // failure has to come from decoding.
    QTest::newRow("cut short") << cut.left(40) << QStringLiteral("No se pudo decodificar la foto");
    // The marker stands for no file at all. Its expected text is only the beginning of the
    // message, which is why the test compares with startsWith.
    QTest::newRow("missing file") << QByteArray("<missing>")
                                  << QStringLiteral("No se pudo abrir la foto: ");
}

void TestPhoto::undecodableInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = inputs_.filePath(QStringLiteral("broken.jpg"));
    // init() removes only the photo, so the file written by the previous row would still be here
    // and the missing-file row would find it.
    QFile::remove(path);
    if (bytes != "<missing>") {
        // The file object ends with this block, which flushes and closes it before the loader
        // opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const ImageResult loaded = loadUiImageFromFile(path);
    QVERIFY(!loaded.ok);
    QVERIFY(loaded.image.isNull());
    QVERIFY2(loaded.error.startsWith(error), qPrintable(loaded.error));
}

void TestPhoto::encoderGivesNothing_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("empty bitmap") << QImage();
    // 2 * 400 / 1000 is 0.8, which truncates to a height of 0. Nothing can be encoded from that,
    // so it ends in the same message as an empty bitmap.
    QTest::newRow("height truncated to 0") << twoColourImage(1000, 2);
}

void TestPhoto::encoderGivesNothing()
{
    QFETCH(QImage, image);
    const PhotoResult saved = saveUiImageAsFile(image);
    QVERIFY(!saved.ok);
    QCOMPARE(saved.error, QStringLiteral("No se pudo convertir la imagen."));
    QVERIFY(!QFile::exists(photoFilePath()));
}

void TestPhoto::unwritableTemporaryFolder_data()
{
    QTest::addColumn<QString>("path");        // "" : no temporary folder
    QTest::addColumn<bool>("folderInTheWay"); // a folder named captura.png already there
    QTest::addColumn<QString>("error");
    QTest::newRow("captura.png is a folder")
        << photoFilePath() << true << QStringLiteral("No se pudo guardar la foto: ");
    QTest::newRow("no temporary folder")
        << QString() << false
        << QStringLiteral("No se pudo guardar la foto: no hay carpeta temporal.");
    // The parent folders are missing, and writing must fail rather than create them.
    QTest::newRow("folder does not exist")
        << inputs_.filePath(QStringLiteral("no/such/folder/captura.png")) << false
        << QStringLiteral("No se pudo guardar la foto: ");
#ifdef Q_OS_LINUX
    // Not even root creates files there.
    QTest::newRow("read-only file system") << QStringLiteral("/proc/captura.png") << false
                                           << QStringLiteral("No se pudo guardar la foto: ");
#endif
}

void TestPhoto::unwritableTemporaryFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, folderInTheWay);
    QFETCH(QString, error);
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(path));
    // The path is passed in directly because saveUiImageAsFile offers no choice of place.
    const PhotoResult saved = writePhotoFile(twoColourImage(640, 480), path);
    // This cleanup comes before the checks because a failing QVERIFY returns at once. The folder
    // would then stay in the photo's place, and init() cannot clear it, since QFile::remove does
    // not delete folders.
    if (folderInTheWay)
        QDir(path).removeRecursively();
    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.startsWith(error), qPrintable(saved.error));
    QVERIFY2(saved.error.size() > QStringLiteral("No se pudo guardar la foto: ").size(),
             qPrintable(saved.error));
}

void TestPhoto::secondPhotoReplacesTheFirst()
{
    QImage red(640, 480, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The widths differ so that the size alone tells the photos apart: red gives 640x480 ->
    // 400x300, blue gives 500x480 -> 400x384.
    QImage blue(500, 480, QImage::Format_RGB32);
    blue.fill(Qt::blue);

    const PhotoResult first = saveUiImageAsFile(red);
    QVERIFY(first.ok);
    // The bytes are read now because the second save overwrites this same path.
    const QByteArray firstBytes = readAll(first.path);
    const PhotoResult second = saveUiImageAsFile(blue);
    QVERIFY(second.ok);
    QCOMPARE(second.path, first.path);
    QVERIFY(readAll(second.path) != firstBytes);
    const QImage stored(second.path);
    QCOMPARE(stored.size(), QSize(400, 384));
    // The colour can be compared exactly, as PNG is lossless and the source is one flat colour.
    QCOMPARE(QColor(stored.pixel(200, 200)), QColor(Qt::blue));
}

// The photo lives in a folder of the terminal's own, which only its user can open, inside the
// system's temporary folder.
void TestPhoto::photoKeptPrivate()
{
    const PhotoResult saved = saveUiImageAsFile(twoColourImage(640, 480));
    QVERIFY2(saved.ok, qPrintable(saved.error));
    const QFileInfo file(saved.path);
    QCOMPARE(file.fileName(), QStringLiteral("captura.png"));
    const QFileInfo folder(file.absolutePath());
    // The private folder sits directly in the system's temporary folder, with no level in between.
    QCOMPARE(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QVERIFY(folder.isDir());
    QCOMPARE(folder.ownerId(), file.ownerId());
    QCOMPARE(photoFilePath(), saved.path); // the same folder for the whole run
    // The mask leaves only the owner's bits, since permissions() also reports those of the current
    // user, the group and others.
    QCOMPARE(folder.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Everything above is checked on every system; the skip ends the test before the two checks on
    // the rights of others.
    if (!vt::testing::rightsOfOthersKept())
        QSKIP("This system keeps no rights to check (Wine gives every folder to everyone); on "
              "Windows the folder's access list is checked");
    QCOMPARE(vt::testing::rightsOfOthers(folder.absoluteFilePath()), QFile::Permissions());
    QCOMPARE(vt::testing::rightsOfOthers(file.absoluteFilePath()), QFile::Permissions());
}

void TestPhoto::fromTheCamera_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("cameraError");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QString>("error");
    QTest::newRow("jpeg 640x480") << QSize(640, 480) << QByteArray("JPEG") << true << QString()
                                  << QSize(400, 300) << QString();
    QTest::newRow("png 320x240") << QSize(320, 240) << QByteArray("PNG") << true << QString()
                                 << QSize(320, 240) << QString();
    QTest::newRow("camera failure passed on as is")
        << QSize(640, 480) << QByteArray("JPEG") << true
        << QStringLiteral("Se desconectó el dispositivo") << QSize()
        << QStringLiteral("Se desconectó el dispositivo");
    QTest::newRow("camera not open") << QSize(640, 480) << QByteArray("JPEG") << false << QString()
                                     << QSize() << QStringLiteral("La cámara no está activa.");
}

void TestPhoto::fromTheCamera()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(bool, open);
    QFETCH(QString, cameraError);
    QFETCH(QSize, stored);
    QFETCH(QString, error);

    // The layer is declared before the controller and therefore outlives it, as locals are
    // destroyed in reverse order.
    FakeCameraLayer layer;
    layer.pictureSize = picture;
    layer.pictureFormat = format;
    layer.pictureError = cameraError;
    auto camera = layer.createController(layer.addCamera(QStringLiteral("Cámara 1")));
    if (open) {
        bool opened = false;
        camera->open([&](bool ok, const QString&) { opened = ok; });
        QTRY_VERIFY(opened);
    }

    // Two photos in a row: same file name, each with its own picture.
    for (int shot = 1; shot <= 2; ++shot) {
        // A fresh empty result for each shot keeps the first answer from passing as the second.
        std::optional<PhotoResult> result;
        takePhotoFile(*camera, [&](const PhotoResult& r) { result = r; });
        QVERIFY(!result); // asynchronous, like the camera
        QTRY_VERIFY(result.has_value());
        // Failure rows end at the first shot, so the stored size in their row is never read and
        // the picture count below applies to successful rows only.
        if (!error.isEmpty()) {
            QVERIFY(!result->ok);
            QCOMPARE(result->error, error);
            QVERIFY(!QFile::exists(photoFilePath()));
            return;
        }
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(result->path, photoFilePath());
        const QImage photo(result->path);
        QCOMPARE(photo.size(), stored);
        // Bottom-right is the shot's own colour, top-left the black quarter.
        QVERIFY(similar(photo.pixel(photo.width() - 5, photo.height() - 5),
                        FakeCameraLayer::shotColour(shot)));
        QVERIFY(similar(photo.pixel(5, 5), Qt::black));
    }
    QCOMPARE(layer.picturesTaken, 2);
    QVERIFY(!QFile::exists(layer.picturePath())); // the camera's picture, once read, is gone
}

void TestPhoto::noAnswerOnceTheCameraIsGone()
{
    FakeCameraLayer layer;
    auto camera = layer.createController(layer.addCamera(QStringLiteral("Cámara 1")));
    bool opened = false;
    camera->open([&](bool ok, const QString&) { opened = ok; });
    QTRY_VERIFY(opened);
    bool called = false;
    takePhotoFile(*camera, [&](const PhotoResult&) { called = true; });
    // The controller is destroyed while the photo is still pending; the callback must not run
    // after that.
    camera.reset();
    QCOMPARE(layer.controllersAlive, 0);
    // qWait keeps the event loop running, so an answer still queued would be delivered within
    // these 50 ms and set the flag.
    QTest::qWait(50);
    QVERIFY(!called);
}

QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
