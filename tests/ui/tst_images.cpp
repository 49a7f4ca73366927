// Images from packaged files and network addresses: at once, cached, or an empty place.
#include "support/pictures.h"
#include "support/scriptedserver.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using vt::ImageLoader;
using vt::ImageView;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

namespace {

// The generated pictures of the network and failure tests share one colour; only their size
// matters to the checks.
QByteArray pngBytes(QSize size)
{
    return vt::testing::pngBytes(size, QColor(10, 200, 30));
}

// The system picks a free port, and it is released when `probe` goes out of scope on return, so a
// later connection finds no listener. Port 1 is the fallback when listening fails.
quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 1;
}

} // namespace

// The tests follow an address from a view through the loader to imageChanged or a callback. Each
// one declares the loader before the views that hold a pointer to it, so the views are destroyed
// first.
class TestImages : public QObject {
    Q_OBJECT

private slots:
    void packagedImageAtOnce_data();
    void packagedImageAtOnce();
    void networkImageLoadsOnceThenFromCache_data();
    void networkImageLoadsOnceThenFromCache();
    void failureLeavesPlaceEmpty_data();
    void failureLeavesPlaceEmpty();
    void appBarLogoFitsTheBar_data();
    void appBarLogoFitsTheBar();
};

// A width of 0 asks for the picture at its own size; every picture is tried both ways.
void TestImages::packagedImageAtOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("width");
    for (const char* name : {"logo", "login", "btnentrada", "btnsalida", "foto-perfil"}) {
        const QString source = QStringLiteral(":/assets/%1.png").arg(QLatin1String(name));
        QTest::addRow("%s at 120", name) << source << 120;
        QTest::addRow("%s at own size", name) << source << 0;
    }
}

void TestImages::packagedImageAtOnce()
{
    QFETCH(QString, source);
    QFETCH(int, width);
    // Decoded by Qt directly, to have the true size to compare the view with.
    const QImage original(source);
    QVERIFY(!original.isNull());

    ImageLoader loader;
    QObject context;
    int calls = 0;
    loader.load(source, &context, [&calls](const QPixmap& pixmap) {
        ++calls;
        QVERIFY(!pixmap.isNull());
    });
    QCOMPARE(calls, 1); // before the call returned

    ImageView view(&loader, width);
    view.setSource(source);
    QVERIFY(view.hasImage());
    // Device-independent, so the expected width of 120 also holds where the pixmap carries a
    // device pixel ratio above 1.
    const QSizeF shown = view.pixmap().deviceIndependentSize();
    if (width > 0) {
        QCOMPARE(qRound(shown.width()), width);
        // One pixel of slack for rounding the scaled height to a whole number.
        QVERIFY(qAbs(shown.height() - double(width) * original.height() / original.width()) <= 1);
    } else {
        QCOMPARE(shown.toSize(), original.size());
    }
}

void TestImages::networkImageLoadsOnceThenFromCache_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("at120"); // shown 120 wide
    QTest::newRow("a logo") << QSize(240, 80) << QSize(120, 40);
    // 11.4 MB decoded: more than QPixmapCache would take with its default limit.
    QTest::newRow("a large photo") << QSize(2000, 1500) << QSize(120, 90);
}

