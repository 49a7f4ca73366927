// soak-bench: a long day at one terminal. Thousands of registrations in one process, each driven
// through the real widgets as a worker does it: type the password, click "Entrada", click
// "Aceptar" on the confirmation, close the notice board, click "Aceptar" on the message. Every
// step waits for the terminal's own events, never for a fixed time.
//
//   sinnada   the clock-in screen without photo and position, against the local service;
//   completo  the full road (photo and position) with the test camera and position, against the
//             local service (multipart upload with the photo).
//
// It reports the time per registration (wall and CPU of this process, which is the terminal and
// its driver, and CPU of the service), resident memory and open file descriptors after the first
// `--checkpoint` registrations and at the end, and the files in the temporary folder at both
// points (the photo copies must not pile up).
//
//   soak-bench [--road sinnada|completo|both] [--count N] [--checkpoint N] [--service-log FILE]
//
// The per-user store and the temporary folder are fresh folders of the run (XDG_CONFIG_HOME and
// TMPDIR are set before anything else); the terminal's debug lines are counted, not printed.
#include "clockin/clockinrig.h"
#include "support/localservice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace vt;
using namespace vt::testing;

namespace {

struct Options {
    QStringList roads{QStringLiteral("sinnada"), QStringLiteral("completo")};
    int count = 10000;
    int checkpoint = 100;
    QString serviceLog = QStringLiteral("/dev/null");
};

// Runs the event loop until `done` holds, checking after every batch of events (no polling
// interval). False after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 120000)
{
    if (done())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // so that the deadline is noticed even when nothing else happens
    wake.start(250);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

qint64 cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

int openFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                             QDir::System)
                   .size()) -
           1; // the listing's own
}

QStringList tempFiles()
{
    QStringList files;
    const QString root = QDir::tempPath();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// CPU time (user + system) of the local service, found as this process's child.
qint64 serviceCpuMicroseconds()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0 || !text.mid(0, close).contains("(velmora-servic"))
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // Fields after the name: state ppid ... utime is the 12th, stime the 13th (0-based 11, 12).
        if (fields.value(1) != self.toLatin1())
            continue;
        return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000000 / ticks;
    }
    return 0;
}

int debugLines = 0;
void countDebugLines(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        ++debugLines;
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Bytes the allocator hands out now (small blocks and mapped ones): unlike RSS, it does not
// count freed memory the allocator keeps.
long heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

struct Point {
    int done = 0;
    long rssKiB = 0;
    long heapKiB = 0;
    int fds = 0;
    QStringList temp;
};

void printPoint(const Point& p)
{
    std::printf("  after %6d: RSS %7.1f MiB, heap in use %7.1f MiB, %3d open fds, temporary "
                "folder: %s\n",
                p.done, double(p.rssKiB) / 1024.0, double(p.heapKiB) / 1024.0, p.fds,
                qPrintable(p.temp.isEmpty() ? QStringLiteral("(empty)") : p.temp.join(u", ")));
    std::fflush(stdout);
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size()))));
}

