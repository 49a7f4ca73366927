// Start-up: registering the back-ends does not start the media stack, nor does drawing the sign-in
// form; a failing platform back-end is reported and the
// terminal still opens on "/home"; every named route builds a new screen each time it is opened.
//
// The two media-stack checks look at the libraries the whole process has loaded, which any test
// that lists the cameras changes for good, so each runs in a process of its own: the executable
// started again as
//   tst_startup --fresh-process FUNCTION
// runs only that function of FreshProcessChecks.
#include "app/terminal.h"
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/clockinrig.h"
#include "clockin/locationstep.h"
#include "info/beneficios.h"
#include "platform/backends.h"
#include "platform/qtcamera.h"
#include "platform/qtgeolocation.h"
#include "platform/qtpermissions.h"
#include "platform/qtplatform.h"
#include "platform/qtshell.h"
#include "setup/home.h"
#include "setup/setuptest.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"
#include "support/scriptedserver.h"
#include "ui/images.h"

#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vt;
using namespace vt::testing;

namespace {

// The media back-end Qt picks on this system.
#ifdef Q_OS_WIN
const QByteArray kMediaBackend = "windows";
#else
const QByteArray kMediaBackend = "gstreamer";
#endif

#ifdef Q_OS_LINUX
// What this process has mapped.
QByteArray loadedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// True when a library of the media stack (a Qt Multimedia back-end plugin or GStreamer) is
// loaded in this process.
bool mediaStackLoaded()
{
    const QByteArray text = loadedFiles();
    return text.contains("/multimedia/lib") || text.contains("libgstreamer-1.0");
}
#elif defined(Q_OS_WIN)
// True when Qt Multimedia's back-end plugin (Windows Media Foundation) is loaded in this process.
bool mediaStackLoaded()
{
    return GetModuleHandleW(L"windowsmediaplugin.dll") != nullptr;
}
#endif

// What the sign-in form looked like the first time it was painted (its login picture box).
class FirstPaint : public QObject {
public:
    FirstPaint() { qApp->installEventFilter(this); }

    bool seen = false;
    int imageBoxHeight = 0; // the box around the login picture
    int pictureHeight = 0;  // the picture in it
    bool scrollBarShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (seen || event->type() != QEvent::Paint ||
            watched->objectName() != QLatin1String("loginImageBox"))
            return false;
        auto* box = static_cast<QWidget*>(watched);
        seen = true;
        imageBoxHeight = box->height();
        if (const auto* picture = box->findChild<ImageView*>())
            pictureHeight = picture->pixmap().height();
        for (QWidget* up = box; up; up = up->parentWidget()) {
            if (auto* form = qobject_cast<QScrollArea*>(up))
                scrollBarShown = form->verticalScrollBar()->isVisible();
        }
        return false;
    }
};

// The checks that hold only in a process in which no other test has run.
class FreshProcessChecks : public QObject {
    Q_OBJECT

private slots:
    void init() { clearStoredSettings(); }

    // Registering the back-ends reports no failure and loads no library of the media stack.
    void registeringLeavesTheMediaStackAlone()
    {
        QVERIFY(!mediaStackLoaded());
        captureConsole();
        consoleLines().clear();
        checkBackends(defaultBackends(runningOs()));
        QCOMPARE(consoleLines().filter(QStringLiteral("back-end")), QStringList());
        QVERIFY(!mediaStackLoaded());
    }

    // Started as the program starts it, the terminal draws the sign-in form without starting the
    // media stack: the back-end plugin and GStreamer come with the first listing of the cameras.
    void theSignInFormComesUpWithoutTheMediaStack()
    {
        QVERIFY(!mediaStackLoaded());
        checkBackends(defaultBackends(runningOs()));
        QtPlatform layers;
        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")), layers.platform());
        terminal.terminal().launch();
        QTRY_VERIFY(terminal.window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(terminal.window()));
        QVERIFY(terminal.top<Home>());
        QVERIFY(!terminal.window()->grab().isNull());
        QVERIFY(!mediaStackLoaded());

        bool ok = false;
        layers.camera.availableCameras(&ok);
        QVERIFY(ok);
        QVERIFY(mediaStackLoaded());
    }
};

