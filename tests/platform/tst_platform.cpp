// The Qt implementations of the platform layers and the start-up registration of back-ends, as
// far as a machine without camera, location service or location settings page allows. The
// variants of other systems run too, with their commands watched instead of run.
#include "buildconfig.h"
#include "platform/backends.h"
#include "platform/os.h"
#include "platform/qtcamera.h"
#include "platform/qtgeolocation.h"
#include "platform/qtlifecycle.h"
#include "platform/qtplatform.h"
#include "platform/sourcegeolocation.h"
#include "platform/qtshell.h"
#include "platform/qturlopener.h"
#include "platform/privatefolder.h"
#include "settings/store.h"
#include "support/fakes.h"
#include "support/harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <optional>
#include <stdexcept>

using namespace vt;

// Runs the Qt layers with inputs the tests control: a simulated position given as text, a position
// source driven by hand, a command runner that records instead of starting, and temporary parent
// folders. Answers that come later are tested in steps: make the call, check that nothing came
// from inside it, wait with a QTRY macro, then check the value. For cancellation, the object is
// destroyed with an answer pending and a flag must stay false. Expected messages are announced
// before the call that causes them, since init() makes other warnings fail the test. The metatypes
// declared here let data tables carry these enums.
Q_DECLARE_METATYPE(vt::LocationPermission)
Q_DECLARE_METATYPE(vt::Os)
Q_DECLARE_METATYPE(vt::Lifecycle::State)

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // Renewed before each test function and data row, because the setting ends with the function
    // it was made in. The pattern fits any text; a warning announced with ignoreMessage() is taken
    // out before it counts.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void registrationGoesOnAfterFailures_data();
    void registrationGoesOnAfterFailures();
    void defaultBackendsRegisterOnThisMachine();
    void runningOsIsThisSystem();
    void settingsStoreLocation_data();
    void settingsStoreLocation();
    void keyValueStoreOfAnotherSystemIsReported();

    void answersOfTheLayer_data();
    void answersOfTheLayer();
    void simulatedPositionThatIsNotOne();
    void parsePosition_data();
    void parsePosition();
    void positionFromTheSource();
    void noPositionSource();
    void permissionNames_data();
    void permissionNames();

    void shellWithoutSettingsPage();
    void locationSettingsPage_data();
    void locationSettingsPage();
    void runCommand_data();
    void runCommand();
    void runCommandOutlivedByContext();

    void urlOpenerRefusesAllButWebAddresses_data();
    void urlOpenerRefusesAllButWebAddresses();
    void lifecycleStates_data();
    void lifecycleStates();
    void firstActivationIsNotAReturn();

    void cameraLayerWithoutCameras();
    void pictureFolderIsPrivate();
    void platformPointsAtItsLayers();

    void privateFolderRights();
    void privateFolderWithoutParent();
    void privateFolderMadeAgainWhenGone();
};

namespace {

// Used as a minimum in isPrivateFolderIn(): the owner must be able to read, write and enter.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// The folder is there in `parent` (not `parent` itself) and its owner's alone: nobody else has
// rights on it, where the system keeps rights (vt::testing::rightsOfOthers).
bool isPrivateFolderIn(const QString& folder, const QString& parent)
{
    const QFileInfo info(folder);
    // isDir() follows links, so a link to a folder would pass it; isSymLink() rules that out. The
    // absolute path of /tmp/a is /tmp, which has to equal the parent, so the parent itself or a
    // folder two levels down fails. The rights of others are compared just where the system keeps
    // them; elsewhere the result would say nothing about the folder.
    return !folder.isEmpty() && info.isDir() && !info.isSymLink() &&
           info.absolutePath() == QFileInfo(parent).absoluteFilePath() &&
           (info.permissions() & kOwnerOnly) == kOwnerOnly &&
           (!vt::testing::rightsOfOthersKept() ||
            vt::testing::rightsOfOthers(folder) == QFile::Permissions());
}

} // namespace

// --- back-end registration ---------------------------------------------------------------------

void TestPlatform::registrationGoesOnAfterFailures_data()
{
    QTest::addColumn<QStringList>("failing"); // back-ends that fail ("!" prefix: by exception)
    QTest::newRow("none") << QStringList{};
    QTest::newRow("first") << QStringList{QStringLiteral("camera")};
    QTest::newRow("middle, by exception") << QStringList{QStringLiteral("!key-value store")};
    QTest::newRow("all") << QStringList{
        QStringLiteral("camera"), QStringLiteral("file-system paths"),
        QStringLiteral("!key-value store"), QStringLiteral("URL opener")};
}

