// velmora-service: a local implementation of the remote service, for running and testing the
// terminal end to end on one machine.

#include "database.h"
#include "demodata.h"
#include "service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

#ifdef Q_OS_UNIX
// SIGTERM and SIGINT end the event loop (through a socket pair, the only thing a signal
// handler may safely touch), so the database is closed normally.
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
}

void quitOnSignals(QCoreApplication* app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalFds[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#else
// On Windows the console's Ctrl+C ends the process; SQLite's journal keeps the database whole.
void quitOnSignals(QCoreApplication*) {}
#endif

int fail(const QString& message)
{
    const QByteArray bytes = ("velmora-service: " + message + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-service"));
    quitOnSignals(&app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local time-clock service: the scripts under /velmorateam/php/."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Folder for the database and the photos (created if missing)."),
        QStringLiteral("DIR"), QStringLiteral("velmora-data"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Loopback address to listen on (default 127.0.0.1; no other is taken)."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed-demo"),
        QStringLiteral("Fill the demo data when the database is empty and print its "
                       "credentials once."));
    const QCommandLineOption latin1Option(
        QStringLiteral("latin1"),
        QStringLiteral("Answer text replies in Latin-1 without declaring a charset."));
    parser.addOptions({dataOption, portOption, listenOption, seedOption, latin1Option});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("invalid port %1").arg(parser.value(portOption)));
    const QHostAddress address(parser.value(listenOption));
    if (address.isNull())
        return fail(QStringLiteral("invalid listen address %1").arg(parser.value(listenOption)));
    // A stand-in for the company's service, for demos and tests on this machine: it is no server
    // for a network, and listens on nothing another machine can reach.
    if (!address.isLoopback()) {
        return fail(QStringLiteral("%1 is not a loopback address: the local service is a stand-in "
                                   "for demos and tests on this machine and listens only on "
                                   "127.0.0.1, ::1 or another loopback address")
                        .arg(parser.value(listenOption)));
    }

    vtserver::Database db;
    QString error;
    if (!db.open(parser.value(dataOption), &error))
        return fail(error);

    vtserver::ServiceOptions options;
    options.latin1 = parser.isSet(latin1Option);
    vtserver::Service service(db, options);
    const quint16 bound = service.listen(address, quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port));

    // Seeded only once every option has been accepted and the port is ours: a start that fails
    // leaves an empty store, and the next good start seeds it and prints its sign-in. No request
    // is read before the event loop runs.
    std::optional<vtserver::DemoSeed> seed;
    if (parser.isSet(seedOption) && db.isEmpty()) {
        seed = vtserver::seedDemo(db, QDate::currentDate(), &error);
        if (!seed)
            return fail(QStringLiteral("cannot seed the demo data: ") + error);
    }

    // The demo lines come first, so that a reader that waits for LISTENING has them all.
    if (seed) {
        for (const auto& [key, value] : seed->credentials)
            printLine(QStringLiteral("DEMO %1 %2").arg(key, value));
        for (const QString& line : seed->summary)
            printLine(line);
    }
    printLine(QStringLiteral("LISTENING ") + service.baseUrl().toString());
    return app.exec();
}