constexpr char kFreshProcess[] = "--fresh-process";

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init() { clearStoredSettings(); }

    void registeringLeavesTheMediaStackAlone()
    {
#ifndef Q_OS_LINUX
        QSKIP("Reads the libraries loaded from /proc/self/maps");
#else
        const QString failure = failureInAFreshProcess("registeringLeavesTheMediaStackAlone");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
#endif
    }

    // The sign-in form draws with the fonts packaged in the program only, even though the test
    // machines also have Roboto and the icon font installed: no installed font file is opened.
    // Runs before any other test has drawn text.
    void signInFormOpensNoInstalledFont()
    {
#ifndef Q_OS_LINUX
        QSKIP("Reads the files mapped from /proc/self/maps");
#else
        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")));
        terminal.start();
        QVERIFY(terminal.top<Home>());
        QVERIFY(QTest::qWaitForWindowExposed(terminal.window()));
        QVERIFY(!terminal.window()->grab().isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QStringList installed;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QByteArray path = line.mid(line.indexOf('/')); // the file of the mapping
            if (path.contains("/fonts/"))
                installed << QString::fromLocal8Bit(path);
        }
        installed.removeDuplicates();
        QVERIFY2(installed.isEmpty(), qPrintable(installed.join(QStringLiteral(", "))));
#endif
    }

    // Launched as the program launches it, the window's first frame is the settled sign-in form:
    // the login picture already has its place and the form no scroll bar. Before, the form was
    // first drawn with an empty picture box and a scroll bar, then laid out and drawn again.
    void theFirstFrameIsTheSettledSignInForm()
    {
        FirstPaint first;
        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")));
        terminal.terminal().launch();
        QTRY_VERIFY(first.seen);
        QVERIFY(terminal.top<Home>());
        QVERIFY(first.pictureHeight > 0);
        QCOMPARE(first.imageBoxHeight, first.pictureHeight);
        QVERIFY(!first.scrollBarShown);
    }

    void theSignInFormComesUpWithoutTheMediaStack()
    {
#ifndef Q_OS_LINUX
        QSKIP("Reads the libraries loaded from /proc/self/maps");
#else
        const QString failure = failureInAFreshProcess("theSignInFormComesUpWithoutTheMediaStack");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
#endif
    }

    void theNetworkIsSetUpAtTheFirstExchange()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.on("ingresar.php", Behaviour::reply("Empresa no encontrada"));
        TestTerminal terminal(server.baseUrl());
        terminal.terminal().launch();
        QTRY_VERIFY(terminal.window()->isVisible());
        Home* home = terminal.top<Home>();
        QVERIFY(home);
        // Drawing the sign-in form sets up nothing of Qt Network.
        QVERIFY(!terminal.context().service->findChild<QNetworkAccessManager*>());
        QVERIFY(!terminal.context().images->findChild<QNetworkAccessManager*>());

        QTest::keyClicks(setuptest::companyField(home), QStringLiteral("E1"));
        QTest::keyClicks(setuptest::adminPasswordField(home), QStringLiteral("clave"));
        QTest::mouseClick(setuptest::ingresarButton(home), Qt::LeftButton);
        QTRY_COMPARE(server.requestsFor("ingresar.php").size(), 1);
        QTRY_COMPARE(terminal.topMessage(), QStringLiteral("Empresa no encontrada"));
        QVERIFY(terminal.context().service->findChild<QNetworkAccessManager*>());
    }

    void backEndsRegisterInOrderAndReportFailures_data()
    {
        QTest::addColumn<bool>("noPlugins");
        QTest::addColumn<QByteArray>("qtChoice"); // QT_MEDIA_BACKEND, Qt Multimedia's own
        QTest::addColumn<QString>("failure");     // the camera's, "" for none
        QTest::newRow("plugins found") << false << QByteArray() << QString();
        QTest::newRow("no media plugin")
            << true << QByteArray() << QStringLiteral("no media back-end plugin in ");
        QTest::newRow("Qt's choice missing")
            << false << QByteArray("nonesuch")
            << QStringLiteral("media back-end nonesuch not found (found: ");
        QTest::newRow("Qt's choice present") << false << kMediaBackend << QString();
    }

    void backEndsRegisterInOrderAndReportFailures()
    {
        QFETCH(bool, noPlugins);
        QFETCH(QByteArray, qtChoice);
        QFETCH(QString, failure);
        const QStringList libraryPaths = QCoreApplication::libraryPaths();
        QTemporaryDir empty;
        if (noPlugins)
            QCoreApplication::setLibraryPaths({empty.path()});
        if (!qtChoice.isEmpty())
            qputenv("QT_MEDIA_BACKEND", qtChoice);
        captureConsole();
        consoleLines().clear();
        QStringList order;
        QList<Backend> backends = defaultBackends(runningOs());
        for (Backend& backend : backends) {
            backend.check = [&order, name = backend.name, run = backend.check] {
                order << name;
                return run();
            };
        }
        checkBackends(backends);
        QCoreApplication::setLibraryPaths(libraryPaths);
        qunsetenv("QT_MEDIA_BACKEND");

        QCOMPARE(order,
                 (QStringList{"camera", "file-system paths", "key-value store", "URL opener"}));
        const QStringList lines = consoleLines().filter(QStringLiteral("back-end"));
        if (failure.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(
                         QStringLiteral("Failed to register camera back-end: ") + failure),
                     qPrintable(lines.first()));
            QVERIFY(lines.first().endsWith(
                QStringLiteral(". The application may not work as expected.")));
            if (noPlugins)
                QVERIFY(lines.first().contains(empty.path()));
            else
                QVERIFY(lines.first().contains(QString::fromLatin1(kMediaBackend)));
        }
    }

    void aFailingBackEndDoesNotStopTheStart()
    {
        captureConsole();
        consoleLines().clear();
        QList<Backend> backends = defaultBackends(runningOs());
        QCOMPARE(backends.size(), 4);
        QCOMPARE(backends.first().name, QStringLiteral("camera"));
        backends.first().check = [] { return QStringLiteral("no camera service"); };
        checkBackends(backends);
        QCOMPARE(consoleLines().filter(QStringLiteral("back-end")),
                 QStringList{QStringLiteral("Failed to register camera back-end: no camera "
                                            "service. The application may not work as expected.")});

        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")));
        terminal.start();
        QCOMPARE(terminal.navigator()->names(), QStringList{QStringLiteral("/home")});
        QVERIFY(terminal.top<Home>());
        QVERIFY(terminal.window()->isVisible());
        QCOMPARE(terminal.window()->size(), QSize(950, 750));
    }

    void namedRoutesBuildANewScreenEachTime_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screenClass");
        QTest::newRow("/home") << "/home"
                               << "vt::Home";
        QTest::newRow("/completo") << "/completo"
                                   << "vt::Completo";
        QTest::newRow("/beneficios") << "/beneficios"
                                     << "vt::Beneficios";
    }

    void namedRoutesBuildANewScreenEachTime()
    {
        QFETCH(QString, route);
        QFETCH(QString, screenClass);
        FakePlatform fakes;
        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")), fakes.platform());
        QPointer<QWidget> first = terminal.navigator()->pushNamed(route);
        QPointer<QWidget> second = terminal.navigator()->pushNamed(route);
        QVERIFY(first && second);
        QVERIFY(first != second);
        QCOMPARE(QString::fromLatin1(first->metaObject()->className()), screenClass);
        QCOMPARE(terminal.navigator()->names(), (QStringList{route, route}));
    }

    // The demo's road on a machine without a camera, with the real platform layers: the
    // clock-in screen reads the fixed position, shows the two buttons and says there is no camera.
    void clockInWithTheRealLayersAndNoCamera()
    {
        QtCameraLayer camera;
        if (!camera.availableCameras().isEmpty())
            QSKIP("This machine has a camera.");
        storeSettings({{"usuario", "empresa-demo"},
                       {"tipo_checador", "1"},
                       {"sucursal", ""},
                       {"nsucursal", "Ninguna"}});
        QtGeolocation geolocation(QStringLiteral("-34.6037,-58.3816"));
        QtPermissionLayer permissions;
        QtShell shell;
        FakeLifecycle lifecycle;
        Platform platform{&camera, &geolocation, &permissions, &lifecycle, nullptr, &shell};
        TestTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9")), platform);
        terminal.start();
        QTRY_COMPARE(terminal.navigator()->names(), QStringList{QStringLiteral("/completo")});
        auto* screen = terminal.top<Completo>();
        QVERIFY(screen);
        QTRY_COMPARE(terminal.topMessage(),
                     QStringLiteral("No se encontraron cámaras disponibles."));
        QVERIFY(locationOf(screen)->located());
        QCOMPARE(locationOf(screen)->latitude().value_or(0), -34.6037);
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        QTRY_VERIFY(entradaOf(screen)->isVisible());
        QVERIFY(salidaOf(screen)->isVisible());
    }

private:
    // Runs one function of FreshProcessChecks in a new process of this executable: empty when it
    // passed, else what it wrote.
    static QString failureInAFreshProcess(const char* function)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The same platform as this one: under Wine the environment does not choose it.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-platform"), QGuiApplication::platformName(),
                     QLatin1String(kFreshProcess), QLatin1String(function)});
        const bool finished = child.waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (!finished)
            return QStringLiteral("did not finish: ") + child.errorString() + u'\n' + output;
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return output;
        return {};
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 3 && qstrcmp(argv[1], kFreshProcess) == 0) {
        FreshProcessChecks checks;
        char* only[] = {argv[0], argv[2]};
        return QTest::qExec(&checks, 2, only);
    }
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
