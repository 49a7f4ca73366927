// Images from packaged files and network addresses: at once, cached, or an empty place.
#include "support/pictures.h"
#include "support/scriptedserver.h"
#include "ui/images.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using vt::ImageLoader;
using vt::ImageView;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

namespace {

QByteArray pngBytes(QSize size)
{
    return vt::testing::pngBytes(size, QColor(10, 200, 30));
}

quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 1;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void packagedImageAtOnce_data();
    void packagedImageAtOnce();
    void networkImageLoadsOnceThenFromCache();
    void failureLeavesPlaceEmpty_data();
    void failureLeavesPlaceEmpty();
};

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
    const QSizeF shown = view.pixmap().deviceIndependentSize();
    if (width > 0) {
        QCOMPARE(qRound(shown.width()), width);
        QVERIFY(qAbs(shown.height() - double(width) * original.height() / original.width()) <= 1);
    } else {
        QCOMPARE(shown.toSize(), original.size());
    }
}

void TestImages::networkImageLoadsOnceThenFromCache()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("/imagenes/logo-empresa.png", Behaviour::reply(pngBytes({240, 80}), "image/png"));
    const QString address = server.baseUrl().toString() + "/imagenes/logo-empresa.png";

    ImageLoader loader;
    ImageView first(&loader, 120);
    QSignalSpy changed(&first, &ImageView::imageChanged);
    first.setSource(address);
    QVERIFY(!first.hasImage());
    QVERIFY(changed.wait(5000));
    QVERIFY(first.hasImage());
    QCOMPARE(first.pixmap().deviceIndependentSize().toSize(), QSize(120, 40));
    QCOMPARE(server.requests().size(), 1);

    // Known now: a second view and a direct load get it at once, without another request.
    ImageView second(&loader, 0);
    second.setSource(address);
    QVERIFY(second.hasImage());
    QCOMPARE(second.pixmap().size(), QSize(240, 80));
    int calls = 0;
    loader.load(address, &first, [&calls](const QPixmap& pixmap) { calls += !pixmap.isNull(); });
    QCOMPARE(calls, 1);
    QCOMPARE(server.requests().size(), 1);
}

void TestImages::failureLeavesPlaceEmpty_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("refused");
    Behaviour slow404 = Behaviour::reply("Not Found", "text/plain", 404);
    slow404.delayMs = 300;
    QTest::newRow("not found") << "/x.png" << Behaviour::reply("Not Found", "text/plain", 404)
                               << false;
    QTest::newRow("slow not found") << "/x.png" << slow404 << false;
    QTest::newRow("not an image") << "/x.png" << Behaviour::reply("<html></html>") << false;
    QTest::newRow("png cut short")
        << "/x.png" << Behaviour::reply(pngBytes({50, 50}).left(40), "image/png") << false;
    QTest::newRow("connection refused") << "/x.png" << Behaviour() << true;
    QTest::newRow("missing file") << "/no/such/file.png" << Behaviour() << false;
}

void TestImages::failureLeavesPlaceEmpty()
{
    QFETCH(QString, path);
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, refused);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on(path, behaviour);
    const bool local = path.startsWith(u"/no/");
    QString address = local ? path : server.baseUrl().toString() + path;
    if (refused)
        address = QStringLiteral("http://127.0.0.1:%1/x.png").arg(closedPort());

    ImageLoader loader;
    ImageView view(&loader, 120);
    QSignalSpy changed(&view, &ImageView::imageChanged);
    QElapsedTimer clock;
    clock.start();
    view.setSource(address);
    QVERIFY(clock.elapsed() < 200); // the screen never waits for it
    QVERIFY(!view.hasImage());
    QVERIFY(changed.count() == 1 || changed.wait(5000));
    QVERIFY(!view.hasImage());
    QVERIFY(view.pixmap().isNull());
    QCOMPARE(view.source(), address);
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
