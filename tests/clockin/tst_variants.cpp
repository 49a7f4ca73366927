// The four clock-in screens run one road: the same registration, with the differences of each
// screen (photo or not, position or not, overlay during the worker check, question text, upload
// form and failure texts, start-up steps). Driven through their widgets against a scripted server.
#include "clockinrig.h"
#include "platform/translations.h"
#include "support/scriptedserver.h"

#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QTranslator>

using namespace vt;
using namespace vt::testing;

namespace {

// Joined between the worker's name and the kind of registration: "Ana Pérez" + this + "Entrada"
// reads "Ana Pérez, Realmente quieres registrar tu Entrada". The comma and the closing space
// belong to the constant, because the test adds no separators of its own.
const QString kQuestion = QStringLiteral(", Realmente quieres registrar tu ");
// The wording of the Completo screen. The dialog text is compared letter by letter, so this
// spelling is what the test expects; changing it here without changing the screen fails the
// Completo row.
const QString kQuestionFull = QStringLiteral(", Realmentessss quieres registrar tu ");
// The order counts: the field names of the form upload are compared with this list as a whole, and
// the multipart upload must carry the same eight names, followed by "file". An extra, missing or
// swapped field fails the comparison.
const QStringList kValues = {"value1", "value2", "value3", "value4",
                             "value5", "value6", "value7", "value8"};

// The journal entries of one platform layer ("camera.", "geolocation.", "permissions.").
QStringList entriesOf(const QStringList& journal, const QString& prefix)
{
    // Keeps the journal's order and its duplicates, so a caller can test the sequence as well as
    // the presence of calls. An empty result means that no entry starts with the prefix. The
    // prefix may be longer than a layer name: "camera.release" picks out just the releases.
    QStringList found;
    for (const QString& entry : journal) {
        if (entry.startsWith(prefix))
            found << entry;
    }
    return found;
}

} // namespace