void TestPlatform::registrationGoesOnAfterFailures()
{
    QFETCH(QStringList, failing);
    const QStringList names{QStringLiteral("camera"), QStringLiteral("file-system paths"),
                            QStringLiteral("key-value store"), QStringLiteral("URL opener")};
    QStringList ran;
    QList<Backend> backends;
    for (const QString& name : names) {
        // The prefix keeps the two kinds of failure apart: for "!key-value store" in the list,
        // fails is false, because the plain name is not there, and throws is true.
        const bool fails = failing.contains(name);
        const bool throws = failing.contains(QLatin1Char('!') + name);
        // The name and the two flags are copied, since they change with each turn of the loop and
        // the function runs after it; ran is shared, so that the order of the calls can be read at
        // the end. An empty text returned means success.
        backends.append({name, [&ran, name, fails, throws]() -> QString {
                             ran.append(name);
                             if (throws)
                                 throw std::runtime_error("store locked");
                             return fails ? QStringLiteral("no device") : QString();
                         }});
        // An announced message that does not arrive fails the test, so this also proves that the
        // warning is given, with the back-end's own reason in it.
        if (fails) {
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Failed to register %1 back-end: no "
                                                           "device. The application may not work "
                                                           "as expected.")
                                                .arg(name)));
        }
        // The exception's what() takes the place of the returned reason. A back-end that throws
        // must not stop the ones after it.
        if (throws) {
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Failed to register %1 back-end: store "
                                                           "locked. The application may not work "
                                                           "as expected.")
                                                .arg(name)));
        }
    }
    checkBackends(backends);
    QCOMPARE(ran, names); // every one ran, in order, whatever failed before
}

void TestPlatform::defaultBackendsRegisterOnThisMachine()
{
    QStringList names;
    for (const Backend& backend : defaultBackends(runningOs()))
        names.append(backend.name);
    // The order counts as well as the names: checkBackends() runs them in the order of the list.
    QCOMPARE(names, (QStringList{QStringLiteral("camera"), QStringLiteral("file-system paths"),
                                 QStringLiteral("key-value store"), QStringLiteral("URL opener")}));
    // No warning expected (init() fails on any).
    checkBackends(defaultBackends(runningOs()));
}

void TestPlatform::runningOsIsThisSystem()
{
#ifdef Q_OS_WIN
    QCOMPARE(runningOs(), Os::Windows);
#else
    QCOMPARE(runningOs(), Os::Other);
#endif
}

void TestPlatform::settingsStoreLocation_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("location");
    // A registry path, written out in full because it can be checked as text on other systems too.
    // The location in the second row depends on the environment and is therefore asked of
    // QStandardPaths.
    QTest::newRow("Windows") << Os::Windows
                             << QStringLiteral(
                                    "\\HKEY_CURRENT_USER\\Software\\Velmora\\Velmora Team");
    // CTest gives every suite its own XDG_CONFIG_HOME.
    QTest::newRow("other") << Os::Other
                           << QStandardPaths::writableLocation(
                                  QStandardPaths::GenericConfigLocation) +
                                  QStringLiteral("/Velmora/Velmora Team.conf");
}

void TestPlatform::settingsStoreLocation()
{
    QFETCH(Os, os);
    QFETCH(QString, location);
    QCOMPARE(vt::settingsStoreLocation(os), location);
    // Qt can show its native location just for the system it runs on, so the row of the other
    // system is compared as text alone.
    if (os == runningOs()) {
        // Where Qt really keeps such a store, asked of one under another organisation's name:
        // the tests never open the terminal's own.
        const QString other = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("Pruebas"), storeApplication)
                                  .fileName();
        // Both replacements run, and the one whose separators do not occur changes nothing. The
        // separators on both sides limit the change to the organisation: ".../Velmora/Velmora
        // Team.conf" becomes ".../Pruebas/Velmora Team.conf", with the application's name
        // untouched.
        QString expected = location;
        expected.replace(QStringLiteral("/Velmora/"), QStringLiteral("/Pruebas/"))
            .replace(QStringLiteral("\\Velmora\\"), QStringLiteral("\\Pruebas\\"));
        QCOMPARE(other, expected);
    }
}

void TestPlatform::keyValueStoreOfAnotherSystemIsReported()
{
    // The back-ends of the system that is not running: their store is expected in a place where Qt
    // does not keep it here, which brings about the failure without touching a real store.
    const Os other = runningOs() == Os::Windows ? Os::Other : Os::Windows;
    QList<Backend> storeOnly;
    for (const Backend& backend : defaultBackends(other)) {
        if (backend.name == QLatin1String("key-value store"))
            storeOnly.append(backend);
    }
    // Guards the filter by name: with an empty list checkBackends() would have nothing to run, and
    // the test would fail further down with a less clear message.
    QCOMPARE(storeOnly.size(), 1);
    // The first location is the one in use on this machine, the second the one expected for the
    // other system.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Failed to register key-value store back-end: "
                                                   "settings store %1 is not at %2. The "
                                                   "application may not work as expected.")
                                        .arg(vt::settingsStoreLocation(runningOs()),
                                             vt::settingsStoreLocation(other))));
    checkBackends(storeOnly);
}

