// The history of a day with thousands of records: time from the screen's creation to its first
// frame with cards (request over loopback, parse, layout, paint), its parts, and the time of one
// scroll frame. The list measures every card's height when the records arrive and lays out and
// draws only the cards in view. Run on one core: taskset -c 1 ./bench_history
#include "app/mainwindow.h"
#include "app/terminal.h"
#include "info/historial.h"
#include "info/recordlist.h"
#include "service/registros.h"
#include "settings/store.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The reply of a day with `count` records, as the service writes it.
QByteArray dayReply(int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        const bool in = i % 2 == 0;
        records.append(QJsonObject{
            {"id", QString::number(i + 1)},
            {"nombre", QStringLiteral("Trabajador número %1").arg(i)},
            {"fecha", "2024-03-07"},
            {"colre", in ? "#00A000" : "C00000"},
            {"registro", in ? "Entrada" : "Salida"},
            {"hora", QStringLiteral("%1:%2:00")
                         .arg(6 + i % 14, 2, 10, QChar('0'))
                         .arg(i % 60, 2, 10, QChar('0'))},
            {"coldif", in ? "#00A000" : "#C00000"},
            {"diferencia", "-00:01:50"},
            {"sucursal", "Sucursal Peñón"},
            {"direccion", "Av. Insurgentes Sur 1234, Col. Del Valle, Benito Juárez, CDMX"}});
    }
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// Answers every request on the loopback interface with one fixed body.
class FixedReplyServer : public QTcpServer {
public:
    explicit FixedReplyServer(QByteArray body)
        : body_(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        buffer.remove(0, end + 4 + length);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                      "Content-Length: " +
                      QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
    }

    QByteArray body_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Shows `widget` as a window and lets the platform expose it: until then repaint() draws nothing.
bool showExposed(QWidget& widget)
{
    widget.show();
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) &&
           waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

vt::ServiceReply okReply(const QByteArray& body)
{
    vt::ServiceReply reply;
    reply.status = vt::ServiceReply::Status::Ok;
    reply.text = QString::fromUtf8(body);
    return reply;
}

// The records of a day of `count` records, as the parser reads them.
QList<vt::Registro> dayRecords(int count)
{
    return std::get<vt::service::Records>(vt::service::parseRegistros(okReply(dayReply(count))))
        .records;
}

// registros.php reply text to records.
void BM_ParseRegistros(benchmark::State& state)
{
    const vt::ServiceReply reply = okReply(dayReply(int(state.range(0))));
    for (auto _ : state) {
        const vt::service::RegistrosResult result = vt::service::parseRegistros(reply);
        const auto* day = std::get_if<vt::service::Records>(&result);
        if (!day || day->records.size() != state.range(0)) {
            state.SkipWithError("unexpected parse result");
            break;
        }
    }
    state.counters["reply_kb"] = double(reply.text.toUtf8().size()) / 1024;
}
BENCHMARK(BM_ParseRegistros)->Arg(5000)->Unit(benchmark::kMillisecond);

// The whole screen: pushed, request over loopback, reply parsed, cards measured, first frame
// painted.
void BM_HistoryFirstFrame(benchmark::State& state)
{
    FixedReplyServer server(dayReply(int(state.range(0))));
    QTemporaryDir folder;
    vt::SettingsStore store(
        std::make_unique<QSettings>(folder.filePath("settings.ini"), QSettings::IniFormat));
    vt::TerminalOptions options;
    options.store = &store;
    options.serviceBase = server.url();
    vt::Terminal terminal(options);
    vt::MainWindow* window = terminal.window();
    window->prepare();
    vt::Navigator* navigator = window->navigator();
    navigator->replaceAll(new QWidget);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto* screen = new vt::Historial(terminal.context(), QStringLiteral("2024-03-07"),
                                         QStringLiteral("1"));
        navigator->push(screen);
        // Busy until the reply has been applied; then the list shows.
        const QWidget* busy = screen->findChild<QWidget*>(QStringLiteral("busyView"));
        while (!busy->isHidden())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window->repaint();
        state.PauseTiming();
        const auto* list = screen->findChild<vt::RecordList*>();
        const qsizetype shown = list->recordsInView().size();
        if (list->count() != state.range(0) || shown == 0)
            state.SkipWithError("the records were not shown");
        state.counters["cards_shown"] = double(shown);
        navigator->back();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryFirstFrame)->Arg(5000)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list alone: records handed over, cards measured, first frame painted.
void BM_ListFirstFrame(benchmark::State& state)
{
    const QList<vt::Registro> records = dayRecords(int(state.range(0)));
    vt::RecordList list;
    list.resize(950, 650);
    if (!showExposed(list))
        state.SkipWithError("the list was not shown");
    for (auto _ : state) {
        list.setRecords(records);
        list.repaint();
        state.PauseTiming();
        list.setRecords({});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFirstFrame)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of scrolling through a long day: move by `step` pixels (60: one wheel notch, 650: a
// page), lay out the cards coming into view, paint. Starts over at the top after the last record.
void BM_ScrollFrame(benchmark::State& state)
{
    const QList<vt::Registro> records = dayRecords(5000);
    vt::RecordList list;
    list.resize(950, 650);
    if (!showExposed(list))
        state.SkipWithError("the list was not shown");
    list.setRecords(records);
    list.repaint();
    QScrollBar* bar = list.verticalScrollBar();
    const int step = int(state.range(0));
    double slowest = 0;
    double slowestCpu = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            list.repaint();
            state.ResumeTiming();
        }
        frame.start();
        const double cpuStart = threadCpuMs();
        bar->setValue(bar->value() + step);
        list.viewport()->repaint();
        slowest = std::max(slowest, frame.nsecsElapsed() / 1e6);
        slowestCpu = std::max(slowestCpu, threadCpuMs() - cpuStart);
    }
    // Wall time includes whatever else the machine runs; CPU time is the frame's own work.
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_cpu_ms"] = slowestCpu;
    state.counters["cards_shown"] = double(list.recordsInView().size());
}
BENCHMARK(BM_ScrollFrame)->Arg(60)->Arg(650)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The terminal's store must not be the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QLoggingCategory::setFilterRules(QStringLiteral("vt.service.debug=false"));
    QApplication app(argc, argv);
    vt::style::loadFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