// One road, `count` registrations. False when a step did not happen in time.
bool soak(LocalService& service, const QString& road, const Options& options)
{
    const bool full = road == QLatin1String("completo");
    const QString route = full ? routes::completo : routes::sinNada;
    const int branch = full ? 1 : 4; // "Sucursal Centro" type 1, "Sucursal Sur" type 4
    Timings timings = fastTimings();
    // The terminal's own pauses (before the picture, after releasing the camera) are waits for
    // a real camera; with the test camera they would only add sleeping time.
    timings.pictureDelay = std::chrono::milliseconds(0);
    timings.cameraReleaseWait = std::chrono::milliseconds(0);
    timings.overlayDismissDelay = std::chrono::milliseconds(0);
    Rig rig(service.baseUrl(),
            {{QStringLiteral("usuario"), service.demo(QStringLiteral("company.usuario"))},
             {QStringLiteral("sucursal"),
              service.demo(QStringLiteral("company.branch%1.id").arg(branch))},
             {QStringLiteral("nsucursal"), QStringLiteral("Sucursal")}},
            1, timings, route);
    if (!rig.openReady()) {
        std::fprintf(stderr, "%s: the screen did not become ready\n", qPrintable(road));
        return false;
    }
    const QString password = service.demo(QStringLiteral("worker.password"));
    const QString success = QStringLiteral("Tu Entrada se registró correctamente");
    auto ready = [&rig] {
        ClockInScreen* s = rig.screen;
        return s && rig.nav()->top() == s && !rig.overlay()->isShown() && !pressHeld(s) &&
               readyForPress(s);
    };
    auto step = [&road](bool ok, const char* what, int n) {
        if (!ok)
            std::fprintf(stderr, "%s: registration %d: %s did not happen\n", qPrintable(road), n,
                         what);
        return ok;
    };

    std::printf("%s: %d registrations\n", qPrintable(road), options.count);
    std::fflush(stdout);
    QList<double> wallMs;
    wallMs.reserve(options.count);
    Point first;
    QElapsedTimer total;
    qint64 cpuStart = 0, serviceCpuStart = 0, cpuAtCheckpoint = 0, serviceAtCheckpoint = 0;
    qint64 wallAtCheckpoint = 0;
    cpuStart = cpuMicroseconds();
    serviceCpuStart = serviceCpuMicroseconds();
    total.start();
    for (int n = 1; n <= options.count; ++n) {
        QElapsedTimer one;
        one.start();
        // The stand-ins for the camera and the position write every call into a journal; it is
        // emptied so that the memory figures are the terminal's own.
        rig.fakes.journal.clear();
        rig.fakes.camera.openedNames.clear();
        if (!step(waitUntil(ready), "the screen ready for the next worker", n))
            return false;
        rig.press(QStringLiteral("Entrada"), password);
        if (!step(waitUntil([&rig] { return !rig.confirmationText().isEmpty(); }),
                  "the confirmation", n))
            return false;
        rig.terminal->clickDialogButton(QStringLiteral("Aceptar"));
        // The message shows, and the company's notice board opens above it.
        if (!step(waitUntil([&rig] { return rig.topBoard() != nullptr; }), "the notice board", n))
            return false;
        QTest::mouseClick(closeOf(rig.topBoard()), Qt::LeftButton);
        if (!step(waitUntil([&] { return rig.terminal->topMessage() == success; }), "the message",
                  n))
            return false;
        rig.terminal->clickDialogButton(QStringLiteral("Aceptar"));
        wallMs << double(one.nsecsElapsed()) / 1e6;

        if (n == options.checkpoint) {
            waitUntil(ready);
            first = {n, statusKiB("VmRSS"), heapInUseKiB(), openFds(), tempFiles()};
            printPoint(first);
            cpuAtCheckpoint = cpuMicroseconds();
            serviceAtCheckpoint = serviceCpuMicroseconds();
            wallAtCheckpoint = total.nsecsElapsed();
        } else if (n % 1000 == 0) {
            std::printf("  after %6d: RSS %7.1f MiB, heap in use %7.1f MiB, %3d open fds\n", n,
                        double(statusKiB("VmRSS")) / 1024.0, double(heapInUseKiB()) / 1024.0,
                        openFds());
            std::fflush(stdout);
        }
    }
    waitUntil(ready);
    flushDeletes();
    const Point last{options.count, statusKiB("VmRSS"), heapInUseKiB(), openFds(), tempFiles()};
    const double wall = double(total.nsecsElapsed()) / 1e6;
    const double cpu = double(cpuMicroseconds() - cpuStart) / 1e3;
    const double serviceCpu = double(serviceCpuMicroseconds() - serviceCpuStart) / 1e3;
    printPoint(last);

    const int n = options.count;
    std::printf("  per registration: wall median %.1f ms, p95 %.1f ms, mean %.1f ms; CPU of the "
                "terminal process %.1f ms, of the service %.1f ms\n",
                percentile(wallMs, 0.5), percentile(wallMs, 0.95), wall / n, cpu / n,
                serviceCpu / n);
    if (n > options.checkpoint) {
        const int rest = n - options.checkpoint;
        std::printf("  after the first %d: wall mean %.1f ms, CPU of the terminal %.1f ms\n",
                    options.checkpoint,
                    double(total.nsecsElapsed() - wallAtCheckpoint) / 1e6 / rest,
                    double(cpuMicroseconds() - cpuAtCheckpoint) / 1e3 / rest);
        std::printf("  growth from %d to %d: RSS %+.2f MiB, heap in use %+.2f MiB, open fds %+d, "
                    "temporary files %+d; peak RSS %.1f MiB\n",
                    first.done, last.done, double(last.rssKiB - first.rssKiB) / 1024.0,
                    double(last.heapKiB - first.heapKiB) / 1024.0,
                    last.fds - first.fds, int(last.temp.size() - first.temp.size()),
                    double(statusKiB("VmHWM")) / 1024.0);
        (void)serviceAtCheckpoint;
    }
    std::printf("  stored in the service: %s records of this run\n",
                qPrintable(service
                               .query(QStringLiteral("SELECT COUNT(*) AS n FROM records WHERE "
                                                     "body_kind = ?"),
                                      {full ? QStringLiteral("multipart")
                                            : QStringLiteral("form")})
                               .value(0)
                               .value(QStringLiteral("n"))
                               .toString()));
    std::fflush(stdout);
    return true;
}

