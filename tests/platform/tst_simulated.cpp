// The demo camera: one camera with a moving picture, and generated photos that go through the
// whole registration road.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/clockinrig.h"
#include "common/routes.h"
#include "platform/simulated/simulatedcamera.h"
#include "support/fakes.h"
#include "support/harness.h"
#include "support/scriptedserver.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vt;
using namespace vt::testing;

// Each slot builds its own camera layer, so no camera state passes from one test to the next.
class TestSimulated : public QObject {
    Q_OBJECT

private slots:
    void oneCameraWithAMovingPicture()
    {
        SimulatedCameraLayer layer;
        bool ok = false;
        const QList<CameraDescription> cameras = layer.availableCameras(&ok);
        QVERIFY(ok);
        QCOMPARE(cameras.size(), 1);
        // The two calls differ in their second argument alone, so a difference between the images
        // can come from nothing else. No camera has to be opened for this.
        QVERIFY(SimulatedCameraLayer::frame({320, 180}, 0) !=
                SimulatedCameraLayer::frame({320, 180}, 700));
        QCOMPARE(SimulatedCameraLayer::frame({320, 180}, 0).size(), QSize(320, 180));
    }

    void picturesAreJpegFiles()
    {
        QTemporaryDir folder;
        SimulatedCameraLayer layer(folder.path());
        auto camera =
            layer.createController(layer.availableCameras().at(0));
        // An empty optional means the callback has not run yet, which a plain bool could not tell
        // from a failed opening.
        std::optional<bool> opened;
        camera->open([&](bool ok, const QString&) { opened = ok; });
        QTRY_COMPARE(opened, std::optional<bool>(true));
        QVERIFY(camera->isInitialized());
        std::optional<QString> path;
        // A failing QVERIFY in here leaves the lambda, not the test. The path then stays empty, so
        // the wait below fails too and ends the test.
        camera->takePicture([&](bool ok, const QString& file) {
            QVERIFY(ok);
            path = file;
        });
        QTRY_VERIFY(path);
        QVERIFY(path->startsWith(folder.path()));
        QImageReader reader(*path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1280, 720));

        // A release cancels a picture under way.
        bool late = false;
        // Control does not return to the event loop between takePicture and release, so the
        // release comes before any queued delivery of the picture.
        camera->takePicture([&](bool, const QString&) { late = true; });
        bool released = false;
        camera->release([&] { released = true; });
        QTRY_VERIFY(released);
        QVERIFY(!late);
        QVERIFY(!camera->isInitialized());
    }

    // A registration on the screen with a photo and no position, with the demo camera: the
    // service receives the generated picture, 400 pixels wide.
    void wholeRoadWithTheDemoCamera()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(QStringLiteral("confirmar_trabajador.php"), Behaviour::reply("1##Ana"));
        server.on(QStringLiteral("subir_media.php"), Behaviour::reply("1"));
        server.on(QStringLiteral("avisero.php"),
                  Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        // Settings are stored before the terminal exists, because the screen reads them when it
        // comes up. Clearing first keeps values left by another run out.
        clearStoredSettings();
        storeSettings({{QStringLiteral("usuario"), QStringLiteral("empresa-demo")},
                       {QStringLiteral("tipo_checador"), QStringLiteral("3")}});
        FakePlatform fakes;
        SimulatedCameraLayer simulated;
        // Everything but the camera stays fake. The platform keeps a plain pointer to the layer,
        // so the layer is declared before the terminal and outlives it.
        Platform platform = fakes.platform();
        platform.camera = &simulated;
        TestTerminal terminal(server.baseUrl(), platform);
        terminal.window()->prepare();
        terminal.navigator()->replaceAllNamed(routes::sinUbicacion);
        QPointer<ClockInScreen> screen = terminal.top<ClockInScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(settingsRead(screen) && cameraSessionOf(screen)->ready());

        QTest::keyClicks(passwordFieldOf(screen), QStringLiteral("1234"));
        QTest::mouseClick(entradaOf(screen), Qt::LeftButton);
        // The first operand guards the second: topDialog() is null until the dialog opens.
        QTRY_VERIFY(terminal.topDialog() &&
                    terminal.topDialog()->findChild<QLabel*>(QStringLiteral("confirmationText")));
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        QTRY_COMPARE(terminal.topMessage(), QStringLiteral("Tu Entrada se registró correctamente"));
        // The success message is awaited first, since at(0) needs a recorded upload.
        const ReceivedRequest upload = server.requestsFor(QStringLiteral("subir_media.php")).at(0);
        QBuffer photo;
        photo.setData(upload.part("file")->body);
        QImageReader reader(&photo, "png");
        // The camera's 1280 by 720 picture keeps its proportions: 720 * 400 / 1280 = 225.
        QCOMPARE(reader.size(), QSize(400, 225));
        QTRY_VERIFY(cameraSessionOf(screen)->ready()); // opened again after the upload
    }
};

QTEST_MAIN(TestSimulated)
#include "tst_simulated.moc"
