// The test fakes of the platform layers keep the promises of the real ones: answers from the
// event loop, none after release or destruction, and a journal of what was asked in order.
#include "support/fakes.h"

#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <optional>

using namespace vt;
using namespace vt::testing;

// Drives the fake camera, location, permission, shell, lifecycle and URL layers as the program
// would, and checks both what they answer and when. Callbacks write into optionals, flags or lists
// on the test's stack: a check straight after the call shows that nothing has answered yet, and a
// QTRY macro then runs the event loop until the answer is in. The layers of one FakePlatform write
// to a shared journal, so the order of calls across layers is compared as a single list. Settings
// such as listFails, pictureError and manualPositions are changed between calls to bring about
// failures and late answers.
class TestFakes : public QObject {
    Q_OBJECT
private slots:
    void cameraLayer();
    void cameraPictures_data();
    void cameraPictures();
    void locationAndPermissions();
};

void TestFakes::cameraLayer()
{
    FakePlatform fake;
    FakeCameraLayer& layer = fake.camera;
    const CameraDescription front = layer.addCamera(QStringLiteral("Frontal"));
    // The third argument is the error that opening this camera will report; it comes back below as
    // secondError.
    const CameraDescription broken = layer.addCamera(
        QStringLiteral("Rota"), CameraDescription::Facing::Back, QStringLiteral("sin señal"));

    bool ok = false;
    QCOMPARE(layer.availableCameras(&ok).size(), 2);
    QVERIFY(ok);
    // An empty list alone would also fit a machine without cameras; ok is what tells the failure
    // apart.
    layer.listFails = true;
    QVERIFY(layer.availableCameras(&ok).isEmpty());
    QVERIFY(!ok);

    auto first = layer.createController(front);
    auto second = layer.createController(broken);
    QCOMPARE(layer.controllersAlive, 2);

    std::optional<bool> firstOpened;
    std::optional<QString> secondError;
    first->open([&](bool ok, const QString&) { firstOpened = ok; });
    // QVERIFY in a callback returns from the callback alone. If ok were true here, secondError
    // would stay empty and the wait below would time out.
    second->open([&](bool ok, const QString& error) {
        QVERIFY(!ok);
        secondError = error;
    });
    QVERIFY(!firstOpened && !secondError);
    QTRY_VERIFY(firstOpened && secondError);
    QVERIFY(*firstOpened && first->isInitialized());
    QCOMPARE(*secondError, QStringLiteral("sin señal"));
    QVERIFY(!second->isInitialized());

    // The preview is a plain label.
    QWidget host;
    auto* preview = qobject_cast<QLabel*>(first->createPreview(&host));
    QVERIFY(preview);
    QCOMPARE(preview->text(), QStringLiteral("vista previa"));
    QCOMPARE(layer.lastPreview.data(), preview);

    // Release cancels a pending open; destruction silences everything.
    layer.openDelayMs = 30;
    bool late = false;
    second->open([&](bool, const QString&) { late = true; });
    bool released = false;
    second->release([&] { released = true; });
    QVERIFY(!released);
    QTRY_VERIFY(released);
    first->open([&](bool, const QString&) { late = true; });
    first.reset();
    QCOMPARE(layer.controllersAlive, 1);
    // Twice the 30 ms opening delay, so an open that was still alive would have set late by now.
    QTest::qWait(60);
    QVERIFY(!late);

    // Cancelled opens are in the journal as well, since it records what was asked and not what
    // came of it. The destruction of the first controller leaves no entry.
    QCOMPARE(
        fake.journal,
        (QStringList{"camera.list", "camera.list", "camera.create(Frontal)", "camera.create(Rota)",
                     "camera.open(Frontal)", "camera.open(Rota)", "camera.preview(Frontal)",
                     "camera.open(Rota)", "camera.release(Rota)", "camera.open(Frontal)"}));
    QCOMPARE(layer.opens, 4);
    QCOMPARE(layer.releases, 1);
}

void TestFakes::cameraPictures_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("jpeg") << QByteArray("JPEG") << QSize(640, 480);
    QTest::newRow("png") << QByteArray("PNG") << QSize(320, 240);
}