void TestImages::networkImageLoadsOnceThenFromCache()
{
    QFETCH(QSize, image);
    QFETCH(QSize, at120);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("/imagenes/logo-empresa.png", Behaviour::reply(pngBytes(image), "image/png"));
    const QString address = server.baseUrl().toString() + "/imagenes/logo-empresa.png";

    ImageLoader loader;
    ImageView first(&loader, 120);
    // Created before setSource(), since a spy records only the signals sent after it exists.
    QSignalSpy changed(&first, &ImageView::imageChanged);
    first.setSource(address);
    QVERIFY(!first.hasImage());
    QVERIFY(changed.wait(5000));
    QVERIFY(first.hasImage());
    QCOMPARE(first.pixmap().deviceIndependentSize().toSize(), at120);
    QCOMPARE(server.requests().size(), 1);

    // Known now: a second view and a direct load get it at once, without another request.
    ImageView second(&loader, 0);
    second.setSource(address);
    QVERIFY(second.hasImage());
    // Width 0 shows the cached picture in full, so the cache must hold the original and not the
    // copy scaled to 120 for the first view.
    QCOMPARE(second.pixmap().size(), image);
    int calls = 0;
    // Counts only pictures that are not null, and it is compared straight away: a cached picture
    // has to arrive before load() returns.
    loader.load(address, &first, [&calls](const QPixmap& pixmap) { calls += !pixmap.isNull(); });
    QCOMPARE(calls, 1);
    QCOMPARE(server.requests().size(), 1);

    // Until the cache is emptied: then the image is asked for again.
    loader.clearCache();
    ImageView third(&loader, 0);
    QSignalSpy thirdChanged(&third, &ImageView::imageChanged);
    third.setSource(address);
    // Empty again right after setSource(), which shows that clearCache() dropped the picture; the
    // second request below confirms it.
    QVERIFY(!third.hasImage());
    QVERIFY(thirdChanged.wait(5000));
    QVERIFY(third.hasImage());
    QCOMPARE(server.requests().size(), 2);
}

void TestImages::failureLeavesPlaceEmpty_data()
{
    // The address: %1 the server's base address, %2 a folder holding image.png, %3 the file
    // address of that folder, %4 a closed port.
    QTest::addColumn<QString>("address");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("inFolder"); // relative addresses are read from the folder
    Behaviour slow404 = Behaviour::reply("Not Found", "text/plain", 404);
    // Longer than the 200 ms that setSource() is allowed below, so a view that waited for the
    // answer would fail this row.
    slow404.delayMs = 300;
    // For the rows whose address does not lead to the test server; it is registered there all the
    // same but plays no part.
    const Behaviour none;
    QTest::newRow("not found") << "%1/x.png" << Behaviour::reply("Not Found", "text/plain", 404)
                               << false;
    QTest::newRow("slow not found") << "%1/x.png" << slow404 << false;
    QTest::newRow("not an image") << "%1/x.png" << Behaviour::reply("<html></html>") << false;
    // The first 40 bytes hold the PNG signature (8) and the whole header chunk (25) but no
    // complete pixel data: the size can be read, the picture cannot.
    QTest::newRow("png cut short")
        << "%1/x.png" << Behaviour::reply(pngBytes({50, 50}).left(40), "image/png") << false;
    QTest::newRow("connection refused") << "http://127.0.0.1:%4/x.png" << none << false;
    // Only network addresses are loaded: never a file of this computer.
    QTest::newRow("missing file") << "/no/such/file.png" << none << false;
    QTest::newRow("file by path") << "%2/image.png" << none << false;
    QTest::newRow("file by address") << "%3/image.png" << none << false;
    QTest::newRow("file by relative path") << "image.png" << none << true;
    QTest::newRow("other scheme") << "ftp://127.0.0.1:%4/image.png" << none << false;
}

void TestImages::failureLeavesPlaceEmpty()
{
    QFETCH(QString, address);
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, inFolder);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("/x.png", behaviour);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A real picture lies in the folder, so the "file by" rows stay empty because the address is
    // refused and not because the file is missing.
    QVERIFY(QImage::fromData(pngBytes({50, 50})).save(folder.filePath("image.png")));
    // Each row uses at most one or two of the marks; replacing one that is absent changes nothing.
    // "%2/image.png" becomes the folder's path followed by "/image.png".
    address.replace("%1", server.baseUrl().toString())
        .replace("%2", folder.path())
        .replace("%3", QUrl::fromLocalFile(folder.path()).toString())
        .replace("%4", QString::number(closedPort()));
    const QString workingFolder = QDir::currentPath();
    if (inFolder)
        QVERIFY(QDir::setCurrent(folder.path()));
    // Runs on every way out, failed checks included. Being declared after `folder`, it leaves that
    // folder before the folder is deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });

    ImageLoader loader;
    ImageView view(&loader, 120);
    QSignalSpy changed(&view, &ImageView::imageChanged);
    QElapsedTimer clock;
    clock.start();
    view.setSource(address);
    QVERIFY(clock.elapsed() < 200); // the screen never waits for it
    QVERIFY(!view.hasImage());
    // The failure may be announced inside setSource() or later. The count is looked at first
    // because wait() sees only signals that come after it starts.
    QVERIFY(changed.count() == 1 || changed.wait(5000));
    QVERIFY(!view.hasImage());
    QVERIFY(view.pixmap().isNull());
    QCOMPARE(view.source(), address);
    int calls = 0;
    // A failure also reaches a direct caller, as one call with a null pixmap; it may need the
    // event loop, hence the retrying compare.
    loader.load(address, &view, [&calls](const QPixmap& pixmap) { calls += pixmap.isNull(); });
    QTRY_COMPARE(calls, 1);
}

