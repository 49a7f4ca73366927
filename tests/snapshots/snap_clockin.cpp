// Pictures of the clock-in screens in their main states, compared with their references.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/clockinrig.h"
#include "clockin/locationstep.h"
#include "clockin/avisero.h"
#include "clockin/previewbox.h"
#include "support/fakes.h"
#include "support/harness.h"
#include "support/scriptedserver.h"
#include "support/snapshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vt;
using namespace vt::testing;

class SnapClockIn : public QObject {
    Q_OBJECT

private slots:
    void states()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        // The first worker check waits until the picture of the check has been taken.
        server.once("confirmar_trabajador.php", Behaviour::never());
        server.on("confirmar_trabajador.php", Behaviour::reply("1##María López"));
        server.on("subir_media.php", Behaviour::reply("1"));
        Behaviour notice = Behaviour::reply(
            R"({"respuesta":"1","titulo":"Aviso de la semana","coltit":"#ffffff","fondotit":"#033f75",)"
            R"("mensaje":"<p>Recuerda registrar tu <b>Entrada</b> y tu <b>Salida</b>.</p>)"
            R"(<ul><li>Lunes: inventario</li><li>Viernes: junta general</li></ul>"})",
            "application/json");
        // The first registration has no notice, so that its message stays while the camera
        // comes back; the second one's notice comes at once.
        server.once("avisero.php", Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        server.on("avisero.php", notice);
        clearStoredSettings();
        storeSettings({{"usuario", "empresa-demo"},
                       {"tipo_checador", "1"},
                       {"sucursal", "12"},
                       {"nsucursal", "Sucursal Peñón"}});
        FakePlatform fakes;
        fakes.camera.addCamera("Cámara integrada");
        fakes.geolocation.manualPositions = true;
        TestTerminal terminal(server.baseUrl(), fakes.platform());
        terminal.window()->prepare();
        terminal.navigator()->replaceAllNamed("/completo");
        auto* screen = terminal.top<Completo>();
        QVERIFY(screen);
        // Drawn before the event loop runs again.
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_loading");
        QTRY_VERIFY(settingsRead(screen));
        QTRY_COMPARE(fakes.geolocation.pendingPositions(), 1);
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_locating");
        fakes.geolocation.answerPositions();
        QTRY_VERIFY(cameraSessionOf(screen)->camera() &&
                    cameraSessionOf(screen)->camera()->isInitialized());
        QTest::keyClicks(passwordFieldOf(screen), "123456");
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_ready");
        QTest::mouseClick(entradaOf(screen), Qt::LeftButton);
        // The worker check under way: no overlay, the buttons greyed out, the busy cue below.
        QTRY_COMPARE(server.requests().size(), 1);
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_checking");
        QCOMPARE(server.answerHeld("confirmar_trabajador.php", Behaviour::reply("1##María López")),
                 1);
        // The question, with the photo taken also in the preview box below.
        QTRY_VERIFY(terminal.topDialog() &&
                    previewOf(screen)->showing() == PreviewBox::Showing::Photo);
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_confirmation");
        QVERIFY(terminal.clickDialogButton("Aceptar"));
        // The message over the screen ready for the next worker: password emptied, photo
        // dropped, the camera open again (after the position has been read again).
        QTRY_COMPARE(fakes.geolocation.pendingPositions(), 1);
        fakes.geolocation.answerPositions();
        QTRY_VERIFY(!pressHeld(screen) && cameraSessionOf(screen)->ready() &&
                    previewOf(screen)->showing() == PreviewBox::Showing::Live);
        QCOMPARE(terminal.topMessage(), QString("Tu Entrada se registró correctamente"));
        QVERIFY(passwordFieldOf(screen)->text().isEmpty());
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_success");

        QVERIFY(terminal.clickDialogButton("Aceptar"));
        QTest::keyClicks(passwordFieldOf(screen), "123456");
        QTest::mouseClick(entradaOf(screen), Qt::LeftButton);
        QTRY_VERIFY(terminal.topDialog());
        QVERIFY(terminal.clickDialogButton("Aceptar"));
        QTRY_VERIFY(terminal.top<Avisero>());
        VT_VERIFY_SNAPSHOT(terminal.window(), "clockin_notice");
    }

    // The reduced screens, ready and asking for confirmation.
    void reducedScreens_data()
    {
        // The name is the first part of the picture names: "sinfoto" gives "sinfoto_ready" and
        // "sinfoto_confirmation". The route and the clock type of a row must belong together, as
        // with /sinfoto and "2".
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("clockType");
        QTest::addColumn<QString>("name");
        QTest::newRow("SinFoto") << "/sinfoto"
                                 << "2"
                                 << "sinfoto";
        QTest::newRow("SinUbicacion") << "/sinubicacion"
                                      << "3"
                                      << "sinubicacion";
        QTest::newRow("SinNada") << "/sinnada"
                                 << "4"
                                 << "sinnada";
    }

    void reducedScreens()
    {
        QFETCH(QString, route);
        QFETCH(QString, clockType);
        QFETCH(QString, name);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on("confirmar_trabajador.php", Behaviour::reply("1##María López"));
        clearStoredSettings();
        storeSettings({{"usuario", "empresa-demo"},
                       {"tipo_checador", clockType},
                       {"sucursal", "12"},
                       {"nsucursal", "Sucursal Norte"}});
        FakePlatform fakes;
        fakes.camera.addCamera("Cámara integrada");
        TestTerminal terminal(server.baseUrl(), fakes.platform());
        terminal.window()->prepare();
        terminal.navigator()->replaceAllNamed(route);
        auto* screen = terminal.top<ClockInScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(readyForPress(screen));
        QTest::keyClicks(passwordFieldOf(screen), "123456");
        VT_VERIFY_SNAPSHOT(terminal.window(), name + "_ready");
        QTest::mouseClick(salidaOf(screen), Qt::LeftButton);
        // The question, with the photo taken (where there is one) also in the preview box below.
        QTRY_VERIFY(terminal.topDialog() && (!previewOf(screen) || previewOf(screen)->showing() ==
                                                                       PreviewBox::Showing::Photo));
        VT_VERIFY_SNAPSHOT(terminal.window(), name + "_confirmation");
        QVERIFY(terminal.clickDialogButton("Cancelar"));
    }
};

QTEST_MAIN(SnapClockIn)
#include "snap_clockin.moc"
