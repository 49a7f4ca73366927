// The camera and the location come and go while the terminal runs: one table, driven through the
// real clock-in screens with the fake platform layers. Each row checks what the worker sees while
// the device is away, that nothing stays frozen or covered, and that a registration works again
// once the device is back, without restarting the terminal.
#include "clockinrig.h"
#include "support/scriptedserver.h"

#include <QProgressBar>

using namespace vt;
using namespace vt::testing;

namespace {

// What happens to the device in a row. The value picks the branch in the two switches that take
// the device away, the checks made meanwhile and the switch that brings it back, so a new value
// needs a look at all of these.
enum class Device {
    CameraMissingAtStart,
    CameraBusy,
    CameraLostWhilePreviewing,
    PictureFails,
    LocationServiceOff,
    LocationPermissionDenied,
    FirstFixSlow,
    FixLost,
    PausedAndResumed,
};

const QString kNoCamera = QStringLiteral("No se encontraron cámaras disponibles.");

} // namespace

// Test columns hold their values through Qt's metatype system, so addColumn and QFETCH can carry
// Device. The macro has to stay at global scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Device)

class TestDevices : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each row, also when a QVERIFY has left the test early, so a photo
    // from one row is not there for the next. Removing a file that does not exist only returns
    // false.
    void cleanup()
    {
        flushDeletes();
        QFile::remove(photoPath());
    }

    void devicesComeAndGo_data()
    {
        // The values streamed into a row must follow this order and these types: route, device,
        // shown.
        QTest::addColumn<QString>("route");
        QTest::addColumn<Device>("device");
        QTest::addColumn<QString>("shown"); // what the worker reads while it is away ("": nothing)
        QTest::newRow("camera missing at start")
            << routes::completo << Device::CameraMissingAtStart << kNoCamera;
        // The expected text ends in the error that the test later puts into openErrors,
        // "Dispositivo ocupado"; change both together. The picture row pairs with pictureError in
        // the same way.
        QTest::newRow("camera busy in another program")
            << routes::completo << Device::CameraBusy
            << "Error al inicializar la cámara: Dispositivo ocupado";
        QTest::newRow("camera lost while previewing")
            << routes::completo << Device::CameraLostWhilePreviewing << kNoCamera;
        QTest::newRow("camera fails at the picture")
            << routes::completo << Device::PictureFails << "Error al tomar la foto: Fallo del sensor";
        QTest::newRow("SinUbicacion, camera busy")
            << routes::sinUbicacion << Device::CameraBusy
            << "Error al inicializar la cámara: Dispositivo ocupado";
        QTest::newRow("SinUbicacion, camera lost")
            << routes::sinUbicacion << Device::CameraLostWhilePreviewing << kNoCamera;
        QTest::newRow("location service off")
            << routes::completo << Device::LocationServiceOff << "";
        QTest::newRow("location permission denied")
            << routes::completo << Device::LocationPermissionDenied << "";
        QTest::newRow("first fix slow") << routes::completo << Device::FirstFixSlow << "";
        QTest::newRow("fix lost") << routes::completo << Device::FixLost << "";
        QTest::newRow("SinFoto, location service off")
            << routes::sinFoto << Device::LocationServiceOff << "";
        QTest::newRow("paused and resumed") << routes::completo << Device::PausedAndResumed << "";
        QTest::newRow("SinFoto, paused and resumed")
            << routes::sinFoto << Device::PausedAndResumed << "";
    }

    // Runs one row in four steps: take the device away, check the screen meanwhile, give the
    // device back, then make a complete registration. A failed check returns at once, so later
    // steps can rely on the earlier ones.
    void devicesComeAndGo()
    {
        QFETCH(QString, route);
        QFETCH(Device, device);
        QFETCH(QString, shown);
        // Declared before the rig, so it is destroyed after it and the terminal has a server for
        // its whole life.
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        Rig rig(server.baseUrl(), {}, device == Device::CameraMissingAtStart ? 0 : 1, fastTimings(),
                route);
        FakeCameraLayer& camera = rig.fakes.camera;
        FakeGeolocation& geo = rig.fakes.geolocation;
        // first() must not be called on an empty list, which is what the row without a camera has.
        // The empty description is harmless there, because only the busy case uses the id.
        const CameraDescription first =
            camera.cameras.isEmpty() ? CameraDescription{} : camera.cameras.first();

        // The device goes away (at start, or once the screen is ready).
        switch (device) {
        case Device::CameraMissingAtStart:
            break;
        case Device::CameraBusy:
            camera.openErrors.insert(first.id, QStringLiteral("Dispositivo ocupado"));
            break;
        case Device::LocationServiceOff:
            geo.serviceEnabled = false;
            break;
        case Device::LocationPermissionDenied:
            geo.permission = LocationPermission::Denied;
            break;
        case Device::FirstFixSlow:
            geo.manualPositions = true;
            break;
        // The remaining cases need a screen that is already running; the second switch handles
        // them after waitReady.
        default:
            break;
        }
        rig.open();
        QTRY_VERIFY(settingsRead(rig.screen));
        switch (device) {
        case Device::CameraLostWhilePreviewing:
            QVERIFY(rig.waitReady());
            // Both the running controller and the list of cameras go, so this row expects the same
            // "no cameras" text as a terminal started without one.
            camera.lastController->lose();
            camera.cameras.clear();
            break;
        case Device::PictureFails:
            QVERIFY(rig.waitReady());
            camera.pictureError = QStringLiteral("Fallo del sensor");
            break;
        case Device::FixLost:
            QVERIFY(rig.waitReady());
            geo.manualPositions = true;
            break;
        case Device::PausedAndResumed:
            QVERIFY(rig.waitReady());
            rig.fakes.lifecycle.emitState(Lifecycle::State::Paused);
            // Moved while paused, so a latitude of 10 later on can only come from a reading made
            // after the pause.
            geo.position = {10, 20};
            break;
        default:
            break;
        }

        // While it is away.
        const bool locating = device == Device::LocationServiceOff ||
                              device == Device::LocationPermissionDenied ||
                              device == Device::FirstFixSlow;
        if (locating) {
            QTRY_VERIFY(tomandoUbicacionShown(rig.screen));
            QVERIFY(!entradaOf(rig.screen)->isVisible());
            // A slow fix is left out: its service and permission are both in order, so the row
            // does not expect the settings page.
            if (device != Device::FirstFixSlow)
                QTRY_VERIFY(rig.fakes.shell.locationSettingsOpened > 0);
        } else if (device == Device::FixLost) {
            // A registration still works with the last position; the next start-up of the
            // camera waits for a fix.
            rig.press(QStringLiteral("Entrada"), QStringLiteral("1111"));
            QVERIFY(rig.waitForConfirmation());
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            // The missing fix must not hide the buttons once the registration is done.
            QVERIFY(entradaOf(rig.screen)->isVisible());
        } else if (device == Device::CameraLostWhilePreviewing ||
                   device == Device::PictureFails) {
            // The worker finds out at the next press.
            rig.press(QStringLiteral("Entrada"), QStringLiteral("1111"));
        }
        // Busy and missing cameras are reported without a press, as part of the start-up; the lost
        // camera and the failed picture needed the press above.
        if (!shown.isEmpty()) {
            QVERIFY(rig.waitForMessage(shown));
            QVERIFY(!rig.overlay()->isShown());
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        } else {
            // For the lost fix this runs after both of its dialogs were accepted, so no message
            // may be left here either.
            QCOMPARE(rig.terminal->topMessage(), QString());
        }
        QTRY_COMPARE(rig.nav()->top(), rig.screen.data());
        QVERIFY(!rig.overlay()->isShown());
        // The steps below press buttons again, so the earlier press has to be released first.
        QTRY_VERIFY(!pressHeld(rig.screen));

        // The device comes back.
        switch (device) {
        case Device::CameraMissingAtStart:
        case Device::CameraLostWhilePreviewing:
            camera.addCamera(QStringLiteral("Cámara USB"));
            break;
        case Device::CameraBusy:
            camera.openErrors.clear();
            break;
        case Device::PictureFails:
            camera.pictureError.clear();
            break;
        case Device::LocationServiceOff:
            geo.serviceEnabled = true;
            rig.fakes.lifecycle.resume(); // back from the settings page
            break;
        case Device::LocationPermissionDenied:
            geo.permission = LocationPermission::WhileInUse;
            rig.fakes.lifecycle.resume();
            break;
        case Device::FirstFixSlow:
        case Device::FixLost:
            // The position is set before answerPositions, so a request answered by that call gets
            // 10, 20 and not the old place.
            geo.position = {10, 20};
            geo.manualPositions = false;
            geo.answerPositions();
            break;
        case Device::PausedAndResumed:
            rig.fakes.lifecycle.resume();
            break;
        }
        // A camera that was missing, busy or lost is looked for again at the next press.
        if (cameraSessionOf(rig.screen) && !cameraSessionOf(rig.screen)->ready())
            rig.press(QStringLiteral("Salida"), QStringLiteral("2222"));
        QVERIFY(rig.waitReady());
        // Neither device is used with SinUbicacion in the table, so locationOf can be dereferenced
        // here. Without a reading value_or gives 0, which differs from 10, and the comparison is
        // tried again until it times out.
        if (device == Device::PausedAndResumed || device == Device::FirstFixSlow)
            QTRY_COMPARE(locationOf(rig.screen)->latitude().value_or(0), 10.0);

        // The next registration works.
        server.clearRequests();
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Salida"), QStringLiteral("2222")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Salida se registró correctamente")));
        QVERIFY(!rig.overlay()->isShown());
        const ReceivedRequest upload = server.requestsFor(kUpload).value(0);
        const bool located = locationOf(rig.screen) != nullptr;
        // With a preview the upload is read as multipart, since it carries the photo as well;
        // without one the value is a plain form field.
        const QString value2 = previewOf(rig.screen)
                                   ? QString::fromUtf8(upload.part("value2")->body)
                                   : upload.field("value2");
        // The fix lost is read again where a camera start-up follows the registration.
        if (located && (device == Device::FirstFixSlow || device == Device::PausedAndResumed ||
                        (device == Device::FixLost && previewOf(rig.screen))))
            QCOMPARE(value2, QStringLiteral("10.0")); // the position read once it was back
        // A PNG file starts with the byte 0x89 followed by the letters PNG, so this shows that a
        // real image was sent and not an empty part.
        if (previewOf(rig.screen))
            QVERIFY(upload.part("file")->body.startsWith("\x89PNG"));
    }
};

QTEST_MAIN(TestDevices)
#include "tst_devices.moc"