namespace {

// What a location layer answered to its three questions.
struct Answers {
    // Empty until the callback has run, so "not answered yet" differs from an answer of false.
    std::optional<bool> enabled;
    std::optional<LocationPermission> permission;
    std::optional<bool> located;
    Position position;
    QString error;
};

// Asks the layer all three questions, checks that none is answered from inside its call and
// waits for every answer. Declare `answers` before the layer: a layer that goes first takes its
// answers with it.
void askAll(Geolocation& geolocation, Answers& answers)
{
    geolocation.isServiceEnabled([&](bool on) { answers.enabled = on; });
    geolocation.checkPermission([&](LocationPermission p) { answers.permission = p; });
    geolocation.currentPosition([&](bool ok, Position p, const QString& error) {
        answers.located = ok;
        answers.position = p;
        answers.error = error;
    });
    // QVERIFY and QTRY_VERIFY return from this helper alone; the caller has to look at
    // currentTestFailed() before it uses the answers.
    QVERIFY(!answers.enabled && !answers.permission && !answers.located);
    QTRY_VERIFY(answers.enabled && answers.permission && answers.located);
}

} // namespace

// --- geolocation -------------------------------------------------------------------------------

// A simulated position is answered by the layer itself, without asking the system.
void TestPlatform::answersOfTheLayer_data()
{
    QTest::addColumn<QString>("simulated");
    QTest::addColumn<LocationPermission>("permission");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("simulated position") << QStringLiteral("19.4326,-99.1332")
                                        << LocationPermission::WhileInUse << 19.4326 << -99.1332;
    // Spaces at both ends and around the comma are dropped before the numbers are read.
    QTest::newRow("spaces around") << QStringLiteral(" -34.6037 , -58.3816 ")
                                   << LocationPermission::WhileInUse << -34.6037 << -58.3816;
}

void TestPlatform::answersOfTheLayer()
{
    QFETCH(QString, simulated);
    QFETCH(LocationPermission, permission);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    Answers answers;
    QtGeolocation geolocation(simulated);
    askAll(geolocation, answers);
    // Without this return, a layer that did not answer would have its empty optional dereferenced
    // below.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answers.enabled, std::optional<bool>(true));
    QCOMPARE(answers.permission, std::optional<LocationPermission>(permission));
    QVERIFY2(*answers.located, qPrintable(answers.error));
    QCOMPARE(answers.position.latitude, latitude);
    QCOMPARE(answers.position.longitude, longitude);
}

void TestPlatform::simulatedPositionThatIsNotOne()
{
    QTest::ignoreMessage(QtWarningMsg, "Simulated position is not 'lat,lon': \"Ciudad\"");
    QtGeolocation broken(QStringLiteral("Ciudad"));
    std::optional<QString> failure;
    broken.currentPosition([&](bool ok, Position, const QString& error) {
        QVERIFY(!ok);
        failure = error;
    });
    // A simulated text that cannot be read makes the read fail with that text in the error; it
    // does not fall back to the system's position.
    QTRY_COMPARE(failure,
                 std::optional<QString>(QStringLiteral("Posición simulada no válida: Ciudad")));
}

void TestPlatform::parsePosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("plain") << QStringLiteral("-34.6037,-58.3816") << true << -34.6037 << -58.3816;
    QTest::newRow("spaces") << QStringLiteral(" 19.5 , -99.25 ") << true << 19.5 << -99.25;
    // The limits belong to the range: 90 and -180 are taken, while 90.5 and 181 in the next rows
    // are refused.
    QTest::newRow("edges") << QStringLiteral("90,-180") << true << 90.0 << -180.0;
    QTest::newRow("latitude out of range") << QStringLiteral("90.5,0") << false << 0.0 << 0.0;
    QTest::newRow("longitude out of range") << QStringLiteral("0,181") << false << 0.0 << 0.0;
    QTest::newRow("three numbers") << QStringLiteral("1,2,3") << false << 0.0 << 0.0;
    QTest::newRow("one number") << QStringLiteral("19.5") << false << 0.0 << 0.0;
    QTest::newRow("words") << QStringLiteral("norte,sur") << false << 0.0 << 0.0;
    QTest::newRow("not a number") << QStringLiteral("nan,0") << false << 0.0 << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0 << 0.0;
}

void TestPlatform::parsePosition()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Values that no row expects, so a refused text that still wrote to the position would show.
    Position position{1, 2};
    QCOMPARE(QtGeolocation::parsePosition(text, &position), valid);
    if (valid) {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QCOMPARE(position.latitude, latitude);
        QCOMPARE(position.longitude, longitude);
    } else {
        QCOMPARE(position.latitude, 1.0); // untouched
    }
}

namespace {

// A position source driven by the test.
class ScriptedSource : public QGeoPositionInfoSource {
public:
    ScriptedSource()
        : QGeoPositionInfoSource(nullptr)
    {
    }
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    // Stays NoError after fail(), so the signal is the one way in which the layer learns of an
    // error from this source.
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Notes the request and does nothing more: the answer comes when the test calls deliver() or
    // fail(). The length of the list is thus the number of requests made so far.
    void requestUpdate(int timeout) override { timeouts.append(timeout); }