// What is wrong with the command line, and how it goes.
std::nullopt_t usage(const QString& problem)
{
    std::fprintf(stderr,
                 "soak-bench: %s\nusage: soak-bench [--road sinnada|completo|both] [--count N] "
                 "[--checkpoint N] [--service-log FILE]\n",
                 qPrintable(problem));
    return std::nullopt;
}

// The command line, read before Qt starts: the store and the temporary folder must be set first.
std::optional<Options> parse(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption road(QStringLiteral("road"), QString(),
                                  QStringLiteral("sinnada|completo|both"), QStringLiteral("both"));
    const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("N"),
                                   QStringLiteral("10000"));
    const QCommandLineOption checkpoint(QStringLiteral("checkpoint"), QString(),
                                        QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption serviceLog(QStringLiteral("service-log"), QString(),
                                        QStringLiteral("FILE"), QStringLiteral("/dev/null"));
    parser.addOptions({road, count, checkpoint, serviceLog});
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unknown argument ") + parser.positionalArguments().first());
    Options options;
    if (parser.value(road) != QLatin1String("both"))
        options.roads = QStringList{parser.value(road)};
    for (const QString& name : options.roads) {
        if (name != QLatin1String("sinnada") && name != QLatin1String("completo"))
            return usage(QStringLiteral("unknown road ") + name);
    }
    options.count = parser.value(count).toInt();
    options.checkpoint = parser.value(checkpoint).toInt();
    if (options.count <= 0 || options.checkpoint <= 0)
        return usage(QStringLiteral("--count and --checkpoint take a number above 0"));
    options.serviceLog = parser.value(serviceLog);
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed)
        return 2;
    const Options& options = *parsed;

    // A store and a temporary folder of this run only, before Qt reads either.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/soak-bench-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    QDir(scratch.path()).mkpath(QStringLiteral("config"));
    QDir(scratch.path()).mkpath(QStringLiteral("tmp"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(countDebugLines);

    // The service's request log goes to its own file: its stderr is this process's at its start.
    const int savedStderr = dup(STDERR_FILENO);
    const int logFd = open(QFile::encodeName(options.serviceLog).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logFd >= 0)
        dup2(logFd, STDERR_FILENO);
    LocalService service;
    const bool started = service.start();
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    if (logFd >= 0)
        close(logFd);
    if (!started) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    // The service keeps its data in the system's temporary folder; the terminal gets its own.
    qputenv("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("tmp"))));

    bool ok = true;
    for (const QString& road : options.roads)
        ok = soak(service, road, options) && ok;
    std::printf("debug lines written by the terminal: %d\n", debugLines);
    return ok ? 0 : 1;
}
