// Start-up: a failing platform back-end is reported and the terminal still opens on "/home";
// every named route builds a new screen each time it is opened.
#include "app/terminal.h"
#include "clockin/clockin.h"
#include "info/beneficios.h"
#include "platform/backends.h"
#include "setup/home.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"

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
        QTest::newRow("/home") << "/home" << "vt::Home";
        QTest::newRow("/completo") << "/completo" << "vt::Completo";
        QTest::newRow("/beneficios") << "/beneficios" << "vt::Beneficios";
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
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