    void deliver(double latitude, double longitude)
    {
        // A direct signal: the layer's slot runs inside deliver(), which lets the test check that
        // the readers are not called from there.
        emit positionUpdated(
            QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc()));
    }
    void fail(Error error) { emit errorOccurred(error); }

    QList<int> timeouts;
};

} // namespace

void TestPlatform::positionFromTheSource()
{
    // Made without a parent and handed to the layer, which owns it from then on. The QPointer
    // turns null when the source is deleted and so shows, after the block, that it was.
    auto* source = new ScriptedSource;
    QPointer<ScriptedSource> alive(source);
    std::optional<bool> enabled;
    // Declared outside the block, so that a callback arriving after the layer has gone would still
    // write to a living variable and be noticed.
    bool late = false;
    {
        SourceGeolocation geolocation(source);
        geolocation.isServiceEnabled([&](bool on) { enabled = on; });
        QTRY_COMPARE(enabled, std::optional<bool>(true));

        // Two readers waiting: one update answers both, once each.
        QList<Position> answers;
        for (int i = 0; i < 2; ++i) {
            geolocation.currentPosition([&](bool ok, Position p, const QString& error) {
                QVERIFY2(ok, qPrintable(error));
                answers.append(p);
            });
        }
        QCOMPARE(source->timeouts, (QList<int>{0, 0})); // no time limit of our own
        source->deliver(-34.6037, -58.3816);
        QVERIFY(answers.isEmpty()); // from the event loop, not from inside the signal
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers[1].latitude, -34.6037);
        QCOMPARE(answers[1].longitude, -58.3816);
        source->deliver(1, 2); // nobody waiting
        QTest::qWait(20);
        QCOMPARE(answers.size(), 2);

        // No time limit: a source that times out is asked again until a position comes.
        geolocation.setRetryInterval(std::chrono::milliseconds(5));
        std::optional<Position> slow;
        geolocation.currentPosition([&](bool ok, Position p, const QString& error) {
            QVERIFY2(ok, qPrintable(error));
            slow = p;
        });
        // Counted after the read has made its own request, so the growth below comes from the
        // retries alone.
        const qsizetype asked = source->timeouts.size();
        source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
        // The retry is awaited before the next failure, so that each timeout can be seen to bring
        // one new request: asked + 1, then asked + 2.
        QTRY_COMPARE(source->timeouts.size(), asked + 1);
        source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
        QTRY_COMPARE(source->timeouts.size(), asked + 2);
        // Two timeouts have passed and the reader has heard nothing: neither a position nor an
        // error.
        QVERIFY(!slow);
        source->deliver(5, 6);
        QTRY_VERIFY(slow);
        QCOMPARE(slow->latitude, 5.0);

        // A refusal by the system's privacy setting fails the read and reads as "denied" from
        // then on, until a position comes again.
        std::optional<QString> failure;
        geolocation.currentPosition([&](bool ok, Position, const QString& error) {
            QVERIFY(!ok);
            failure = error;
        });
        // Unlike a timeout, this error ends the read instead of starting a retry.
        source->fail(QGeoPositionInfoSource::AccessError);
        QTRY_COMPARE(failure, std::optional<QString>(
                                  QStringLiteral("No hay permiso para leer la ubicación.")));
        std::optional<LocationPermission> permission;
        geolocation.checkPermission([&](LocationPermission p) { permission = p; });
        // No read is going on here: the layer remembers the refusal and answers from it.
        QTRY_COMPARE(permission, std::optional<LocationPermission>(LocationPermission::Denied));
        source->deliver(7, 8); // granted meanwhile in the settings page
        // Clears the earlier Denied, so that the value compared below can come from the new
        // question alone.
        permission.reset();
        geolocation.checkPermission([&](LocationPermission p) { permission = p; });
        QTRY_COMPARE(permission, std::optional<LocationPermission>(LocationPermission::WhileInUse));

        // Gone with a reader waiting: no answer, and the source goes too.
        geolocation.currentPosition([&](bool, Position, const QString&) { late = true; });
        // The position reaches the layer just before the block ends, so its answer is due from the
        // event loop when the layer is destroyed. This is the moment at which a late callback
        // would be most likely.
        source->deliver(3, 4);
    }
    // Checked before the event loop runs again: the source is deleted together with the layer, not
    // at some later time.
    QVERIFY(!alive);
    QTest::qWait(20);
    QVERIFY(!late);
}