void TestFakes::cameraPictures()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    FakeCameraLayer layer;
    layer.pictureFormat = format;
    layer.pictureSize = size;
    auto camera =
        layer.createController(layer.addCamera(QStringLiteral("C")));
    // The second argument of the callback has two uses: the error text when ok is false, the path
    // of the picture when it is true.
    std::optional<QString> notOpen;
    camera->takePicture([&](bool ok, const QString& error) {
        QVERIFY(!ok);
        notOpen = error;
    });
    QTRY_COMPARE(notOpen, std::optional<QString>(QStringLiteral("La cámara no está activa.")));

    bool opened = false;
    camera->open([&](bool ok, const QString&) { opened = ok; });
    QTRY_VERIFY(opened);
    QList<QImage> shots;
    for (int i = 0; i < 2; ++i) {
        // A fresh optional in each turn, so the wait cannot be met by the path of the shot before.
        std::optional<QString> path;
        camera->takePicture([&](bool ok, const QString& p) {
            QVERIFY(ok);
            path = p;
        });
        QTRY_VERIFY(path.has_value());
        QImageReader reader(*path);
        // QImageReader gives format names in lower case: "JPEG" in the table is read back as
        // "jpeg".
        QCOMPARE(reader.format(), format.toLower());
        shots.append(reader.read());
        QCOMPARE(shots.last().size(), size);
    }
    QVERIFY(shots[0] != shots[1]);
    // The attempt before opening was refused and does not count.
    QCOMPARE(layer.picturesTaken, 2);

    layer.pictureError = QStringLiteral("obturador trabado");
    std::optional<QString> failure;
    camera->takePicture([&](bool ok, const QString& error) {
        QVERIFY(!ok);
        failure = error;
    });
    QTRY_COMPARE(failure, std::optional<QString>(QStringLiteral("obturador trabado")));
}

void TestFakes::locationAndPermissions()
{
    FakePlatform fake;
    fake.geolocation.manualPositions = true;
    fake.permissions.statuses[Permission::Camera] = PermissionStatus::Denied;
    fake.permissions.requestAnswers[Permission::Camera] = PermissionStatus::Granted;
    fake.shell.failure = QStringLiteral("sin shell");

    QStringList answers;
    fake.geolocation.isServiceEnabled(
        [&](bool on) { answers << QStringLiteral("service %1").arg(on); });
    fake.geolocation.checkPermission([&](LocationPermission p) { answers << toString(p); });
    fake.geolocation.currentPosition([&](bool ok, Position p, const QString&) {
        answers << QStringLiteral("position %1 %2").arg(ok).arg(p.latitude);
    });
    fake.permissions.status(Permission::Camera, [&](PermissionStatus s) {
        answers << QStringLiteral("camera %1").arg(int(s));
    });
    fake.permissions.request(Permission::Camera, [&](PermissionStatus s) {
        answers << QStringLiteral("asked %1").arg(int(s));
    });
    fake.shell.openLocationSettings([&](bool ok, const QString& error) {
        answers << QStringLiteral("shell %1 %2").arg(ok).arg(error);
    });
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE(answers.size(), 5);
    // Six questions were asked and five answered; the position is held back until
    // answerPositions().
    QCOMPARE(fake.geolocation.pendingPositions(), 1);
    // Set after the question was asked: the reader gets the position of the moment of answering,
    // hence 10.5 below.
    fake.geolocation.position = Position{10.5, 20};
    fake.geolocation.answerPositions();
    QVERIFY(answers.size() == 5);
    QTRY_COMPARE(answers.size(), 6);
    // Callbacks append as they run, so this fixes their order too. The enums are printed as
    // numbers: Denied is 0 and Granted is 1.
    QCOMPARE(answers, (QStringList{"service 1", "LocationPermission.whileInUse", "camera 0",
                                   "asked 1", "shell 0 sin shell", "position 1 10.5"}));
    // The status began as Denied; the answer to the request has replaced it.
    QCOMPARE(fake.permissions.statuses.value(Permission::Camera),
             PermissionStatus::Granted);

    fake.lifecycle.resume();
    fake.lifecycle.requestExit();
    QVERIFY(fake.urls.open(QUrl(QStringLiteral("https://velmora.example/privacidad.php"))));
    QCOMPARE(fake.journal,
             (QStringList{"geolocation.isServiceEnabled", "geolocation.checkPermission",
                          "geolocation.currentPosition", "permissions.status(camera)",
                          "permissions.request(camera)", "shell.openLocationSettings",
                          "lifecycle.exit", "urls.open(https://velmora.example/privacidad.php)"}));
    QCOMPARE(fake.lifecycle.exitRequests, 1);
}

QTEST_MAIN(TestFakes)
#include "tst_fakes.moc"