// The bar is 56 high. 240x80 at 120 wide is 40 high and fits; 200x200 would be 120 high, so it
// becomes 56x56; 100x400 becomes 100 * 56 / 400 = 14 wide. 10x40 has the same proportions and is
// enlarged to the same 14x56.
void TestImages::appBarLogoFitsTheBar_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("wide") << QSize(240, 80) << QSize(120, 40);
    QTest::newRow("exactly the bar") << QSize(240, 112) << QSize(120, 56);
    QTest::newRow("square") << QSize(200, 200) << QSize(56, 56);
    QTest::newRow("tall") << QSize(100, 400) << QSize(14, 56);
    QTest::newRow("small and tall") << QSize(10, 40) << QSize(14, 56);
}

// The whole logo in the bar: 120 wide when it fits, else as high as the bar, in its own
// proportions; never cut.
void TestImages::appBarLogoFitsTheBar()
{
    QFETCH(QSize, image);
    QFETCH(QSize, drawn);
    // Green with a red top band and a blue bottom band: a cut logo loses one of them.
    QImage logo(image, QImage::Format_RGB32);
    logo.fill(QColor(10, 200, 30));
    // An eighth of the height, so the bands survive scaling: 400 gives 50 rows, still 7 when drawn
    // 56 high.
    const int band = std::max(2, image.height() / 8);
    for (int y = 0; y < band; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            logo.setPixel(x, y, qRgb(230, 0, 0));
            logo.setPixel(x, image.height() - 1 - y, qRgb(0, 0, 230));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("/imagenes/logo.png", Behaviour::reply(bytes, "image/png"));

    ImageLoader loader;
    vt::AppBar bar(&loader);
    bar.resize(vt::style::windowWidth, vt::AppBar::barHeight);
    // White does not occur in the logo, so each pixel that is not white counts as part of it.
    bar.setBackground(Qt::white);
    QSignalSpy changed(bar.logo(), &ImageView::imageChanged);
    bar.setLogo(server.baseUrl().toString() + "/imagenes/logo.png");
    QVERIFY(changed.wait(5000));
    QVERIFY(bar.logo()->hasImage());

    const QImage shown = bar.grab().toImage();
    // Also shows that the grab is not scaled, which the comparisons of image pixels with widget
    // coordinates below depend on.
    QCOMPARE(shown.height(), vt::AppBar::barHeight);
    QRect ink;
    bool red = false;
    bool blue = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c == Qt::white)
                continue;
            // Grows to the smallest rectangle around all the logo's pixels.
            ink |= QRect(x, y, 1, 1);
            // Wide thresholds accept the colours blended at the edges by smooth scaling, yet the
            // green middle part passes neither test.
            red = red || (c.red() > 150 && c.green() < 80 && c.blue() < 80);
            blue = blue || (c.blue() > 150 && c.red() < 80 && c.green() < 80);
        }
    }
    QVERIFY2(red && blue, "the logo is cut");
    QVERIFY2(qAbs(ink.width() - drawn.width()) <= 1 && qAbs(ink.height() - drawn.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(bar.rect().contains(ink));
    QVERIFY(qAbs(ink.center().x() - bar.width() / 2) <= 1); // centred as the title
    QVERIFY(qAbs(ink.center().y() - bar.height() / 2) <= 1);
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