void TestPlatform::noPositionSource()
{
    // A null source is a valid state and means that the system has no location service: the
    // service reads as off, and a read fails with a text instead of waiting for ever.
    SourceGeolocation geolocation(nullptr);
    std::optional<bool> enabled;
    std::optional<QString> failure;
    geolocation.isServiceEnabled([&](bool on) { enabled = on; });
    geolocation.currentPosition([&](bool ok, Position, const QString& error) {
        QVERIFY(!ok);
        failure = error;
    });
    QTRY_COMPARE(failure, std::optional<QString>(QStringLiteral("No hay servicio de ubicación.")));
    // Needs no wait of its own: the service was asked about first, and the later question has been
    // answered by now.
    QCOMPARE(enabled, std::optional<bool>(false));

    // Nothing arrives once the layer is gone.
    bool called = false;
    {
        // A valid simulated position, so an answer would be due; the silence comes from the
        // destruction of the layer.
        QtGeolocation gone(QStringLiteral("1,2"));
        gone.currentPosition([&](bool, Position, const QString&) { called = true; });
    }
    QTest::qWait(20);
    QVERIFY(!called);
}

void TestPlatform::permissionNames_data()
{
    QTest::addColumn<LocationPermission>("permission");
    QTest::addColumn<QString>("text");
    QTest::newRow("denied") << LocationPermission::Denied
                            << QStringLiteral("LocationPermission.denied");
    QTest::newRow("forever") << LocationPermission::DeniedForever
                             << QStringLiteral("LocationPermission.deniedForever");
    QTest::newRow("in use") << LocationPermission::WhileInUse
                            << QStringLiteral("LocationPermission.whileInUse");
    QTest::newRow("always") << LocationPermission::Always
                            << QStringLiteral("LocationPermission.always");
    // The one name that does not follow its enumerator, so it cannot be derived from the
    // enumerator's spelling.
    QTest::newRow("undetermined") << LocationPermission::Undetermined
                                  << QStringLiteral("LocationPermission.unableToDetermine");
}

void TestPlatform::permissionNames()
{
    QFETCH(LocationPermission, permission);
    QFETCH(QString, text);
    QCOMPARE(toString(permission), text);
}

// --- shell -------------------------------------------------------------------------------------

void TestPlatform::shellWithoutSettingsPage()
{
#ifdef Q_OS_WIN
    // Opening it for real would put a window on the screen of the machine that runs the tests.
    QSKIP("Windows opens the real settings page");
#endif
    QtShell shell; // the variant of the running system
    std::optional<bool> result;
    QTest::ignoreMessage(QtDebugMsg, "no location settings page on this system");
    shell.openLocationSettings([&](bool ok, const QString&) { result = ok; });
    QVERIFY(!result);
    // Having no page to open counts as success; the debug message is the one trace of it.
    QTRY_COMPARE(result, std::optional<bool>(true));
}

void TestPlatform::locationSettingsPage_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("startError"); // what the watched command answers ("" ok)
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("ok");
    const QStringList page{QStringLiteral("cmd /c start ms-settings:privacy-location")};
    QTest::newRow("Windows") << Os::Windows << QString() << page << true;
    // The command is still asked for once; the failure to start it is passed on to the caller with
    // its text.
    QTest::newRow("Windows, shell missing")
        << Os::Windows << QStringLiteral("No such file") << page << false;
    QTest::newRow("other") << Os::Other << QString() << QStringList{} << true;
}

void TestPlatform::locationSettingsPage()
{
    QFETCH(Os, os);
    QFETCH(QString, startError);
    QFETCH(QStringList, commands);
    QFETCH(bool, ok);
    QStringList ran;
    QList<QStringList> arguments;
    // The runner handed in here replaces the start of a process. It has to keep the promise of the
    // real one: a single answer, from the event loop and tied to the context.
    QtShell shell(os, [&](const QString& program, const QStringList& args, QObject* context,
                          Shell::Done done) {
        // Joined for comparison with the table: "cmd" with "/c", "start" and the page gives "cmd
        // /c start ms-settings:privacy-location". The joined text cannot show where one argument
        // ends, so the list is kept as well.
        ran.append((QStringList{program} + args).join(QLatin1Char(' ')));
        arguments.append(args);
        // With a delay of 0 the answer waits for the next turn of the event loop, and it is
        // dropped if the context is destroyed first. The error text is copied, as the function
        // runs after the runner has returned.
        QTimer::singleShot(0, context, [done = std::move(done), startError] {
            done(startError.isEmpty(), startError);
        });
    });
    if (os != Os::Windows)
        QTest::ignoreMessage(QtDebugMsg, "no location settings page on this system");
    std::optional<bool> result;
    QString error;
    shell.openLocationSettings([&](bool done, const QString& text) {
        result = done;
        error = text;
    });
    QVERIFY(!result); // from the event loop
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, ok);
    QCOMPARE(error, startError);
    // For the other system the expected list is empty: the success reported there comes without a
    // command.
    QCOMPARE(ran, commands);
    if (!commands.isEmpty()) {
        // One argument each: nothing for the shell to split or quote.
        QCOMPARE(arguments.value(0), (QStringList{QStringLiteral("/c"), QStringLiteral("start"),
                                                  QStringLiteral("ms-settings:privacy-location")}));
    }
}

