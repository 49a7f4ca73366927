// Start-up: a failing platform back-end is reported and the terminal still opens on "/home";
// every named route builds a new screen each time it is opened.
#include "app/terminal.h"
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/locationstep.h"
#include "info/beneficios.h"
#include "platform/backends.h"
#include "platform/qtcamera.h"
#include "platform/qtgeolocation.h"
#include "platform/qtpermissions.h"
#include "platform/qtshell.h"
#include "setup/home.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"

#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>

using namespace vt;
using namespace vt::testing;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init() { clearStoredSettings(); }

    void aFailingBackEndDoesNotStopTheStart()
    {
        captureConsole();
        consoleLines().clear();
        QList<Backend> backends = defaultBackends();
        QCOMPARE(backends.size(), 4);
        QCOMPARE(backends.first().name, QStringLiteral("camera"));
        backends.first().registerIt = [] { return QStringLiteral("no camera service"); };
        registerBackends(backends);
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
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("This machine has a camera.");
        storeSettings({{"usuario", "empresa-demo"},
                       {"tipo_checador", "1"},
                       {"sucursal", ""},
                       {"nsucursal", "Ninguna"}});
        QtCameraLayer camera;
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
        QVERIFY(screen->location()->located());
        QCOMPARE(screen->location()->latitude().value_or(0), -34.6037);
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        QTRY_VERIFY(screen->entradaButton()->isVisible());
        QVERIFY(screen->salidaButton()->isVisible());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