class TestVariants : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after every data row, also when a check
    // failed halfway. What one row leaves on disk therefore can't reach the next one.
    void cleanup()
    {
        flushDeletes();
        // The photo path can be a folder if aPhotoThatCannotBeDeletedIsReported stopped early, and
        // is a plain file otherwise. removeRecursively() deals with the folder and QFile::remove()
        // with the file; the call that doesn't fit the case does nothing.
        QDir(photoPath()).removeRecursively();
        QFile::remove(photoPath());
    }

    // The permissions column holds the journal entries of that layer without repeats, joined by
    // one space in order of first appearance. An empty string means that the layer must not be
    // asked at all, as on the two screens without a photo.
    void registrationOnEveryScreen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("position");
        QTest::addColumn<bool>("overlayDuringCheck");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("permissions"); // what the permission layer is asked
        QTest::newRow("Completo") << routes::completo << true << true << false << kQuestionFull
                                  << "permissions.status(camera)";
        QTest::newRow("SinFoto") << routes::sinFoto << false << true << true << kQuestion << "";
        // The one row that expects two permissions, with the camera asked before storage. The
        // other photo screen, Completo, expects the camera alone, so the two can't share an
        // expected value.
        QTest::newRow("SinUbicacion") << routes::sinUbicacion << true << false << false << kQuestion
                                      << "permissions.status(camera) permissions.status(storage)";
        QTest::newRow("SinNada") << routes::sinNada << false << false << true << kQuestion << "";
    }

    // A whole registration: what the service receives, which dialogs appear, what stays after.
    void registrationOnEveryScreen()
    {
        QFETCH(QString, route);
        QFETCH(bool, photo);
        QFETCH(bool, position);
        QFETCH(bool, overlayDuringCheck);
        QFETCH(QString, question);
        QFETCH(QString, permissions);
        ScriptedServer server;
        QVERIFY(server.listen());
        Behaviour check = Behaviour::reply("1##Ana Pérez");
        check.delayMs = 150; // long enough to look at the screen while it waits
        server.on(kWorkerCheck, check);
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        Rig rig(server.baseUrl(), {{QStringLiteral("sucursal"), QStringLiteral("77")}}, 1,
                fastTimings(), route);
        rig.fakes.geolocation.position = {20, 1e-7};
        QVERIFY(rig.openReady());
        QCOMPARE(previewOf(rig.screen) != nullptr, photo);
        QVERIFY(entradaOf(rig.screen)->isVisibleTo(rig.screen));

        rig.press(QStringLiteral("Entrada"), QStringLiteral("a+b &c"));
        QTRY_COMPARE(server.requestsFor(kWorkerCheck).size(), 1);
        QCOMPARE(rig.overlay()->isShown(), overlayDuringCheck);
        QVERIFY(rig.waitForConfirmation());
        QCOMPARE(rig.confirmationText(), QStringLiteral("Ana Pérez") + question + "Entrada");
        QVERIFY(!rig.overlay()->isShown());
        auto* shownPhoto =
            rig.terminal->topDialog()->findChild<QLabel*>(QStringLiteral("confirmationPhoto"));
        QCOMPARE(shownPhoto != nullptr, photo);

        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QTRY_VERIFY(!pressHeld(rig.screen));
        QTRY_COMPARE(server.requestsFor(kNotice).size(), 1);
        QCOMPARE(server.requestsFor(kNotice).at(0).field("es"), QStringLiteral("1"));

        const ReceivedRequest check0 = server.requestsFor(kWorkerCheck).at(0);
        QCOMPARE(check0.fieldNames(),
                 QStringList({"trabajador", "empresa", "sucursal", "configuracion"}));
        QCOMPARE(check0.field("configuracion"), clockTypeOf(route));
        const ReceivedRequest upload = server.requestsFor(kUpload).value(0);
        const QString lat = position ? QStringLiteral("20.0") : QString();
        const QString lon = position ? QStringLiteral("1e-7") : QString();
        if (photo) {
            QList<QByteArray> names;
            for (const QString& n : kValues)
                names << n.toLatin1();
            QCOMPARE(upload.partNames(), names + QList<QByteArray>{"file"});
            QCOMPARE(QString::fromUtf8(upload.part("value2")->body), lat);
            QCOMPARE(QString::fromUtf8(upload.part("value3")->body), lon);
            QCOMPARE(upload.part("value6")->body, QByteArray("a+b &c"));
            QCOMPARE(upload.part("value8")->body, clockTypeOf(route).toUtf8());
            QVERIFY(upload.part("file")->body.startsWith("\x89PNG"));
            QTRY_VERIFY(!QFile::exists(photoPath()));
            QCOMPARE(rig.fakes.camera.picturesTaken, 1);
        } else {
            QVERIFY(upload.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
            QCOMPARE(upload.fieldNames(), kValues);
            QVERIFY(upload.parts.isEmpty());
            QCOMPARE(upload.field("value1"), QStringLiteral("empresa-demo"));
            QCOMPARE(upload.field("value2"), lat);
            QCOMPARE(upload.field("value3"), lon);
            QCOMPARE(upload.field("value4"), QStringLiteral("1"));
            QCOMPARE(upload.field("value5"), QString());
            QCOMPARE(upload.field("value6"), QStringLiteral("a+b &c"));
            QCOMPARE(upload.field("value7"), QStringLiteral("77"));
            QCOMPARE(upload.field("value8"), clockTypeOf(route));
            QVERIFY(entriesOf(rig.fakes.journal, "camera.").isEmpty());
        }
        if (!position)
            QVERIFY(entriesOf(rig.fakes.journal, "geolocation.").isEmpty());
        QStringList asked = entriesOf(rig.fakes.journal, "permissions.");
        asked.removeDuplicates();
        QCOMPARE(asked.join(' '), permissions);
    }

    // The rows differ in who words the failure. Completo and SinUbicacion show a description that
    // isn't fixed here, so message stays empty and only the prefix and some text after it are
    // required. SinFoto and SinNada have fixed texts that are compared exactly.
    void uploadFailures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("fault"); // 0 closes, 1 never answers, 2 HTTP 500 "fallo"
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message"); // exact, or "" for prefix + the failure's text
        QTest::addColumn<bool>("passwordKept");
        QTest::newRow("Completo, closed") << routes::completo << 0 << ""
                                          << "" << true;
        QTest::newRow("SinUbicacion, closed") << routes::sinUbicacion << 0 << "errorr: "
                                              << "" << true;
        QTest::newRow("SinUbicacion, 500") << routes::sinUbicacion << 2 << "errorr: "
                                           << "" << true;
        QTest::newRow("SinFoto, closed") << routes::sinFoto << 0 << ""
                                         << "Http Connection Error" << true;
        QTest::newRow("SinNada, closed") << routes::sinNada << 0 << ""
                                         << "Http Connection Error" << true;
        QTest::newRow("SinFoto, time-out") << routes::sinFoto << 1 << ""
                                           << "Connection Timeout" << true;
        QTest::newRow("SinNada, time-out") << routes::sinNada << 1 << ""
                                           << "Connection Timeout" << true;
        // On this screen the HTTP status doesn't make a failure: the body "fallo" is shown as the
        // service's answer and the password is emptied. The same 500 on SinUbicacion, two rows of
        // another kind above, counts as a failed upload, gets the prefix and keeps the password.
        QTest::newRow("SinNada, 500 is a reply") << routes::sinNada << 2 << ""
                                                 << "fallo" << false;
    }

    void uploadFailures()
    {
        QFETCH(QString, route);
        QFETCH(int, fault);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        QFETCH(bool, passwordKept);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        Behaviour upload = Behaviour::reply("fallo", "text/plain", 500);
        upload.closeWithoutAnswer = fault == 0;
        upload.neverAnswer = fault == 1;
        server.on(kUpload, upload);
        Rig rig(server.baseUrl(), {}, 1, fault == 1 ? timeoutTimings() : fastTimings(), route);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Salida"), QStringLiteral("1234")));
        QTRY_VERIFY(!rig.terminal->topMessage().isEmpty());
        const QString shown = rig.terminal->topMessage();
        if (message.isEmpty()) {
            QVERIFY2(shown.startsWith(prefix), qPrintable(shown));
            QVERIFY2(!shown.mid(prefix.size()).isEmpty(), qPrintable(shown));
            QVERIFY2(!shown.mid(prefix.size()).startsWith(QStringLiteral("errorr")),
                     qPrintable(shown));
        } else {
            QCOMPARE(shown, message);
        }
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(passwordFieldOf(rig.screen)->text(),
                 passwordKept ? QStringLiteral("1234") : QString());
        QTRY_VERIFY(!pressHeld(rig.screen));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(rig.nav()->top(), rig.screen.data());
    }

    // With Qt's Spanish texts installed, as the terminal does at start, a failure that Qt
    // describes reaches the worker in Spanish.
    void qtFailureTextsReachTheWorkerInSpanish()
    {
        // Gives null where Qt's translation files are missing. That says nothing about the screen,
        // so the test is skipped and not failed.
        QTranslator* spanish = installQtTranslations();
        if (!spanish)
            QSKIP("Qt's Spanish translation is not installed here");
        // Declared before the server and the Rig, so it runs after both are destroyed, and also
        // when a check fails or returns early. The translator is taken out of the application
        // before it is deleted. Left installed, it would change Qt's texts for the tests that run
        // later in the same process.
        auto removed = qScopeGuard([spanish] {
            QCoreApplication::removeTranslator(spanish);
            delete spanish;
        });
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::hangUp());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), routes::sinUbicacion);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Salida"), QStringLiteral("1234")));
        // The screen adds the prefix and the rest is Qt's translated text for a connection closed
        // by the other side. Without the translator the second half would be in English and the
        // wait would run out.
        QVERIFY(rig.waitForMessage(QStringLiteral("errorr: Conexión cerrada")));
    }

    void workerCheckOnReducedScreens_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("reply"); // empty: the connection closes
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("passwordKept");
        // Gives three rows for each of the two routes. The route's name goes into the row's tag,
        // so that a failure tells which screen it was on.
        for (const QString& route : {routes::sinFoto, routes::sinNada}) {
            const QByteArray name = route.toLatin1();
            // A bare "1" accepts the worker but has no "##" and no name to put into the question.
            // These screens report it in the same words as a broken connection and keep the
            // password.
            QTest::newRow(name + ", 1 without a name")
                << route << QByteArray("1") << "Http Connection Error" << true;
            QTest::newRow(name + ", closed")
                << route << QByteArray() << "Http Connection Error" << true;
            // Any other text is the service's own refusal: it is shown unchanged, and the password
            // is emptied because the service did answer.
            QTest::newRow(name + ", refusal")
                << route << QByteArray("Clave incorrecta") << "Clave incorrecta" << false;
        }
    }

    // The worker check runs under the overlay from the press to the answer.
    void workerCheckOnReducedScreens()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(bool, passwordKept);
        ScriptedServer server;
        QVERIFY(server.listen());
        Behaviour check = Behaviour::reply(reply);
        check.closeWithoutAnswer = reply.isEmpty();
        check.delayMs = 100;
        server.on(kWorkerCheck, check);
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("9876"));
        QVERIFY(rig.overlay()->isShown());
        QVERIFY(rig.waitForMessage(message));
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(passwordFieldOf(rig.screen)->text(),
                 passwordKept ? QStringLiteral("9876") : QString());
        QVERIFY(server.requestsFor(kUpload).isEmpty());
        QVERIFY(!pressHeld(rig.screen));
    }

    // SinUbicacion is the row that takes a photo, so it gives the photo checks something to find.
    // On the other two they hold from the start.
    void cancelLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("SinFoto") << routes::sinFoto;
        QTest::newRow("SinNada") << routes::sinNada;
        QTest::newRow("SinUbicacion") << routes::sinUbicacion;
    }

    void cancelLeavesNothingBehind()
    {
        QFETCH(QString, route);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QVERIFY(rig.waitForConfirmation());
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Cancelar")));
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QVERIFY(!rig.overlay()->isShown());
        QVERIFY(!pressHeld(rig.screen));
        QVERIFY(!photoShown(rig.screen));
        QVERIFY(!QFile::exists(photoPath()));
        QVERIFY(server.requestsFor(kUpload).isEmpty());
    }

    // The buttons are there at once; a press while the camera is still opening writes only the
    // console line.
    void sinUbicacionPressWhileTheCameraOpens()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), routes::sinUbicacion);
        rig.fakes.camera.openDelayMs = 60000;
        rig.open();
        QTRY_VERIFY(settingsRead(rig.screen));
        QVERIFY(entradaOf(rig.screen)->isVisibleTo(rig.screen));
        QVERIFY(!tomandoUbicacionShown(rig.screen));
        ConsoleLog log;
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QVERIFY(log.has(QStringLiteral("Error: La cámara no está inicializada.")));
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!pressHeld(rig.screen));
    }

    // No camera at any time; "Tomando Ubicación" until the first position, and the buttons stay
    // once a position was read, even when a later check is denied.
    void sinFotoLocationRoad()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), routes::sinFoto);
        rig.fakes.geolocation.manualPositions = true;
        ConsoleLog log;
        rig.open();
        QTRY_VERIFY(settingsRead(rig.screen));
        QTRY_COMPARE(rig.fakes.geolocation.pendingPositions(), 1);
        QVERIFY(tomandoUbicacionShown(rig.screen));
        QVERIFY(!entradaOf(rig.screen)->isVisibleTo(rig.screen));
        QVERIFY(log.has(QStringLiteral("Permiso actual de ubicación: "
                                       "LocationPermission.whileInUse")));
        rig.fakes.geolocation.answerPositions();
        QTRY_VERIFY(entradaOf(rig.screen)->isVisibleTo(rig.screen));
        QVERIFY(!tomandoUbicacionShown(rig.screen));

        rig.fakes.geolocation.permission = LocationPermission::Denied;
        rig.fakes.lifecycle.resume();
        QTRY_COMPARE(rig.fakes.shell.locationSettingsOpened, 2); // the run and its one repeat
        QVERIFY(entradaOf(rig.screen)->isVisibleTo(rig.screen));
        QVERIFY(entriesOf(rig.fakes.journal, "camera.").isEmpty());
        QVERIFY(entriesOf(rig.fakes.journal, "permissions.").isEmpty());
    }

    // Two registrations in a row send the same position unless the application came back to
    // the foreground in between.
    void sinFotoPositionBetweenRegistrations()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), routes::sinFoto);
        rig.fakes.geolocation.position = {10, 20};
        QVERIFY(rig.openReady());
        auto registerOnce = [&rig](const QString& kind) {
            rig.press(kind, QStringLiteral("1234"));
            if (!rig.waitForConfirmation())
                return false;
            rig.terminal->clickDialogButton(QStringLiteral("Aceptar"));
            if (!rig.waitForMessage(QStringLiteral("Tu ") + kind +
                                    QStringLiteral(" se registró correctamente")))
                return false;
            return rig.terminal->clickDialogButton(QStringLiteral("Aceptar"));
        };
        const int reads = rig.fakes.geolocation.positionRequests;
        rig.fakes.geolocation.position = {30, 40}; // not read without a return to the foreground
        QVERIFY(registerOnce(QStringLiteral("Entrada")));
        QVERIFY(registerOnce(QStringLiteral("Salida")));
        QCOMPARE(rig.fakes.geolocation.positionRequests, reads);
        rig.fakes.lifecycle.resume();
        QTRY_COMPARE(locationOf(rig.screen)->latitude().value_or(0), 30.0);
        QTRY_VERIFY(!pressHeld(rig.screen));
        QVERIFY(registerOnce(QStringLiteral("Entrada")));
        QTRY_COMPARE(server.requestsFor(kUpload).size(), 3);
        const QList<ReceivedRequest> uploads = server.requestsFor(kUpload);
        QCOMPARE(uploads.at(0).field("value2"), QStringLiteral("10.0"));
        QCOMPARE(uploads.at(1).field("value2"), QStringLiteral("10.0"));
        QCOMPARE(uploads.at(2).field("value2"), QStringLiteral("30.0"));
        QCOMPARE(uploads.at(2).field("value3"), QStringLiteral("40.0"));
    }

    // SinNada's "Aceptar" closes a loading overlay that is still up a moment later, whichever
    // it is; the registration under it goes on, and a second press still sends nothing.
    void sinNadaAceptarClosesAnOverlayStillUpAMomentLater()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.once(kWorkerCheck, Behaviour::reply("Clave incorrecta"));
        server.on(kWorkerCheck, Behaviour::never());
        Timings timings = fastTimings();
        timings.overlayDismissDelay = std::chrono::milliseconds(300);
        Rig rig(server.baseUrl(), {}, 1, timings, routes::sinNada);
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1"));
        QVERIFY(rig.waitForMessage(QStringLiteral("Clave incorrecta")));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QVERIFY(!rig.overlay()->isShown());
        // A new registration at once: its worker check waits under its own overlay, which the
        // earlier "Aceptar" closes.
        rig.press(QStringLiteral("Salida"), QStringLiteral("2"));
        QVERIFY(rig.overlay()->isShown());
        QTRY_VERIFY(!rig.overlay()->isShown());
        QVERIFY(pressHeld(rig.screen));
        rig.press(QStringLiteral("Entrada"), QStringLiteral("3"));
        QTest::qWait(50);
        QCOMPARE(server.requestsFor(kWorkerCheck).size(), 2);
    }

    // An upload whose overlay the worker tapped away is finished when its reply comes, as if the
    // overlay had stayed: message, notice, password emptied, camera reset, photo deleted. The
    // next press without typing starts nothing for the earlier worker.
    void aTappedAwayUploadIsFinishedWhenItsReplyComes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("photo");
        QTest::newRow("Completo") << routes::completo << true;
        QTest::newRow("SinUbicacion") << routes::sinUbicacion << true;
        QTest::newRow("SinFoto") << routes::sinFoto << false;
        QTest::newRow("SinNada") << routes::sinNada << false;
    }

    void aTappedAwayUploadIsFinishedWhenItsReplyComes()
    {
        QFETCH(QString, route);
        QFETCH(bool, photo);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::delayed(600, Behaviour::reply("1")));
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QVERIFY(rig.overlay()->isShown());
        const int releases = rig.fakes.camera.releases;
        QTest::mouseClick(rig.overlay(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!rig.overlay()->isShown());
        QVERIFY(!pressHeld(rig.screen));

        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QTRY_COMPARE(server.requestsFor(kNotice).size(), 1);
        if (photo) {
            QTRY_VERIFY(!photoShown(rig.screen));
            QTRY_VERIFY(!QFile::exists(photoPath()));
            QVERIFY(rig.fakes.camera.releases > releases);
            QVERIFY(rig.waitReady()); // the camera is open again, its preview shown
            QVERIFY(cameraSwitchOf(rig.screen)->isVisible());
            QVERIFY(cameraSwitchOf(rig.screen)->isEnabled());
        }
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QTest::mouseClick(salidaOf(rig.screen), Qt::LeftButton);
        QVERIFY(rig.waitForMessage(QStringLiteral(
            "Debes de colocar tu contraseña de trabajador antes de registrar Entrada o Salida")));
        QCOMPARE(server.requestsFor(kWorkerCheck).size(), 1);
    }

    // A late reply of an earlier upload (whose overlay the worker closed) shows its message over
    // the newer registration, closing the overlay it would be hidden under, and leaves that
    // registration's password alone.
    void lateUploadReplyLeavesTheNewerRegistration_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("Completo") << routes::completo;
        QTest::newRow("SinNada") << routes::sinNada;
    }

    void lateUploadReplyLeavesTheNewerRegistration()
    {
        QFETCH(QString, route);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        Behaviour stalled = Behaviour::reply("1");
        stalled.neverAnswer = true;
        Behaviour late = Behaviour::reply("1");
        late.delayMs = 1500;
        server.once(kUpload, late);
        server.on(kUpload, stalled);
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QVERIFY(rig.overlay()->isShown());
        QTest::mouseClick(rig.overlay(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!pressHeld(rig.screen));

        QVERIFY(rig.pressAndConfirm(QStringLiteral("Salida"), QStringLiteral("2222")));
        QTRY_COMPARE(server.requestsFor(kUpload).size(), 2);
        QVERIFY(rig.overlay()->isShown());
        // The first upload's reply arrives while the second one waits.
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(passwordFieldOf(rig.screen)->text(), QStringLiteral("2222"));
        if (previewOf(rig.screen)) {
            QVERIFY(photoShown(rig.screen));
            QVERIFY(QFile::exists(photoPath())); // the second registration's photo
        }
    }

    // A message shown while a loading overlay is up closes that overlay: here a failed notice
    // fetch of one registration over the worker check of the next one.
    void aMessageClosesTheOverlayItWouldBeHiddenUnder()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.once(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kWorkerCheck, Behaviour::never());
        server.on(kUpload, Behaviour::reply("1"));
        // The notice fails 800 ms after it is asked for. That leaves time to close the success
        // message and start the next registration, whose worker check gets no answer and keeps its
        // overlay up.
        server.on(kNotice, Behaviour::delayed(800, Behaviour::hangUp()));
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), routes::sinFoto);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        rig.press(QStringLiteral("Salida"), QStringLiteral("2222"));
        QVERIFY(rig.overlay()->isShown());
        QTRY_COMPARE(server.requestsFor(kNotice).size(), 1);
        // The success dialog was closed before, so a message on top now comes from the failed
        // notice. It must also be the top of the navigation, with no overlay above it.
        QTRY_VERIFY(!rig.terminal->topMessage().isEmpty());
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(rig.nav()->top(), rig.terminal->topDialog());
    }

    // One press, one record: a message of another request (here the late failure of the previous
    // worker's notice) dismisses the overlay of an upload under way so as not to be hidden, but
    // that upload keeps the press until its own reply; a second press meanwhile sends nothing.
    void aMessageMeanwhileLeavesTheUploadHoldingThePress_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("Completo") << routes::completo;
        QTest::newRow("SinFoto") << routes::sinFoto;
        QTest::newRow("SinUbicacion") << routes::sinUbicacion;
        QTest::newRow("SinNada") << routes::sinNada;
    }

    void aMessageMeanwhileLeavesTheUploadHoldingThePress()
    {
        QFETCH(QString, route);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.once(kUpload, Behaviour::reply("1"));
        server.on(kUpload, Behaviour::never());
        server.on(kNotice, Behaviour::never());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        // Worker A: stored; the notice fetch is still under way.
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QTRY_COMPARE(server.requestsFor(kNotice).size(), 1);
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QTRY_VERIFY(!pressHeld(rig.screen));
        QVERIFY(rig.waitReady());

        // Worker B: the "Salida" upload waits; then A's notice fails.
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Salida"), QStringLiteral("2222")));
        QTRY_COMPARE(server.requestsFor(kUpload).size(), 2);
        QVERIFY(rig.overlay()->isShown());
        QVERIFY(!rig.busyCueShown()); // the overlay shows the wait
        server.on(kNotice, Behaviour::hangUp());
        QCOMPARE(server.answerHeld(kNotice, Behaviour::hangUp()), 1);
        QTRY_VERIFY(!rig.terminal->topMessage().isEmpty());
        QVERIFY(!rig.overlay()->isShown()); // the message is not hidden
        QVERIFY(pressHeld(rig.screen));
        QVERIFY(rig.busyCueShown()); // the screen shows that the upload still waits
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        // The upload's overlay shows again, so that its worker can still tap it away (SinNada's
        // "Aceptar" dismisses it a moment later: the busy cue then shows the wait).
        if (route == routes::sinNada)
            QTRY_VERIFY(!rig.overlay()->isShown() && rig.busyCueShown());
        else
            QTRY_VERIFY(rig.overlay()->isShown() && !rig.busyCueShown());

        // B presses again: the buttons take no press, nothing starts (every screen shows an
        // overlay of its own at once for a new registration).
        QVERIFY(!salidaOf(rig.screen)->isEnabled());
        const int overlays = rig.overlay()->shownCount();
        rig.press(QStringLiteral("Salida"), QStringLiteral("2222"));
        QCOMPARE(rig.overlay()->shownCount(), overlays);
        QVERIFY(pressHeld(rig.screen));

        // B's own reply ends it.
        QCOMPARE(server.answerHeld(kUpload, Behaviour::reply("1")), 1);
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Salida se registró correctamente")));
        QTRY_VERIFY(!pressHeld(rig.screen));
        QVERIFY(!rig.busyCueShown());
        QVERIFY(salidaOf(rig.screen)->isEnabled());
        QCOMPARE(server.requestsFor(kWorkerCheck).size(), 2);
        QCOMPARE(server.requestsFor(kUpload).size(), 2);
    }

    // Where the worker check runs without the loading overlay, a quiet busy cue shows that the
    // terminal is working; where the overlay shows, the cue stays hidden. Neither shows while
    // the worker answers the question.
    void busyCueWhileTheServiceIsAsked_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("Completo") << routes::completo << false;
        QTest::newRow("SinFoto") << routes::sinFoto << true;
        QTest::newRow("SinUbicacion") << routes::sinUbicacion << false;
        QTest::newRow("SinNada") << routes::sinNada << true;
    }

    void busyCueWhileTheServiceIsAsked()
    {
        QFETCH(QString, route);
        QFETCH(bool, overlay);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::never());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        QVERIFY(!rig.busyCueShown());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QTRY_COMPARE(server.requestsFor(kWorkerCheck).size(), 1);
        QCOMPARE(rig.overlay()->isShown(), overlay);
        QCOMPARE(rig.busyCueShown(), !overlay);
        QCOMPARE(server.answerHeld(kWorkerCheck, Behaviour::reply("1##Ana")), 1);
        QVERIFY(rig.waitForConfirmation());
        QVERIFY(!rig.busyCueShown());
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Cancelar")));
        QVERIFY(!pressHeld(rig.screen));
        QVERIFY(!rig.busyCueShown());
    }

    // A photo that cannot be deleted after the upload reply is a failure of the upload: its
    // description (after "errorr: " where the screen has no location) is shown, and the photo
    // stays.
    void aPhotoThatCannotBeDeletedIsReported_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("Completo") << routes::completo << "";
        QTest::newRow("SinUbicacion") << routes::sinUbicacion << "errorr: ";
    }

    void aPhotoThatCannotBeDeletedIsReported()
    {
        QFETCH(QString, route);
        QFETCH(QString, prefix);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::delayed(200, Behaviour::reply("1")));
        server.on(kNotice, Behaviour::reply(R"({"respuesta":"0"})", "application/json"));
        // Once the upload is under way a folder that holds a file takes the photo's place.
        connect(&server, &ScriptedServer::requestReceived, this,
                [](const ReceivedRequest& request) {
                    if (!request.path.endsWith(kUpload))
                        return;
                    QFile::remove(photoPath());
                    QDir().mkpath(photoPath());
                    QFile inside(photoPath() + QStringLiteral("/x"));
                    QVERIFY(inside.open(QIODevice::WriteOnly));
                });
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QTRY_VERIFY(rig.terminal->topMessage().startsWith(prefix) &&
                    rig.terminal->topMessage().size() > prefix.size() &&
                    !rig.terminal->topMessage().startsWith(QStringLiteral("Tu ")));
        QVERIFY(!rig.terminal->topMessage().mid(prefix.size()).startsWith(QStringLiteral("errorr")));
        QVERIFY(photoShown(rig.screen));
        QVERIFY(!rig.overlay()->isShown());
        QTRY_VERIFY(!pressHeld(rig.screen));
        QDir(photoPath()).removeRecursively();
    }

    // Back on every screen asks the platform to end the application and stays.
    void backEndsTheApplication_data()
    {
        // The camera column tells whether going back must release a camera. Screens without one
        // must show no release in the journal.
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("camera");
        QTest::newRow("SinFoto") << routes::sinFoto << false;
        QTest::newRow("SinUbicacion") << routes::sinUbicacion << true;
        QTest::newRow("SinNada") << routes::sinNada << false;
    }

    void backEndsTheApplication()
    {
        QFETCH(QString, route);
        QFETCH(bool, camera);
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl(), {}, 1, fastTimings(), route);
        QVERIFY(rig.openReady());
        // False means that nothing was taken off the navigation: the screen stays on top and the
        // platform is asked to exit instead.
        QVERIFY(!rig.nav()->back());
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        QVERIFY(rig.fakes.journal.contains(QStringLiteral("lifecycle.exit")));
        QCOMPARE(entriesOf(rig.fakes.journal, "camera.release").size() > 0, camera);
    }
};

// Supplies main(), creating the application object and running the slots. The class with Q_OBJECT
// is defined in this source file and not in a header, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestVariants)
#include "tst_variants.moc"