void TestPlatform::runCommand_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
#ifdef Q_OS_WIN
    const QString shell = QStringLiteral("cmd");
    const QString script = QStringLiteral("/c");
#else
    const QString shell = QStringLiteral("sh");
    const QString script = QStringLiteral("-c");
#endif
    QTest::newRow("ends well") << shell << QStringList{script, QStringLiteral("exit 0")} << true;
    // Success means that the program started and ended; what it returned is not looked at.
    QTest::newRow("exit status ignored")
        << shell << QStringList{script, QStringLiteral("exit 3")} << true;
#ifndef Q_OS_WIN
    // A million bytes that nobody reads must not hold the command up. The cat after them copies
    // its input until the end of file, so the row would not finish if the command were given an
    // input that stays open.
    QTest::newRow("output discarded")
        << shell << QStringList{script, QStringLiteral("head -c 1000000 /dev/zero; cat")} << true;
    // In sh, $$ is the shell's own process number, so the shell ends by a signal and not by an
    // exit. QProcess reports that as a crash, which still counts as ended.
    QTest::newRow("crash ends too")
        << shell << QStringList{script, QStringLiteral("kill -9 $$")} << true;
#endif
    // This one does not start at all, and it is the case that must bring an error text.
    QTest::newRow("missing program")
        << QStringLiteral("/nonexistent/velmora-no-program") << QStringList{} << false;
}

void TestPlatform::runCommand()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QObject context;
    int answers = 0;
    // Starts as the opposite of what the row expects, so a callback that did not set it could not
    // pass.
    bool result = !ok;
    QString error;
    vt::runCommand(program, arguments, &context, [&](bool done, const QString& text) {
        ++answers;
        result = done;
        error = text;
    });
    QCOMPARE(answers, 0); // never from inside the call
    QTRY_COMPARE(answers, 1);
    QCOMPARE(result, ok);
    QCOMPARE(error.isEmpty(), ok);
    // Time for a second answer to show up. QProcess reports a crash both as an error and as
    // finished, and a command that answered to both signals would bring the count to 2.
    QTest::qWait(50);
    QCOMPARE(answers, 1);
    QTRY_VERIFY(context.findChildren<QProcess*>().isEmpty()); // the process object went
}

void TestPlatform::runCommandOutlivedByContext()
{
#ifdef Q_OS_WIN
    const QString shell = QStringLiteral("cmd");
    // Runs for seconds, so the process is sure to be going when the context is destroyed a few
    // milliseconds after its start.
    const QStringList arguments{QStringLiteral("/c"), QStringLiteral("ping -n 6 127.0.0.1")};
#else
    const QString shell = QStringLiteral("sh");
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("sleep 5")};
#endif
    bool called = false;
    // QProcess gives this warning when it is destroyed with its program running. Expecting it
    // proves that the process object goes with the context instead of staying behind.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("QProcess: Destroyed while process (\"%1\") is still running.")
                       .arg(shell)));
    {
        QObject context;
        vt::runCommand(shell, arguments, &context, [&](bool, const QString&) { called = true; });
        QTest::qWait(20);
    }
    QTest::qWait(50);
    QVERIFY(!called);
}

// --- URLs and lifecycle ------------------------------------------------------------------------

void TestPlatform::urlOpenerRefusesAllButWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://velmora.example/privacidad.php") << true;
    QTest::newRow("http with port")
        << QStringLiteral("http://127.0.0.1:8787/privacidad.php") << true;
    // QUrl turns the scheme into lower case when it parses, so this address counts as https.
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://velmora.example/") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("empty") << QString() << false;
    // The scheme alone is not enough: an address without a host is refused too.
    QTest::newRow("no host") << QStringLiteral("http://") << false;
    QTest::newRow("relative") << QStringLiteral("privacidad.php") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://velmora.example/") << false;
    QTest::newRow("settings page") << QStringLiteral("ms-settings:privacy-location") << false;
}

void TestPlatform::urlOpenerRefusesAllButWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QtUrlOpener opener;
    const QUrl url(address);
    // For accepted addresses the test stops at canOpen(), because open() would start the browser
    // of the machine.
    QCOMPARE(opener.canOpen(url), opens);
    if (!opens)
        QVERIFY(!opener.open(url)); // refused before anything is launched
}

void TestPlatform::lifecycleStates_data()
{
    QTest::addColumn<Qt::ApplicationState>("qt");
    QTest::addColumn<Lifecycle::State>("state");
    QTest::newRow("active") << Qt::ApplicationActive << Lifecycle::State::Resumed;
    QTest::newRow("inactive") << Qt::ApplicationInactive << Lifecycle::State::Inactive;
    QTest::newRow("suspended") << Qt::ApplicationSuspended << Lifecycle::State::Paused;
    QTest::newRow("hidden") << Qt::ApplicationHidden << Lifecycle::State::Hidden;
}

