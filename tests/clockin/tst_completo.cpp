// The full clock-in screen driven through its widgets, with fake camera and location layers,
// against the local service (real paths) or a scripted server (faults).
#include "clockinrig.h"
#include "support/localservice.h"
#include "support/pictures.h"
#include "support/scriptedserver.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace vt;
using namespace vt::testing;

// Presses the real buttons of a clock-in screen and checks the outcome from both ends: what the
// terminal shows and what the server received. Each test builds its own Rig, opens the screen and
// mostly waits until position and camera are ready before it presses. Two tests talk to the shared
// service_, where stored records or the service's own wording matter; the others run a
// ScriptedServer of their own, created before the Rig so that it outlives the terminal. The photo
// file has one fixed path for the whole class, so it is removed between tests. Data functions
// supply the rows of the test that bears the same name.
class TestCompleto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs no test function once initTestCase fails, so a service that does not start
        // also stops the tests that use a scripted server.
        QVERIFY(service_.start());
        // A photo left by an earlier run would satisfy the checks that the file exists before any
        // picture was taken.
        QFile::remove(photoPath());
    }

    // Runs after each test function and each data row, also after a failed one. The Rig is a local
    // of the test and is gone by now, but objects waiting for deferred deletion and the photo file
    // can outlast it, and the next test starts from neither.
    void cleanup()
    {
        flushDeletes();
        QFile::remove(photoPath());
    }

    void wholeRegistration_data()
    {
        QTest::addColumn<QString>("kind");
        // The digit the service has to store as value4 for the pressed button. The notice request
        // carries the same digits in its "es" field, as other tests here check.
        QTest::addColumn<QString>("code");
        QTest::newRow("Entrada") << "Entrada"
                                 << "1";
        QTest::newRow("Salida") << "Salida"
                                << "2";
    }

    // Photo, worker check, confirmation, upload, success message and notice board, checked on
    // the service side.
    void wholeRegistration()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        const QString branch = service_.demo(QStringLiteral("company.branch1.id"));
        // These entries overwrite the Rig's defaults, which name a made-up account and no branch.
        // The real service knows only its own demo company, so account, branch and worker password
        // are all asked from it.
        Rig rig(service_.baseUrl(),
                {{QStringLiteral("usuario"), service_.demo(QStringLiteral("company.usuario"))},
                 {QStringLiteral("sucursal"), branch},
                 {QStringLiteral("nsucursal"), QStringLiteral("Sucursal Centro")}},
                1, serviceTimings());
        // Larger than what is uploaded, so that the scaling shows: 640 x 480 has to reach the
        // service as 400 x 300, both sides times 0.625, and the confirmation dialog shows it 60
        // pixels wide.
        rig.fakes.camera.pictureSize = QSize(640, 480);
        rig.fakes.geolocation.position = {-34.6037, -58.3816};
        QVERIFY(rig.openReady());
        QVERIFY(branchBandOf(rig.screen)->isVisibleTo(rig.screen));
        QCOMPARE(branchBandOf(rig.screen)->text(), QStringLiteral("Sucursal Centro"));
        // The service lives as long as the test class and keeps its records, so the second data
        // row starts with those of the first. The check further down therefore compares with this
        // count plus one, not with a fixed number.
        const int recordsBefore = service_.query("SELECT id FROM records").size();

        rig.press(kind, service_.demo(QStringLiteral("worker.password")));
        QVERIFY(rig.overlay()->isShown()); // the photo is taken under the overlay
        QVERIFY(rig.waitForConfirmation());
        QCOMPARE(rig.confirmationText(), service_.demo(QStringLiteral("worker.name")) +
                                             ", Realmentessss quieres registrar tu " + kind);
        // The overlay has to be gone once the question is up, since it would otherwise lie between
        // the worker and the dialog's buttons.
        QVERIFY(!rig.overlay()->isShown());
        auto* photo = rig.terminal->topDialog()->findChild<QLabel*>("confirmationPhoto");
        QVERIFY(photo);
        QCOMPARE(photo->pixmap().width(), 60);
        // Polled, because the preview box can still be looking the photo up (Checking) when the
        // question opens.
        QTRY_COMPARE(previewOf(rig.screen)->showing(), PreviewBox::Showing::Photo);
        // Taken before the confirmation, so that a higher count at the end can only come from the
        // camera being opened again after the upload.
        const int opensBefore = rig.fakes.camera.opens;

        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        // The notice may open its board before the poll catches the message, so a board on top
        // counts as well. Nothing is lost by that: the message itself is compared further down,
        // after the board is closed.
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu ") + kind + " se registró correctamente") ||
                rig.topBoard());
        // The company has a notice: the board opens above the success message.
        QTRY_VERIFY(rig.topBoard());
        QCOMPARE(titleLineOf(rig.topBoard())->text(), QStringLiteral("Aviso importante"));
        QTest::mouseClick(closeOf(rig.topBoard()), Qt::LeftButton);
        QTRY_COMPARE(rig.terminal->topMessage(),
                     QStringLiteral("Tu ") + kind + " se registró correctamente");
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        // With board and message closed, the clock-in screen must be the top route again, the same
        // object as before and not a new one.
        QCOMPARE(rig.nav()->top(), rig.screen.data());

        // The screen is reset: empty password, photo deleted, camera opened again.
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QTRY_VERIFY(!photoShown(rig.screen));
        QVERIFY(!QFile::exists(photoPath()));
        QTRY_VERIFY(rig.fakes.camera.opens > opensBefore);

        // The highest id is the record just written. Its columns value1 to value8 bear the names
        // of the multipart fields the terminal uploads: account, latitude, longitude, kind and so
        // on.
        const QList<QVariantMap> records =
            service_.query("SELECT * FROM records ORDER BY id DESC LIMIT 1");
        QCOMPARE(service_.query("SELECT id FROM records").size(), recordsBefore + 1);
        const QVariantMap record = records.value(0);
        QCOMPARE(record.value("body_kind").toString(), QStringLiteral("multipart"));
        QCOMPARE(record.value("value1").toString(), service_.demo("company.usuario"));
        QCOMPARE(record.value("value2").toString(), QStringLiteral("-34.6037"));
        QCOMPARE(record.value("value3").toString(), QStringLiteral("-58.3816"));
        QCOMPARE(record.value("value4").toString(), code);
        // A NULL column also converts to an empty string, so the comparison on the next line would
        // pass for a field that was never sent. This check tells "sent but empty" from "missing".
        QVERIFY(!record.value("value5").isNull());
        QCOMPARE(record.value("value5").toString(), QString());
        QCOMPARE(record.value("value7").toString(), branch);
        QCOMPARE(record.value("value8").toString(), QStringLiteral("1"));
        QCOMPARE(record.value("photo_client_name").toString(), QStringLiteral("captura.png"));
        QCOMPARE(record.value("photo_format").toString(), QStringLiteral("png"));
        QCOMPARE(record.value("photo_width").toInt(), 400);
        QCOMPARE(record.value("photo_height").toInt(), 300);
    }

    // A refusal is a proper answer, so the typed password is dropped and the preview returns to
    // the camera. Unlike "Cancelar", which deletes the photo at once, it leaves the file where it
    // is, and the buttons are free for the next try.
    void refusalEmptiesThePassword()
    {
        Rig rig(service_.baseUrl(),
                {{QStringLiteral("usuario"), service_.demo(QStringLiteral("company.usuario"))}}, 1,
                serviceTimings());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("000000x"));
        // The service's own refusal is the message, word for word.
        QVERIFY(rig.waitForMessage(QStringLiteral("Contraseña de trabajador incorrecta")));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QVERIFY(!photoShown(rig.screen));
        QVERIFY(QFile::exists(photoPath())); // left for the next photo to replace
        QVERIFY(!pressHeld(rig.screen));
    }

    void workerCheckFailures_data()
    {
        // Selects the scripted answer to the worker check: 0 no answer, 1 connection closed, 2 the
        // text "1", 3 a text with separators.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("message");
        // The password survives when the check could not be completed and is emptied when the
        // service refused it. An accepted reply looks like "1##Ana Pérez": a bare "1" lacks the
        // name and counts as a failed connection, while "Clave##no##valida" does not begin with
        // "1" and is shown whole, separators included.
        QTest::addColumn<bool>("passwordKept");
        QTest::newRow("never answers") << 0 << "Connection Timeout" << true;
        QTest::newRow("connection closed") << 1 << "Http Connection Error" << true;
        QTest::newRow("1 without a name") << 2 << "Http Connection Error" << true;
        QTest::newRow("refusal with separators") << 3 << "Clave##no##valida" << false;
    }

    void workerCheckFailures()
    {
        QFETCH(int, behaviour);
        QFETCH(QString, message);
        QFETCH(bool, passwordKept);
        ScriptedServer server;
        QVERIFY(server.listen());
        Behaviour b;
        if (behaviour == 0)
            b.neverAnswer = true;
        else if (behaviour == 1)
            b.closeWithoutAnswer = true;
        else
            b = Behaviour::reply(behaviour == 2 ? "1" : "Clave##no##valida");
        server.on(kWorkerCheck, b);
        // The time-out timings serve just the row that waits for a time-out. The other rows keep
        // the generous ones, so that a slow machine does not turn their answer into "Connection
        // Timeout".
        Rig rig(server.baseUrl(), {}, 1, behaviour == 0 ? timeoutTimings() : fastTimings());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Salida"), QStringLiteral("4321"));
        QVERIFY(rig.waitForMessage(message));
        QCOMPARE(passwordFieldOf(rig.screen)->text().isEmpty(), !passwordKept);
        QVERIFY(!photoShown(rig.screen));
        // The worker check comes before the upload, so a check that fails in whatever way must
        // leave the upload untouched.
        QCOMPARE(server.requestsFor(kUpload).size(), 0);
        const ReceivedRequest check = server.requestsFor(kWorkerCheck).value(0);
        // Compares names and order together. The branch is listed although the Rig stores it
        // empty: a terminal without a branch sends the field with no value instead of leaving it
        // out.
        QCOMPARE(check.fieldNames(),
                 QStringList({"trabajador", "empresa", "sucursal", "configuracion"}));
        QCOMPARE(check.field("trabajador"), QStringLiteral("4321"));
        QCOMPARE(check.field("empresa"), QStringLiteral("empresa-demo"));
        QCOMPARE(check.field("sucursal"), QString());
        QCOMPARE(check.field("configuracion"), QStringLiteral("1"));
    }

    void emptyPasswordIsRefusedBeforeAnything()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Salida"), QString());
        // Compared without waiting: the refusal has to be on screen by the time the click returns.
        // The two checks that follow show that it came before the first step of a registration,
        // the photo, and before any request.
        QCOMPARE(rig.terminal->topMessage(),
                 QStringLiteral("Debes de colocar tu contraseña de trabajador antes de registrar "
                                "Entrada o Salida"));
        QCOMPARE(rig.fakes.camera.picturesTaken, 0);
        QVERIFY(server.requests().isEmpty());
    }

    // Cancelling undoes the registration completely: the file is deleted, the password emptied and
    // the live picture back. These checks do not poll, so the screen must have finished all of it
    // when the button click returns, with the camera already usable for the next press.
    void cancelDeletesThePhotoAndShowsThePreviewAgain()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana Pérez"));
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QVERIFY(rig.waitForConfirmation());
        QCOMPARE(rig.confirmationText(),
                 QStringLiteral("Ana Pérez, Realmentessss quieres registrar tu Entrada"));
        // Shows that the photo is there while the question is open; without it the later check
        // that the file is gone would prove nothing.
        QVERIFY(QFile::exists(photoPath()));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Cancelar")));
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        QVERIFY(!QFile::exists(photoPath()));
        QVERIFY(!photoShown(rig.screen));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QCOMPARE(previewOf(rig.screen)->showing(), PreviewBox::Showing::Live);
        QVERIFY(cameraSessionOf(rig.screen)->camera()->isInitialized());
        QVERIFY(server.requestsFor(kUpload).isEmpty());
    }

    // Two registrations in a row, however the first one ended, each show their own photo in the
    // preview box and in the confirmation dialog, although both files bear the same name.
    void eachRegistrationShowsItsOwnPhoto_data()
    {
        QTest::addColumn<QString>("firstEnds"); // the first one's last button
        QTest::newRow("cancelled") << "Cancelar";
        QTest::newRow("upload failed") << "Aceptar";
    }

    void eachRegistrationShowsItsOwnPhoto()
    {
        QFETCH(QString, firstEnds);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        // The single reply is used up by the first upload, ahead of the standing one registered
        // next. In the row that ends with "Aceptar" the first registration thus fails with 503 and
        // its photo stays on screen until the second press.
        server.once(kUpload, Behaviour::reply("fallo", "text/plain", 503));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(noticeJson("0"), "application/json"));
        Rig rig(server.baseUrl());
        // PNG keeps pixels exactly. The test compares colours for equality, and a lossy format
        // could shift them by a little.
        rig.fakes.camera.pictureFormat = "PNG";
        QVERIFY(rig.openReady());
        // The loop counter is also the number of the picture taken by the fake camera, which gives
        // each shot its own colour.
        for (int shot = 1; shot <= 2; ++shot) {
            rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
            QVERIFY(rig.waitForConfirmation());
            QTRY_COMPARE(previewOf(rig.screen)->showing(), PreviewBox::Showing::Photo);
            // Both photos are written to the same path, so a picture cached by file name would
            // still show the colour of shot 1 in the second round. The pixel read lies two in from
            // the bottom right corner, inside the quarter that carries the shot's colour.
            QCOMPARE(shotColourOf(previewOf(rig.screen)->shownPhoto()),
                     FakeCameraLayer::shotColour(shot).rgb());
            // The dialog loads its own, smaller picture, so it needs its own check. In a thumbnail
            // 60 pixels wide the pixel read is in column 58.
            auto* photo = rig.terminal->topDialog()->findChild<QLabel*>("confirmationPhoto");
            QCOMPARE(shotColourOf(photo->pixmap().toImage()),
                     FakeCameraLayer::shotColour(shot).rgb());
            QVERIFY(rig.terminal->clickDialogButton(shot == 1 ? firstEnds
                                                              : QStringLiteral("Cancelar")));
            // A failed upload puts a message above the screen, which has to be acknowledged before
            // the second press can reach the buttons. The password still in the field does no
            // harm, since press() clears the field first.
            if (shot == 1 && firstEnds == QStringLiteral("Aceptar")) {
                QTRY_VERIFY(!rig.terminal->topMessage().isEmpty());
                QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            }
        }
    }

    // After a failed upload the worker can press again without retyping: password, photo and
    // preview stay as they were. The screen is reset only when the service has answered, even if
    // that answer is a refusal, as uploadSendsEveryPartInOrder shows.
    void uploadFailureKeepsPasswordCameraAndPhoto()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("fallo", "text/plain", 500));
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        // Counted after start-up and compared at the end: a failed upload must not release the
        // camera, whereas a finished registration opens it again.
        const int releases = rig.fakes.camera.releases;
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1234")));
        // The server answers status 500, and the message has to contain that status's standard
        // phrase. It is matched as a part because the message may hold more text around it.
        QTRY_VERIFY(rig.terminal->topMessage().contains(QStringLiteral("Internal Server Error")));
        QVERIFY(!rig.terminal->topMessage().startsWith(QStringLiteral("errorr")));
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(passwordFieldOf(rig.screen)->text(), QStringLiteral("1234"));
        QVERIFY(photoShown(rig.screen));
        QVERIFY(QFile::exists(photoPath()));
        QCOMPARE(rig.fakes.camera.releases, releases);
        QVERIFY(server.requestsFor(kNotice).isEmpty());
    }

    // The upload has no time limit. Once the worker closes its overlay, the terminal takes the
    // next registration; the late reply of the first one reports it without touching the next.
    void closingTheOverlayOfAStalledUploadFreesTheTerminal()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        Behaviour late = Behaviour::reply("1");
        // Long enough to close the overlay and get the second registration as far as its question
        // before the first reply arrives.
        late.delayMs = 400;
        server.once(kUpload, late);
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(noticeJson("0"), "application/json"));
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1111")));
        QVERIFY(rig.overlay()->isShown());
        // A click near the corner of the overlay itself. Without a position the click would go to
        // the centre of the widget.
        QTest::mouseClick(rig.overlay(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!rig.overlay()->isShown());
        // Closing the overlay ends the hold on the buttons although the first upload is still
        // waiting for its reply; the next press depends on this.
        QVERIFY(!pressHeld(rig.screen));

        rig.press(QStringLiteral("Salida"), QStringLiteral("2222"));
        QVERIFY(rig.waitForConfirmation());
        QVERIFY(rig.confirmationText().endsWith(QStringLiteral("Salida")));
        // The first registration's reply arrives above the second one's question.
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        // A finished registration normally empties the password and deletes the photo. Here both
        // already belong to the second registration, so the late reply may show its message but
        // must leave the field and the preview alone.
        QCOMPARE(passwordFieldOf(rig.screen)->text(), QStringLiteral("2222"));
        QVERIFY(photoShown(rig.screen));
        // Two dialogs are stacked: the first "Aceptar" acknowledges the message of the first
        // registration, the second one answers the question of the second, which was waiting below
        // it.
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Salida se registró correctamente")));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        const QList<ReceivedRequest> uploads = server.requestsFor(kUpload);
        QCOMPARE(uploads.size(), 2);
        // Each upload carries the password typed for its own press, although the field already
        // held "2222" when the first one was answered.
        QCOMPARE(uploads.at(0).part("value6")->body, QByteArray("1111"));
        QCOMPARE(uploads.at(1).part("value6")->body, QByteArray("2222"));
        // The first notice request belongs to the late reply and asks with "1", the code of
        // "Entrada", even though a "Salida" was in progress by then.
        QCOMPARE(server.requestsFor(kNotice).value(0).field("es"), QStringLiteral("1"));
    }

    void uploadSendsEveryPartInOrder()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        // Anything but the accepting "1" is taken as a message for the worker.
        server.on(kUpload, Behaviour::reply("Registro duplicado"));
        Rig rig(server.baseUrl(), {{QStringLiteral("sucursal"), QStringLiteral("77")}});
        // Chosen for their notation: a whole number keeps a decimal, 20 becoming "20.0", and a
        // tiny one is written with a bare exponent, "1e-7", where C formatting would give "1e-07".
        rig.fakes.geolocation.position = {20, 1e-7};
        QVERIFY(rig.openReady());
        // Plus sign, blank and ampersand all change under form encoding. In a multipart body they
        // have to arrive unchanged.
        rig.press(QStringLiteral("Salida"), QStringLiteral("a+b &c"));
        QVERIFY(rig.waitForConfirmation());
        // A position read after the press is not used by this registration.
        rig.fakes.geolocation.position = {1, 1};
        rig.fakes.lifecycle.resume();
        // Waits until the screen has really taken over the new position. Otherwise the coordinates
        // found in the upload could be the old ones just because no new reading had happened yet.
        QTRY_COMPARE(locationOf(rig.screen)->latitude().value_or(0), 1.0);
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        // A service message is shown whole; the screen is reset all the same.
        QVERIFY(rig.waitForMessage(QStringLiteral("Registro duplicado")));
        QVERIFY(passwordFieldOf(rig.screen)->text().isEmpty());
        QTRY_VERIFY(!QFile::exists(photoPath()));
        const ReceivedRequest upload = server.requestsFor(kUpload).value(0);
        // The comparison covers the order of the parts as well as their names, with the file last.
        QCOMPARE(upload.partNames(),
                 QList<QByteArray>({"value1", "value2", "value3", "value4", "value5", "value6",
                                    "value7", "value8", "file"}));
        QCOMPARE(upload.part("value2")->body, QByteArray("20.0"));
        QCOMPARE(upload.part("value3")->body, QByteArray("1e-7"));
        QCOMPARE(upload.part("value4")->body, QByteArray("2"));
        QCOMPARE(upload.part("value5")->body, QByteArray());
        QCOMPARE(upload.part("value6")->body, QByteArray("a+b &c"));
        QCOMPARE(upload.part("value7")->body, QByteArray("77"));
        QCOMPARE(upload.part("file")->filename, QByteArray("captura.png"));
        // The first four bytes of the PNG signature, so the content matches the file name. The
        // escape ends after 89 because P is not a hexadecimal digit.
        QVERIFY(upload.part("file")->body.startsWith("\x89PNG"));
        QVERIFY(server.requestsFor(kNotice).isEmpty()); // no notice after a refusal
    }

    void aSecondPressWhileOneIsUnderWayStartsNothing()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Behaviour slow = Behaviour::reply("1##Ana");
        // Keeps the worker check pending while the buttons and the camera switch are examined and
        // clicked.
        slow.delayMs = 200;
        server.on(kWorkerCheck, slow);
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        // Once the request has arrived, the photo is taken and the check is under way, so the
        // state examined from here on is that of a registration in progress.
        QTRY_COMPARE(server.requestsFor(kWorkerCheck).size(), 1);
        QVERIFY(!rig.overlay()->isShown()); // the worker check runs without the overlay
        const int opens = rig.fakes.camera.opens;
        // The buttons show that they take no press meanwhile.
        for (QPushButton* button : {entradaOf(rig.screen), salidaOf(rig.screen)}) {
            QVERIFY(button->isVisible());
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        }
        // Neither click may have an effect: at the end there is still one worker check and one
        // picture, and the question names "Entrada", the button pressed first.
        QTest::mouseClick(salidaOf(rig.screen), Qt::LeftButton);
        QTest::mouseClick(entradaOf(rig.screen), Qt::LeftButton);
        // The camera switch is shown disabled while the registration holds the camera.
        QVERIFY(cameraSwitchOf(rig.screen)->isVisible());
        QVERIFY(!cameraSwitchOf(rig.screen)->isEnabled());
        QCOMPARE(cameraSwitchOf(rig.screen)->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(cameraSwitchOf(rig.screen), Qt::LeftButton);
        QVERIFY(rig.waitForConfirmation());
        QCOMPARE(rig.fakes.camera.opens, opens); // the camera is not switched mid-registration
        QCOMPARE(server.requestsFor(kWorkerCheck).size(), 1);
        QCOMPARE(rig.fakes.camera.picturesTaken, 1);
        QVERIFY(rig.confirmationText().endsWith(QStringLiteral("Entrada")));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Cancelar")));
        // Ending the registration, here by cancelling, has to give back both the buttons and the
        // camera switch, including the hand cursor that marks them as clickable.
        QVERIFY(!pressHeld(rig.screen));
        QVERIFY(cameraSwitchOf(rig.screen)->isEnabled());
        QCOMPARE(cameraSwitchOf(rig.screen)->cursor().shape(), Qt::PointingHandCursor);
        for (QPushButton* button : {entradaOf(rig.screen), salidaOf(rig.screen)}) {
            QVERIFY(button->isEnabled());
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    void cameraNotReadyWritesOnlyTheConsoleLine()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl());
        // Keeps the camera opening for longer than the test runs. openReady() cannot be used here
        // because it waits for a ready camera, so the test waits for the position and the settings
        // alone.
        rig.fakes.camera.openDelayMs = 60000;
        rig.open();
        QTRY_VERIFY(locationOf(rig.screen)->located() && settingsRead(rig.screen));
        // Created after start-up, which clears the captured console, so that the line found next
        // can only stem from the press.
        ConsoleLog log;
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        // The press stops at its first step. It leaves no dialog, no overlay and no request
        // behind, and the password stays for another try once the camera is ready.
        QVERIFY(log.has(QStringLiteral("Error: La cámara no está inicializada.")));
        QVERIFY(!rig.overlay()->isShown());
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        QCOMPARE(passwordFieldOf(rig.screen)->text(), QStringLiteral("1234"));
        QVERIFY(server.requests().isEmpty());
    }

    void cameraStartUpMessages_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<QString>("openError");
        QTest::addColumn<QString>("message");
        QTest::newRow("no camera") << 0 << QString() << "No se encontraron cámaras disponibles.";
        QTest::newRow("opening fails") << 1 << "dispositivo ocupado"
                                       << "Error al inicializar la cámara: dispositivo ocupado";
    }

    void cameraStartUpMessages()
    {
        QFETCH(int, cameras);
        QFETCH(QString, openError);
        QFETCH(QString, message);
        ScriptedServer server;
        QVERIFY(server.listen());
        // Starts without cameras because the Rig would add working ones. The row whose opening
        // fails adds its camera by hand, together with the error text that the message has to
        // repeat after the colon.
        Rig rig(server.baseUrl(), {}, 0);
        if (cameras)
            rig.fakes.camera.addCamera(QStringLiteral("Cámara"), CameraDescription::Facing::Front,
                                       openError);
        rig.open();
        QVERIFY(rig.waitForMessage(message));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        // The screen stays usable apart from the photo: a press stops at its first step.
        QTRY_VERIFY(entradaOf(rig.screen)->isVisible());
        ConsoleLog log;
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QVERIFY(log.has(QStringLiteral("Error: La cámara no está inicializada.")));
    }

    void cameraSwitch_data()
    {
        QTest::addColumn<int>("cameras");
        // The names in the order of opening, beginning with the one opened at start-up. Two
        // switches with two cameras go 1, 2, 1, so the choice wraps round; with a single camera
        // the switch opens the same one again.
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("icon");
        QTest::newRow("two front cameras")
            << 2 << QStringList{"Cámara 1", "Cámara 2", "Cámara 1"} << "camera_front";
        QTest::newRow("one camera")
            << 1 << QStringList{"Cámara 1", "Cámara 1", "Cámara 1"} << "camera_front";
    }

    void cameraSwitch()
    {
        QFETCH(int, cameras);
        QFETCH(QStringList, opened);
        QFETCH(QString, icon);
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl(), {}, cameras);
        QVERIFY(rig.openReady());
        QCOMPARE(cameraSessionOf(rig.screen)->cameraIcon(), QStringLiteral("camera_rear"));
        // Starts at 1 because entry 0 was opened by the start-up. After the first click two
        // openings are expected, after the second three.
        for (int press = 1; press < opened.size(); ++press) {
            QTest::mouseClick(cameraSwitchOf(rig.screen), Qt::LeftButton);
            QTRY_COMPARE(rig.fakes.camera.openedNames.size(), press + 1);
            // A recorded opening does not mean a camera that is ready, so the next click waits
            // until the controller is initialized.
            QTRY_VERIFY(cameraSessionOf(rig.screen)->camera() &&
                        cameraSessionOf(rig.screen)->camera()->isInitialized());
        }
        QCOMPARE(rig.fakes.camera.openedNames, opened);
        QCOMPARE(cameraSessionOf(rig.screen)->cameraIcon(), icon);
        // Three openings have taken place, yet one controller may remain: each switch has to
        // dispose of the camera it replaces.
        QCOMPARE(rig.fakes.camera.controllersAlive, 1);
    }

    void locationServiceOff()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl());
        rig.fakes.geolocation.serviceEnabled = false;
        ConsoleLog log;
        // Opened without waiting for readiness, which also requires a position and would never
        // come with the location service off.
        rig.open();
        // The settings page opens, the camera opens after it, no position is read.
        QTRY_VERIFY(cameraSessionOf(rig.screen)->camera() &&
                    cameraSessionOf(rig.screen)->camera()->isInitialized());
        QCOMPARE(rig.fakes.shell.locationSettingsOpened, 1);
        QVERIFY(log.has(QStringLiteral("El servicio de ubicación está desactivado.")));
        QVERIFY(!locationOf(rig.screen)->located());
        QVERIFY(!entradaOf(rig.screen)->isVisible());
        // The journal records calls to the fake layers in order. An absent entry would give -1 and
        // so also count as earlier, which is why the number of opened settings pages is checked
        // above.
        const int cameraAt = int(rig.fakes.journal.indexOf(QStringLiteral("camera.list")));
        QVERIFY(rig.fakes.journal.indexOf(QStringLiteral("shell.openLocationSettings")) < cameraAt);
    }

    void permissionDeniedThenGrantedInTheSettingsPage()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl());
        rig.fakes.geolocation.permission = LocationPermission::Denied;
        // Begins before the screen opens, because the denial lines are written during start-up.
        ConsoleLog log;
        rig.open();
        // The first denial repeats the check once: the settings page opens twice.
        QTRY_COMPARE(rig.fakes.shell.locationSettingsOpened, 2);
        QTRY_VERIFY(cameraSessionOf(rig.screen)->camera()); // the start-up went on after the page
        QCOMPARE(locationOf(rig.screen)->permissionRetries(), 1);
        QCOMPARE(
            log.count(QStringLiteral("Permiso de ubicación denegado. Abriendo configuración...")),
            2);
        QVERIFY(!entradaOf(rig.screen)->isVisible());
        // The camera permission is not even looked up as long as no position has been read.
        QCOMPARE(rig.fakes.permissions.statusCalls.value(Permission::Camera), 0);

        // A later denial opens the page once per run.
        rig.fakes.lifecycle.resume();
        QTRY_COMPARE(rig.fakes.shell.locationSettingsOpened, 3);

        // Granted in the settings page: back in the application the buttons appear.
        rig.fakes.geolocation.permission = LocationPermission::WhileInUse;
        // Reported as denied so that the screen has a reason to ask for it; the request count
        // below then has to become 1.
        rig.fakes.permissions.statuses[Permission::Camera] = PermissionStatus::Denied;
        rig.fakes.lifecycle.resume();
        QTRY_VERIFY(locationOf(rig.screen)->located());
        QTRY_VERIFY(entradaOf(rig.screen)->isVisible());
        // The camera permission is asked for only after a position was read, and only as denied.
        QTRY_COMPARE(rig.fakes.permissions.requestCalls.value(Permission::Camera), 1);

        // A denial after a position was read leaves the buttons and the position.
        rig.fakes.geolocation.permission = LocationPermission::DeniedForever;
        rig.fakes.lifecycle.resume();
        QTRY_COMPARE(rig.fakes.shell.locationSettingsOpened, 4);
        QVERIFY(entradaOf(rig.screen)->isVisible());
        QVERIFY(log.has(QStringLiteral("El permiso de ubicación está permanentemente denegado.")));
    }

    void noticeBoards()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1", "application/json"));
        Behaviour late = Behaviour::reply(noticeJson(), "application/json");
        late.delayMs = 3000; // long after the message is acknowledged, even on a busy machine
        server.on(kNotice, late);
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        // Two accepted registrations, each message acknowledged before its notice arrives.
        for (const char* kind : {"Entrada", "Salida"}) {
            rig.press(QString::fromLatin1(kind), QStringLiteral("1234"));
            QVERIFY(rig.waitForConfirmation());
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            QVERIFY(
                rig.waitForMessage(QStringLiteral("Tu %1 se registró correctamente").arg(kind)));
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            // The screen opens the camera again after a registration, and a press before that is
            // finished would stop at the missing camera.
            QTRY_VERIFY(cameraSessionOf(rig.screen)->camera() &&
                        cameraSessionOf(rig.screen)->camera()->isInitialized());
        }
        QCOMPARE(server.requestsFor(kNotice).value(0).field("es"), QStringLiteral("1"));
        QCOMPARE(server.requestsFor(kNotice).value(1).field("es"), QStringLiteral("2"));
        QCOMPARE(server.requestsFor(kNotice).value(1).fieldNames(),
                 QStringList({"usuario", "passtra", "es"}));
        // Both boards stack above the bare screen; each "Cerrar" removes one.
        QTRY_COMPARE_WITH_TIMEOUT(rig.nav()->depth(), 3, 30000);
        Avisero* board = rig.topBoard();
        QVERIFY(board);
        QCOMPARE(titleLineOf(board)->text(), QStringLiteral("Aviso"));
        // The plain text has lost the tags: "<p>Hola <b>equipo</b></p>" reads "Hola equipo", which
        // shows that the message was rendered as HTML.
        QVERIFY(noticeOf(board)->toPlainText().contains(QStringLiteral("Hola equipo")));
        QTest::mouseClick(closeOf(board), Qt::LeftButton);
        QCOMPARE(rig.nav()->depth(), 2);
        QVERIFY(rig.topBoard());
        QTest::mouseClick(closeOf(rig.topBoard()), Qt::LeftButton);
        QCOMPARE(rig.nav()->top(), rig.screen.data());
    }

    // The company's logo is asked for once at the start of the screen, not again at every change
    // of the screen nor after a registration; a logo that cannot be had is asked for once more
    // only by each notice board that shows it, never in a storm.
    void theCompanyLogoIsAskedForOnce_data()
    {
        QTest::addColumn<int>("status");
        // A working logo is fetched once and kept. With 404 it is asked for at the start and again
        // by each of the three boards, so 1 + 3 gives 4.
        QTest::addColumn<int>("requests"); // after the start and three registrations with boards
        QTest::newRow("working") << 200 << 1;
        QTest::newRow("404") << 404 << 1 + 3;
    }

    void theCompanyLogoIsAskedForOnce()
    {
        QFETCH(int, status);
        QFETCH(int, requests);
        const QString logo = QStringLiteral("logo-empresa.png");
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(logo, Behaviour::reply(status == 200 ? pngBytes({40, 20}, Qt::red) : "No",
                                         status == 200 ? "image/png" : "text/plain", status));
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(noticeJson(), "application/json"));
        Rig rig(server.baseUrl(), {{QStringLiteral("imglogo"),
                                    server.baseUrl().toString() + QStringLiteral("/") + logo}});
        QVERIFY(rig.openReady());
        // The logo is the only request before a press, so one answer means that the start-up fetch
        // is finished and later requests cannot join it.
        QTRY_COMPARE(server.answeredCount(), 1);
        QCOMPARE(server.requestsFor(logo).size(), 1);
        int boards = 0;
        for (const char* kind : {"Entrada", "Salida", "Entrada"}) {
            QVERIFY(rig.pressAndConfirm(QString::fromLatin1(kind), QStringLiteral("1234")));
            QTRY_VERIFY(rig.topBoard());
            ++boards;
            // Each board's logo is answered before the next board opens: a board opening while
            // the logo is still being fetched would share that fetch.
            if (status != 200)
                QTRY_COMPARE(server.requestsFor(logo).size(), 1 + boards);
            // Waits until every request received so far has been answered, so that nothing is in
            // flight when the board closes and the next round begins.
            QTRY_COMPARE(server.answeredCount(), int(server.requests().size()));
            QTest::mouseClick(closeOf(rig.topBoard()), Qt::LeftButton);
            QVERIFY(
                rig.waitForMessage(QStringLiteral("Tu %1 se registró correctamente").arg(kind)));
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            QTRY_VERIFY(!pressHeld(rig.screen));
            // Free buttons are not enough for the next round: the camera has to be open again too.
            QVERIFY(rig.waitReady());
        }
        QTRY_COMPARE(server.answeredCount(), int(server.requests().size()));
        QCOMPARE(server.requestsFor(logo).size(), requests);
    }

    // A back action closes the notice board on top, and only it: the success message under it
    // stays, and the same action over the bare screen does nothing.
    void aBackActionClosesTheBoard_data()
    {
        QTest::addColumn<int>("action"); // 0 Escape, 1 Alt+Left, 2 the mouse's back button
        QTest::newRow("Escape") << 0;
        QTest::newRow("Alt+Left") << 1;
        QTest::newRow("mouse back button") << 2;
    }

    void aBackActionClosesTheBoard()
    {
        QFETCH(int, action);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(noticeJson(), "application/json"));
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1234")));
        QTRY_VERIFY(rig.topBoard());
        // Sends the chosen back action to a given widget, so that the board and the bare screen
        // are tested with the same input.
        auto back = [action](QWidget* target) {
            if (action == 0)
                QTest::keyClick(target, Qt::Key_Escape);
            else if (action == 1)
                QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
            else
                QTest::mouseClick(target, Qt::BackButton, {}, QPoint(5, 5));
        };
        // Aimed at the inside of the notice, where a worker's click or key would land. A text
        // browser has its own use for Alt+Left, going back in its history, so this also shows that
        // the action still closes the board.
        back(noticeOf(rig.topBoard())->viewport());
        QVERIFY(!rig.topBoard());
        QCOMPARE(rig.terminal->topMessage(), QStringLiteral("Tu Entrada se registró correctamente"));
        QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        back(passwordFieldOf(rig.screen));
        QCOMPARE(rig.nav()->top(), rig.screen.data());
        // Over the bare screen these inputs must not end the application, in contrast to the
        // navigator's own back(), which backEndsTheApplication checks.
        QVERIFY(rig.fakes.lifecycle.exitRequests == 0);
    }

    void noticeReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("never");
        QTest::addColumn<QString>("message"); // "" = nothing shown
        QTest::addColumn<bool>("board");
        // For a readable reply the line is the value of "respuesta" as text, otherwise the error.
        // Text and number 1 both print "1", but just the text opens a board, so the line alone
        // does not tell the outcome.
        QTest::addColumn<QString>("line"); // the console line that shows the reply was handled
        QTest::newRow("no notice")
            << QByteArray(R"({"respuesta":"0"})") << false << "" << false << "0";
        QTest::newRow("number 1") << QByteArray(R"({"respuesta":1})") << false << "" << false
                                  << "1";
        QTest::newRow("no respuesta")
            << QByteArray(R"({"titulo":"x"})") << false << "" << false << "";
        // Unusable colours and a missing title or message do not hold back the notice: the board
        // opens with an empty title line.
        QTest::newRow("bad colours and missing members")
            << QByteArray(R"({"respuesta":"1","coltit":"zz","fondotit":5})") << false << "" << true
            << "1";
        QTest::newRow("not json") << QByteArray("<html>") << false
                                  << "Respuesta no válida del servidor" << false
                                  << "Http Connection Error";
        // Valid JSON that is not an object is treated like a body that is no JSON at all.
        QTest::newRow("array") << QByteArray("[1]") << false << "Respuesta no válida del servidor"
                               << false << "Http Connection Error";
        QTest::newRow("time-out") << QByteArray() << true << "Connection Timeout" << false
                                  << "Connection Timeout";
    }

    void noticeReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, never);
        QFETCH(QString, message);
        QFETCH(bool, board);
        QFETCH(QString, line);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        Behaviour notice = Behaviour::reply(body, "application/json");
        notice.neverAnswer = never;
        server.on(kNotice, notice);
        Rig rig(server.baseUrl(), {}, 1, never ? timeoutTimings() : fastTimings());
        QVERIFY(rig.openReady());
        // Started after the screen is ready, so that lines written during start-up are not taken
        // for the notice reply.
        ConsoleLog log;
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1234")));
        QVERIFY(rig.waitForMessage(QStringLiteral("Tu Entrada se registró correctamente")));
        QTRY_COMPARE(server.requestsFor(kNotice).size(), 1);
        // Several rows expect that nothing appears. Checked too early, that would hold simply
        // because the reply had not been handled yet.
        QTRY_VERIFY(log.has(line)); // the reply (or its time-out) has been handled
        if (board) {
            QTRY_VERIFY(rig.topBoard());
            QCOMPARE(titleLineOf(rig.topBoard())->text(), QString());
            // Closing the board shows the success message again.
            QTest::mouseClick(closeOf(rig.topBoard()), Qt::LeftButton);
        } else {
            QVERIFY(!rig.topBoard());
        }
        if (message.isEmpty()) {
            QCOMPARE(rig.terminal->topMessage(),
                     QStringLiteral("Tu Entrada se registró correctamente"));
        } else {
            // Matched by its beginning, since further text may follow. The notice's error lies
            // above the success message and has to be acknowledged to reach it.
            QTRY_VERIFY(rig.terminal->topMessage().startsWith(message));
            // The registration stays: the success message is still below.
            QVERIFY(rig.terminal->clickDialogButton(QStringLiteral("Aceptar")));
            QCOMPARE(rig.terminal->topMessage(),
                     QStringLiteral("Tu Entrada se registró correctamente"));
        }
    }

    // The notice is the company's HTML, shown as it is: nothing it names is read, not from the
    // network, not from the disk, not from the packaged files.
    void noticeLoadsNothing_data()
    {
        // %1: the file address of a folder holding mark.png and mark.css, %2: its path
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("inFolder"); // the relative address is read from the folder
        QTest::newRow("image by file address") << R"(<p>A<img src="%1/mark.png">B</p>)" << false;
        QTest::newRow("image by path") << R"(<p>A<img src="%2/mark.png">B</p>)" << false;
        QTest::newRow("image by relative path") << R"(<p>A<img src="mark.png">B</p>)" << true;
        QTest::newRow("page background")
            << R"(<html><body background="%1/mark.png"><p>A</p></body></html>)" << false;
        QTest::newRow("style sheet")
            << R"(<html><head><link rel="stylesheet" type="text/css" href="%1/mark.css">)"
               R"(</head><body><p>Aviso</p></body></html>)"
            << false;
    }

    void noticeLoadsNothing()
    {
        QFETCH(QString, mensaje);
        QFETCH(bool, inFolder);
        // The same colour as in the style sheet below, where 250, 0, 200 is written fa00c8. One
        // search for it thus covers both the images and the CSS rule.
        const QColor mark(250, 0, 200);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            // The inner block ends before the board opens, which closes both files. Their content
            // is then on the disk, and a board that did read them would show the colour.
            QFile png(folder.filePath(QStringLiteral("mark.png")));
            QVERIFY(png.open(QIODevice::WriteOnly));
            png.write(pngBytes(QSize(60, 40), mark));
            QFile css(folder.filePath(QStringLiteral("mark.css")));
            QVERIFY(css.open(QIODevice::WriteOnly));
            css.write("p { background-color: #fa00c8; }");
        }
        // The file address and the bare path are filled in separately, because a text browser can
        // resolve the two forms in different ways.
        mensaje.replace("%1", QUrl::fromLocalFile(folder.path()).toString())
            .replace("%2", folder.path());
        // Built as an object and not as text, since the HTML contains quotes that have to be
        // escaped in JSON.
        const QJsonObject notice{{"respuesta", "1"},
                                 {"titulo", "Aviso"},
                                 {"coltit", "#ffffff"},
                                 {"fondotit", "033f75"},
                                 {"mensaje", mensaje}};
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on(kWorkerCheck, Behaviour::reply("1##Ana"));
        server.on(kUpload, Behaviour::reply("1"));
        server.on(kNotice, Behaviour::reply(QJsonDocument(notice).toJson(), "application/json"));
        const QString workingFolder = QDir::currentPath();
        if (inFolder)
            QVERIFY(QDir::setCurrent(folder.path()));
        // The working folder belongs to the whole process, so it is put back even when a check
        // returns early. Locals are destroyed in reverse order: the Rig goes first, then this
        // guard leaves the temporary folder, and only then is that folder removed.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        QVERIFY(rig.pressAndConfirm(QStringLiteral("Entrada"), QStringLiteral("1234")));
        QTRY_VERIFY(rig.topBoard());
        Avisero* board = rig.topBoard();
        // The text begins with A in each row, which proves that the notice was rendered. Otherwise
        // a board without content would pass the colour search below.
        QVERIFY(noticeOf(board)->toPlainText().startsWith(u'A'));
        const QImage shown = board->grab().toImage();
        int marked = 0;
        // Adds one for each pixel that has exactly the mark's colour; a single one would mean that
        // the image or the style sheet had been read.
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                marked += shown.pixelColor(x, y) == mark;
        }
        QCOMPARE(marked, 0);
    }

    void backEndsTheApplication()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        const int releases = rig.fakes.camera.releases;
        // False because the clock-in screen is the only route and nothing can be popped. The call
        // instead asks for the application to end and releases the camera once, while the screen
        // stays where it is.
        QVERIFY(!rig.nav()->back());
        QCOMPARE(rig.fakes.lifecycle.exitRequests, 1);
        QCOMPARE(rig.fakes.camera.releases, releases + 1);
        QCOMPARE(rig.nav()->top(), rig.screen.data());
    }

    void disposalReleasesTheCameraAndIgnoresLateReplies()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Behaviour slow = Behaviour::reply("1##Ana");
        // Keeps the reply outstanding while the screen is replaced and destroyed.
        slow.delayMs = 150;
        server.on(kWorkerCheck, slow);
        Rig rig(server.baseUrl());
        QVERIFY(rig.openReady());
        rig.press(QStringLiteral("Entrada"), QStringLiteral("1234"));
        QTRY_COMPARE(server.requestsFor(kWorkerCheck).size(), 1);
        rig.nav()->replaceAll(new QWidget);
        // Carries out the deferred deletion now, so that the guarded pointer in the Rig turns null
        // before the reply arrives.
        flushDeletes();
        QVERIFY(!rig.screen);
        QTRY_COMPARE(rig.fakes.camera.controllersAlive, 0);
        QTRY_COMPARE(server.answeredCount(), 1);
        // The server having answered does not mean that the terminal has handled it. The short
        // wait lets the event loop deliver the reply, which must then have no effect.
        QTest::qWait(50);
        QCOMPARE(rig.nav()->depth(), 1); // no confirmation opened for a screen that is gone
    }

private:
    // A member, so that one running service is shared by the test functions. Its records add up
    // over the run, and tests have to count relative to what they found.
    LocalService service_;
};

// Supplies the main function with an application object and runs the slots above. The moc include
// after it is needed because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestCompleto)
#include "tst_completo.moc"