void TestPlatform::lifecycleStates()
{
    QFETCH(Qt::ApplicationState, qt);
    QFETCH(Lifecycle::State, state);
    QCOMPARE(QtLifecycle::stateFor(qt), state);
}

void TestPlatform::firstActivationIsNotAReturn()
{
    // The test calls applicationStateChanged() itself, so it needs no window and no change of
    // focus.
    QtLifecycle lifecycle;
    QList<Lifecycle::State> seen;
    connect(&lifecycle, &Lifecycle::stateChanged, this,
            [&seen](Lifecycle::State state) { seen.append(state); });
    lifecycle.applicationStateChanged(Qt::ApplicationActive); // the window shows at start
    QVERIFY(seen.isEmpty());
    lifecycle.applicationStateChanged(Qt::ApplicationInactive);
    lifecycle.applicationStateChanged(Qt::ApplicationActive); // back from another window
    // Two activations and one Resumed: the activation at the start is swallowed, and the one that
    // follows Inactive is reported.
    QCOMPARE(seen,
             (QList<Lifecycle::State>{Lifecycle::State::Inactive, Lifecycle::State::Resumed}));
}

// --- camera ------------------------------------------------------------------------------------

void TestPlatform::cameraLayerWithoutCameras()
{
    QtCameraLayer layer(std::chrono::milliseconds(200));
    bool ok = false;
    const QList<CameraDescription> cameras = layer.availableCameras(&ok);
    // No cameras is a valid result: the list is empty and ok is true, unlike a list that could not
    // be read.
    QVERIFY(ok);
    if (!cameras.isEmpty())
        QSKIP("this machine has a camera");

    // A camera that is not (or no longer) there: every operation answers, none crashes.
    const CameraDescription ghost{QStringLiteral("/dev/video99"), QStringLiteral("Fantasma"),
                                  CameraDescription::Facing::Front};
    // A controller can be made for a description that is not in the list; that the device is
    // missing comes out when it is opened.
    auto controller = layer.createController(ghost);
    QCOMPARE(controller->description().name, QStringLiteral("Fantasma"));
    QVERIFY(!controller->isInitialized());

    std::optional<QString> openError;
    controller->open([&](bool ok, const QString& error) {
        QVERIFY(!ok);
        openError = error;
    });
    QVERIFY(!openError);
    QTRY_VERIFY(openError.has_value());
    QCOMPARE(*openError, QStringLiteral("La cámara ya no está disponible."));
    QVERIFY(!controller->isInitialized());

    std::optional<QString> pictureError;
    controller->takePicture([&](bool ok, const QString& error) {
        QVERIFY(!ok);
        pictureError = error;
    });
    // After the failed opening the controller is as inactive as one that was not opened, and the
    // error says so instead of repeating the one before.
    QTRY_COMPARE(pictureError, std::optional<QString>(QStringLiteral("La cámara no está activa.")));

    // Previews: replaced, deleted by their owner before and after the controller.
    QWidget host;
    QWidget* first = controller->createPreview(&host);
    // inherits() compares the class by name, so the test needs no header of the video widgets.
    QVERIFY(first->inherits("QVideoWidget"));
    // The controller is still alive and has to notice that its preview has gone before it makes
    // the next one.
    delete first;
    QWidget* second = controller->createPreview(&host);
    QWidget* third = controller->createPreview(&host);
    // The third preview has taken the place of this one, so deleting it must leave the controller
    // and the current preview alone.
    delete second;

    bool released = false;
    controller->release([&] { released = true; });
    QVERIFY(!released);
    QTRY_VERIFY(released);

    // Destroyed with answers pending: none of them arrives.
    bool late = false;
    // Three answers of different kinds are pending when the controller is destroyed; they share
    // one flag, as none of them may arrive.
    controller->open([&](bool, const QString&) { late = true; });
    controller->takePicture([&](bool, const QString&) { late = true; });
    controller->release([&] { late = true; });
    controller.reset();
    QVERIFY(third); // the preview outlives its controller
    delete third;
    QTest::qWait(50);
    QVERIFY(!late);

    // Many controllers in a row.
    for (int i = 0; i < 5; ++i) {
        // The controller goes at the end of each turn, while the host lives on to the end of the
        // function.
        auto c = layer.createController(ghost);
        QWidget* preview = c->createPreview(&host);
        Q_UNUSED(preview);
    }
}

// The camera's picture goes to the terminal's own folder: a folder of the old fixed name, made
// beforehand by another user of the computer for everyone to write in, is not used.
void TestPlatform::pictureFolderIsPrivate()
{
    const QString planted = QDir::tempPath() + QStringLiteral("/vt-camera");
    QVERIFY(QDir().mkpath(planted));
    // Clears the folder away even when a check below returns early; otherwise it would stay in the
    // shared temporary folder and meet the next run.
    const auto removePlanted = qScopeGuard([&] { QDir(planted).removeRecursively(); });
#ifdef Q_OS_UNIX
    // Open to everyone, with the picture's name already taken by a link to elsewhere.
    QVERIFY(QFile::setPermissions(planted, kOwnerOnly | kOthers));
    // A picture written under this name in the planted folder would follow the link and end up in
    // the other file. The target need not exist for the link to be made.
    QVERIFY(QFile::link(QDir::tempPath() + QStringLiteral("/elsewhere.jpg"),
                        planted + QStringLiteral("/shot.jpg")));
#endif

    const QString path = QtCameraLayer::pictureFilePath();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("shot.jpg"));
    const QString folder = QFileInfo(path).absolutePath();
    QVERIFY2(folder != QFileInfo(planted).absoluteFilePath(), qPrintable(path));
    // The folder has to lie directly in the temporary folder and be a real folder, not a link.
    QVERIFY2(isPrivateFolderIn(folder, QDir::tempPath()), qPrintable(path));
    // Pictures share the folder that privateTempFolder() gives to the whole program, so there is
    // one place to remove at the end.
    QCOMPARE(folder, privateTempFolder());
    QCOMPARE(QtCameraLayer::pictureFilePath(), path); // the same for the whole run
}

void TestPlatform::platformPointsAtItsLayers()
{
    QtPlatform qt;
    // The Platform holds pointers to the members of qt, so qt has to outlive it.
    const Platform platform = qt.platform();
    QCOMPARE(platform.camera, &qt.camera);
    QCOMPARE(platform.geolocation, &qt.geolocation);
    QCOMPARE(platform.permissions, &qt.permissions);
    QCOMPARE(platform.lifecycle, &qt.lifecycle);
    QCOMPARE(platform.urls, &qt.urls);
    QCOMPARE(platform.shell, &qt.shell);

    // The desktop has no permission API: everything is granted, from the event loop.
    std::optional<PermissionStatus> status;
    std::optional<PermissionStatus> request;
    qt.permissions.status(Permission::Camera, [&](PermissionStatus s) { status = s; });
    qt.permissions.request(Permission::Storage, [&](PermissionStatus s) { request = s; });
    QVERIFY(!status && !request);
    QTRY_VERIFY(status && request);
    QCOMPARE(*status, PermissionStatus::Granted);
    QCOMPARE(*request, PermissionStatus::Granted);
}

// --- private temporary folder ---------------------------------------------------------------

void TestPlatform::privateFolderRights()
{
    if (!vt::testing::rightsOfOthersKept())
        QSKIP("This system keeps no rights to check (Wine gives every folder to everyone); on "
              "Windows the folder's access list is checked");
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    // Kept outside the block, to look for the folder after its object has gone.
    QString path;
    {
        PrivateFolder folder(parent.path());
        path = folder.path();
        QVERIFY2(isPrivateFolderIn(path, parent.path()), qPrintable(path));
        // Asking again gives the same folder; path() does not make a new one while the first is
        // there.
        QCOMPARE(folder.path(), path);
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("velmora-")));
        // A file inside, because removing an empty folder would not show that the contents go too.
        QFile file(path + QStringLiteral("/captura.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        // Closed before the folder goes: Windows does not delete a file that is held open in this
        // way.
        file.close();
        // A second one never shares the first one's folder.
        PrivateFolder other(parent.path());
        QVERIFY(!other.path().isEmpty());
        QVERIFY(other.path() != path);
    }
    QVERIFY(!QFileInfo::exists(path)); // removed with its contents
    // The second folder has gone as well, so nothing is left in the parent.
    QVERIFY(QDir(parent.path()).isEmpty());
}

void TestPlatform::privateFolderWithoutParent()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString missing = parent.filePath(QStringLiteral("no/such/folder"));
    PrivateFolder folder(missing);
    // Announced after the constructor and before path(). As init() fails on unannounced warnings,
    // this also shows that the constructor does not try to make the folder; the first call of
    // path() does.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Could not make a private temporary")));
    QCOMPARE(folder.path(), QString());
    // Tried again on the next use.
    QVERIFY(QDir().mkpath(missing));
    // The same object recovers once the parent exists: the earlier failure is not remembered.
    QVERIFY(isPrivateFolderIn(folder.path(), missing));
}

void TestPlatform::privateFolderMadeAgainWhenGone()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    PrivateFolder folder(parent.path());
    const QString first = folder.path();
    // Stands for a cleaner of temporary files that removes the folder while the program runs.
    QVERIFY(QDir(first).removeRecursively());
    const QString second = folder.path();
    QVERIFY2(isPrivateFolderIn(second, parent.path()), qPrintable(second));
    // The new folder has a new name, so somebody who knew the old path and put a folder there
    // would not have it used.
    QVERIFY(second != first);
}

// The camera previews are widgets, so the suite needs the application object that this macro makes
// before the tests run.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
