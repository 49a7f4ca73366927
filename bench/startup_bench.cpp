// startup-bench: how long the terminal takes from its launch until its first screen is ready and
// the program answers, and how much memory it has used by then, side by side with a bare Qt
// Widgets window of the same size (bare-window) and the same window with one line of text
// (bare-window --text), all launched as child processes under one X server. Two starts of the
// terminal are measured:
//
//   sign-in      an empty per-user store: the sign-in form, which asks nothing of the service;
//   clock type N a signed-in terminal (a store of clock type 1, and of type 4), the start a branch
//                PC makes every day: the clock-in screen, ready once "Entrada" and "Salida" are
//                shown and, on type 1, the demo camera's first preview frame is drawn. This is
//                the demo build of the program (velmora-terminal-demo: the generated camera and a
//                fixed position), so the waits for a device are as short as they can be.
//
// Measured from outside, through X events:
//
//   mapped       the program's 950 x 750 window is mapped (MapNotify on the root window);
//   painted      the window shows its settled first screen: after each drawing (DAMAGE extension)
//                the window's pixels are compared with a picture of that screen taken in a
//                warm-up launch, once it had stopped changing. The clock-in screen never stops
//                changing (the camera's preview): there it is the moment the screen's own lines
//                on the console ("buttons shown", "first frame drawn") say it is ready;
//   interactive  the _NET_WM_PING sent at the drawing that completed the first screen has come
//                back: the program's GUI thread is reading its events again;
//   stall        the longest _NET_WM_PING round trip from then until the end of the settle time
//                (one ping every 10 ms): work done after the first paint shows up here;
//   peak         VmHWM of the process at the end of the settle time, just before it is killed;
//   cpu          the CPU time of all its threads by then (/proc/PID/task/*/schedstat): unlike
//                the times above, it hardly changes with the load of the machine.
//
// For the clock-in starts the console lines of the screen's steps (logging rules "vt.clockin" and
// "vt.camera", stamped with the monotonic clock) also give the breakdown of the time to ready:
//
//   position     from "position asked" to "position read";
//   camera       from "camera opening" to "camera open";
//   own          the rest: the terminal's own work.
//
// Each launch has a per-user store of its own (its own XDG_CONFIG_HOME).
//
//   startup-bench [--runs N] [--settle MS] [--display :N] [--terminal PATH] [--demo PATH]
//                 [--bare PATH] [--keep-logs DIR]
//
// Without --display it starts its own Xvfb (1280 x 1024 x 24) and stops it at the end.
#include "ui/style.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "startup-bench: %s\n", what.c_str());
    std::exit(1);
}

struct Options {
    int runs = 10;
    int settleMs = 1000;
    std::string display;
    QString terminal;
    QString demo;
    QString bare;
    std::string logs;
};

Options parse(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The terminal's start against a bare Qt Widgets window of the same size."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Launches of each program, after one warm-up "
                                                 "launch each."),
                                  QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption settle(QStringLiteral("settle"),
                                    QStringLiteral("How long a launch is watched after its first "
                                                   "screen, in ms."),
                                    QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption display(QStringLiteral("display"),
                                     QStringLiteral("An X server that is already running (by "
                                                    "default an Xvfb of its own)."),
                                     QStringLiteral(":N"));
    const QCommandLineOption terminal(
        QStringLiteral("terminal"), QStringLiteral("The terminal of the sign-in start."),
        QStringLiteral("PATH"), QStringLiteral(VT_TERMINAL_EXECUTABLE));
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("The demo build of the clock-in starts."),
        QStringLiteral("PATH"), QStringLiteral(VT_DEMO_TERMINAL_EXECUTABLE));
    const QCommandLineOption bare(
        QStringLiteral("bare"), QStringLiteral("The bare window to compare with."),
        QStringLiteral("PATH"), QStringLiteral(VT_BARE_WINDOW_EXECUTABLE));
    const QCommandLineOption logs(QStringLiteral("keep-logs"),
                                  QStringLiteral("Keep the programs' output in DIR."),
                                  QStringLiteral("DIR"));
    parser.addOptions({runs, settle, display, terminal, demo, bare, logs});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        fail("unknown argument " + parser.positionalArguments().constFirst().toStdString() +
             " (see --help)");
    Options o;
    o.runs = std::max(1, parser.value(runs).toInt());
    o.settleMs = std::max(0, parser.value(settle).toInt());
    o.display = parser.value(display).toStdString();
    o.terminal = parser.value(terminal);
    o.demo = parser.value(demo);
    o.bare = parser.value(bare);
    o.logs = parser.value(logs).toStdString();
    return o;
}

// ---- Child processes ------------------------------------------------------------------------

// Stopped on SIGINT/SIGTERM too: the X server and the program under measurement.
volatile pid_t xvfbPid = 0;
volatile pid_t measuredPid = 0;

void stopChildrenAndExit(int)
{
    if (measuredPid > 0)
        kill(measuredPid, SIGKILL);
    if (xvfbPid > 0)
        kill(xvfbPid, SIGTERM);
    _exit(1);
}

// Starts `command` with stdin from /dev/null and stdout and stderr into `log`.
void start(QProcess& process, const QStringList& command, const std::string& log)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QString::fromStdString(log));
    process.start(command.constFirst(), command.mid(1));
    if (!process.waitForStarted())
        fail("cannot start " + command.constFirst().toStdString() + ": " +
             process.errorString().toStdString());
}

// VmHWM of a process in KiB, 0 when it cannot be read.
long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// CPU time of all threads of a process in ms, 0 when it cannot be read.
double cpuMs(pid_t pid)
{
    std::error_code error;
    double ns = 0;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

// Starts an X server of its own on a free display; gives the display (":N") once the server
// takes connections. Its messages go to `log`.
std::string startXvfb(QProcess& xvfb, const std::string& log)
{
    xvfb.setStandardInputFile(QProcess::nullDevice());
    xvfb.setStandardErrorFile(QString::fromStdString(log));
    // Xvfb writes the number of the display it took on the descriptor -displayfd names.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    xvfbPid = pid_t(xvfb.processId());
    const QDeadlineTimer deadline(20000);
    while (!xvfb.canReadLine() && xvfb.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    const QByteArray number = xvfb.readLine().trimmed();
    if (number.isEmpty())
        fail("Xvfb did not start (is the xvfb package installed? see " + log + ")");
    return ":" + number.toStdString();
}

// ---- X ----------------------------------------------------------------------------------------

struct X {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    uint8_t damageEvent = 0;
    xcb_atom_t netWmPid = 0, wmProtocols = 0, netWmPing = 0;

    xcb_atom_t atom(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

    void open(const std::string& display)
    {
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c))
            fail("cannot connect to the X server " + display);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
        if (!ext || !ext->present)
            fail("the X server has no DAMAGE extension");
        damageEvent = ext->first_event;
        free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        netWmPid = atom("_NET_WM_PID");
        wmProtocols = atom("WM_PROTOCOLS");
        netWmPing = atom("_NET_WM_PING");
        // Substructure: windows created and mapped. Structure: the answers to _NET_WM_PING, which
        // Qt sends to the root window with that mask (and SubstructureRedirect, which is the
        // window manager's).
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    std::optional<uint32_t> windowPid(xcb_window_t w)
    {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<uint32_t> pid;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    // Bands of rows across the window, enough to tell one screen from another: a whole
    // window would keep the X server busy for tens of milliseconds and delay the pings.
    std::vector<uint8_t> grab(xcb_window_t w, int width, int height)
    {
        constexpr int bands = 16, rows = 4;
        std::vector<xcb_get_image_cookie_t> cookies;
        for (int i = 0; i < bands; ++i) {
            const int y = (height - rows) * i / (bands - 1);
            cookies.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, int16_t(y),
                                            uint16_t(width), rows, ~0u));
        }
        std::vector<uint8_t> pixels;
        for (const xcb_get_image_cookie_t& cookie : cookies) {
            auto* reply = xcb_get_image_reply(c, cookie, nullptr);
            if (!reply)
                return {};
            const uint8_t* data = xcb_get_image_data(reply);
            pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(reply));
            free(reply);
        }
        return pixels;
    }

    void ping(xcb_window_t w, uint32_t serial)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = wmProtocols;
        e.data.data32[0] = netWmPing;
        e.data.data32[1] = serial;
        e.data.data32[2] = w;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
    }
};

// The share of 32-bit pixels that differ, 1 when the sizes differ.
double difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;
    const size_t n = a.size() / 4;
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) {
        if (std::memcmp(&a[i * 4], &b[i * 4], 3) != 0)
            ++differing;
    }
    return double(differing) / double(n);
}

// ---- One launch -------------------------------------------------------------------------------

struct Program {
    std::string name;
    QStringList command;
    std::string store;                   // the per-user store it starts with ("" empty)
    std::vector<std::string> readyLines; // console lines that say it is ready ({}: pixels)
    std::vector<uint8_t> reference;      // the settled first screen
};

struct Launch {
    bool ok = false;
    double mapped = 0, painted = 0, interactive = 0, stall = 0;
    double position = 0, camera = 0, own = 0; // the breakdown of painted (clock-in starts)
    long peak = 0;
    double cpu = 0;
};

// The console lines of a launch, by message, with their time in ms after t0 (the first time each
// was written). The lines are "<seconds of the monotonic clock> <message>".
std::map<std::string, double> consoleTimes(const std::string& log, Clock::time_point t0)
{
    std::map<std::string, double> times;
    std::ifstream in(log);
    std::string line;
    const double t0Ms = std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
    while (std::getline(in, line)) {
        char* end = nullptr;
        const double seconds = std::strtod(line.c_str(), &end);
        if (end == line.c_str() || *end != ' ')
            continue;
        times.emplace(std::string(end + 1), seconds * 1000.0 - t0Ms);
    }
    return times;
}

// The time from `from` to `to`, 0 when either line is missing.
double span(const std::map<std::string, double>& times, const char* from, const char* to)
{
    const auto a = times.find(from);
    const auto b = times.find(to);
    return a == times.end() || b == times.end() ? 0.0 : b->second - a->second;
}

constexpr double kSameScreen = 0.01; // at most 1 % of the pixels differ (a blinking caret)
constexpr int kWidth = vt::style::windowWidth;
constexpr int kHeight = vt::style::windowHeight;

// The folders of one launch, made afresh: its per-user store (XDG_CONFIG_HOME, holding the
// program's store when it has one), its data folder (XDG_DATA_HOME, where the terminal keeps its
// log), its temporary folder and its runtime folder.
struct LaunchFolders {
    fs::path config, data, tmp, runtime;
};

LaunchFolders freshFolders(const Program& program, const fs::path& scratch)
{
    const LaunchFolders folders{scratch / "config", scratch / "data", scratch / "tmp",
                                scratch / "runtime"};
    fs::remove_all(folders.config);
    fs::remove_all(folders.data);
    fs::remove_all(folders.tmp);
    fs::create_directories(folders.config);
    fs::create_directories(folders.data);
    fs::create_directories(folders.tmp);
    if (!program.store.empty()) {
        fs::create_directories(folders.config / "Velmora");
        std::ofstream(folders.config / "Velmora" / "Velmora Team.conf") << program.store;
    }
    fs::create_directories(folders.runtime);
    fs::permissions(folders.runtime, fs::perms::owner_all, fs::perm_options::replace);
    return folders;
}

// This process's environment with the X server and the launch's folders; for the starts whose
// ready is read from the console, the logging of the screen's steps, stamped with the monotonic
// clock.
QProcessEnvironment launchEnvironment(const Program& program, const std::string& display,
                                      const LaunchFolders& folders)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folders.config.string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folders.data.string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folders.runtime.string()));
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(folders.tmp.string()));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    if (!program.readyLines.empty()) {
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("vt.clockin.debug=true;vt.camera.debug=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
    }
    return env;
}

// One launch watched from outside through X events, from the moment its process was started: its
// window is created and mapped, it draws, it answers the pings sent to it. Without a reference
// picture (warm-up) the watch ends once the window has not changed for a second, and keeps that
// picture as the reference.
class Watch {
public:
    Watch(X& x, Program& program, int settleMs, const std::string& log, pid_t pid,
          Clock::time_point t0)
        : x_(x)
        , program_(program)
        , log_(log)
        , pid_(uint32_t(pid))
        , t0_(t0)
        , settleMs_(settleMs)
        , byLines_(!program.readyLines.empty())
        , warmUp_(program.reference.empty() && !byLines_)
        , settleEnd_(t0 + std::chrono::seconds(60))
        , deadline_(t0 + std::chrono::seconds(60))
        , nextPing_(t0)
    {
    }

    // Reads the X events until the launch is over.
    void run()
    {
        const int fd = xcb_get_file_descriptor(x_.c);
        for (Clock::time_point now = Clock::now(); !over(now); now = Clock::now()) {
            due(now);
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(std::max<double>(0, std::ceil(msSince(now, wakeAt(now))))));
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_.c)) {
                handle(event, Clock::now());
                free(event);
            }
            if (xcb_connection_has_error(x_.c))
                fail("lost the X connection");
        }
    }

    // The figures, once the program is stopped (its console is complete). Releases what the
    // watch holds in the X server.
    Launch finish()
    {
        for (const auto& [window, damage] : damages_)
            xcb_damage_destroy(x_.c, damage);
        xcb_flush(x_.c);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_.c))
            free(event); // errors for damage objects whose windows are gone
        Launch result;
        result.ok = ok_;
        if (mapped_)
            result.mapped = msSince(t0_, *mapped_);
        if (painted_)
            result.painted = msSince(t0_, *painted_);
        if (interactive_)
            result.interactive = msSince(t0_, *interactive_);
        result.stall = stall_;
        if (byLines_) {
            const std::map<std::string, double> times = consoleTimes(log_, t0_);
            result.position = span(times, "position asked", "position read");
            result.camera = span(times, "camera opening", "camera open");
            result.own = result.painted - result.position - result.camera;
        }
        return result;
    }

private:
    // Painted and answering, with no ping outstanding: the settle time is running.
    bool settling() const { return painted_ && interactive_ && pingsOut_.empty(); }

    // True when the launch is over: its reference picture is taken, or its first screen was
    // painted and answered and the settle time is over, or 60 s have gone by (not ok).
    bool over(Clock::time_point now)
    {
        if (now > deadline_) {
            std::fprintf(stderr, "%s: no settled, answering window within 60 s (log: %s)\n",
                         program_.name.c_str(), log_.c_str());
            return true;
        }
        if (warmUp_ && lastChange_ && now - *lastChange_ > std::chrono::seconds(1)) {
            program_.reference = x_.grab(target_, kWidth, kHeight);
            ok_ = !program_.reference.empty();
            return true;
        }
        if (settling() && now >= settleEnd_) {
            ok_ = true;
            return true;
        }
        return false;
    }

    // What does not wait for an event: the ready lines, the next ping of the settle time.
    void due(Clock::time_point now)
    {
        if (byLines_ && target_ && !painted_)
            readFromTheLines(now);
        if (settling() && now >= nextPing_ && now < settleEnd_)
            sendPing(now);
    }

    // The next ping or the end of the settle time, at the latest 20 ms from now.
    Clock::time_point wakeAt(Clock::time_point now) const
    {
        const Clock::time_point wake = now + std::chrono::milliseconds(20);
        return settling() ? std::min({wake, nextPing_, settleEnd_}) : wake;
    }

    void handle(const xcb_generic_event_t* event, Clock::time_point now)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY)
            created(reinterpret_cast<const xcb_create_notify_event_t*>(event));
        else if (type == XCB_MAP_NOTIFY)
            mapped(reinterpret_cast<const xcb_map_notify_event_t*>(event), now);
        else if (type == x_.damageEvent + XCB_DAMAGE_NOTIFY)
            damaged(reinterpret_cast<const xcb_damage_notify_event_t*>(event), now);
        else if (type == XCB_CLIENT_MESSAGE)
            answered(reinterpret_cast<const xcb_client_message_event_t*>(event), now);
    }

    // Every new top-level window gets a damage object: the program's may draw before it is
    // mapped.
    void created(const xcb_create_notify_event_t* e)
    {
        if (e->parent != x_.root || damages_.count(e->window))
            return;
        const xcb_damage_damage_t d = xcb_generate_id(x_.c);
        xcb_damage_create(x_.c, d, e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        damages_[e->window] = d;
        xcb_flush(x_.c);
    }

    // The program's window: the first it maps at the terminal's size.
    void mapped(const xcb_map_notify_event_t* e, Clock::time_point now)
    {
        if (target_ || x_.windowPid(e->window) != pid_)
            return;
        auto* geometry = xcb_get_geometry_reply(x_.c, xcb_get_geometry(x_.c, e->window), nullptr);
        const bool ours = geometry && geometry->width == kWidth && geometry->height == kHeight;
        free(geometry);
        if (ours) {
            target_ = e->window;
            mapped_ = now;
            drawn(now); // it may have drawn already
        }
    }

    void damaged(const xcb_damage_notify_event_t* e, Clock::time_point now)
    {
        xcb_damage_subtract(x_.c, e->damage, XCB_NONE, XCB_NONE);
        xcb_flush(x_.c);
        if (e->drawable == target_)
            drawn(now);
    }

    void answered(const xcb_client_message_event_t* e, Clock::time_point now)
    {
        const auto out = pingsOut_.find(e->data.data32[1]);
        if (e->window != x_.root || e->type != x_.wmProtocols ||
            e->data.data32[0] != x_.netWmPing || out == pingsOut_.end())
            return;
        if (out->first == paintPing_)
            interactive_ = now;
        if (painted_ && out->first >= paintPing_)
            stall_ = std::max(stall_, msSince(out->second, now));
        pingsOut_.erase(out);
        nextPing_ = now + std::chrono::milliseconds(10);
    }

    // Pings: each drawing before the first screen is matched sends one (so that the answer times
    // the program from that drawing on, not from the end of our comparison); after it, one every
    // 10 ms while none is outstanding.
    uint32_t sendPing(Clock::time_point now)
    {
        x_.ping(target_, ++pingSerial_);
        pingsOut_[pingSerial_] = now;
        return pingSerial_;
    }

    // The window has drawn: is it the first screen, by its pixels?
    void drawn(Clock::time_point now)
    {
        if (byLines_ && target_ && !painted_)
            drawings_.push_back(now);
        if (painted_ || !target_ || byLines_)
            return;
        if (warmUp_) {
            lastChange_ = now;
            return;
        }
        const uint32_t ping = sendPing(now);
        if (difference(x_.grab(target_, kWidth, kHeight), program_.reference) <= kSameScreen)
            firstScreen(now, ping, now);
    }

    // Ready at the first drawing of the window that follows the last of the lines (the lines come
    // from the screen's code; the pixels reach the window after them). The ping sent now times
    // the program from then.
    void readFromTheLines(Clock::time_point now)
    {
        const std::map<std::string, double> times = consoleTimes(log_, t0_);
        double ready = 0;
        bool all = true;
        for (const std::string& line : program_.readyLines) {
            const auto found = times.find(line);
            all = all && found != times.end();
            if (found != times.end())
                ready = std::max(ready, found->second);
        }
        const Clock::time_point readyAt = t0_ + std::chrono::microseconds(int64_t(ready * 1000));
        const auto shown = std::find_if(drawings_.begin(), drawings_.end(),
                                        [&](Clock::time_point t) { return t >= readyAt; });
        if (all && shown != drawings_.end())
            firstScreen(*shown, sendPing(now), now);
    }

    // The first screen was drawn `at`; the answer to `ping` says the program reads its events
    // again. The settle time runs from `now`.
    void firstScreen(Clock::time_point at, uint32_t ping, Clock::time_point now)
    {
        painted_ = at;
        paintPing_ = ping;
        settleEnd_ = now + std::chrono::milliseconds(settleMs_);
    }

    X& x_;
    Program& program_;
    const std::string log_;
    const uint32_t pid_;
    const Clock::time_point t0_;
    const int settleMs_;
    const bool byLines_; // ready is read from the console lines
    const bool warmUp_;  // takes the reference picture
    bool ok_ = false;
    std::map<xcb_window_t, xcb_damage_damage_t> damages_;
    xcb_window_t target_ = 0;
    std::optional<Clock::time_point> mapped_, painted_, interactive_, lastChange_;
    std::vector<Clock::time_point> drawings_; // of the window, when ready is read from the lines
    Clock::time_point settleEnd_;
    const Clock::time_point deadline_;
    uint32_t pingSerial_ = 0;
    uint32_t paintPing_ = 0;
    std::map<uint32_t, Clock::time_point> pingsOut_;
    Clock::time_point nextPing_;
    double stall_ = 0;
};

// Launches the program once and watches it.
Launch launch(X& x, Program& program, const std::string& display, const fs::path& scratch,
              int settleMs, const std::string& log)
{
    QProcess process;
    process.setProcessEnvironment(
        launchEnvironment(program, display, freshFolders(program, scratch)));
    const Clock::time_point t0 = Clock::now();
    start(process, program.command, log);
    const pid_t pid = pid_t(process.processId());
    measuredPid = pid;
    Watch watch(x, program, settleMs, log, pid, t0);
    watch.run();
    const long peak = peakKiB(pid);
    const double cpu = cpuMs(pid);
    process.kill();
    process.waitForFinished();
    measuredPid = 0;
    Launch result = watch.finish();
    result.peak = peak;
    result.cpu = cpu;
    return result;
}

// ---- Figures ----------------------------------------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary {
    std::vector<double> mapped, painted, interactive, stall, peakMiB, cpu, position, camera, own;
    void add(const Launch& l)
    {
        position.push_back(l.position);
        camera.push_back(l.camera);
        own.push_back(l.own);
        cpu.push_back(l.cpu);
        mapped.push_back(l.mapped);
        painted.push_back(l.painted);
        interactive.push_back(l.interactive);
        stall.push_back(l.stall);
        peakMiB.push_back(double(l.peak) / 1024.0);
    }
};

struct Ratio {
    double ofMedians = 0;
    double byRound = 0;
};

std::string verdict(double ratio, double goal)
{
    char text[64];
    std::snprintf(text, sizeof text, "   goal <= %.1fx: %s", goal,
                  ratio <= goal ? "met" : "not met");
    return text;
}

void printRow(const char* name, const std::vector<double>& v, const char* unit)
{
    if (v.empty())
        return;
    std::printf("  %-12s median %8.1f %s   min %8.1f   max %8.1f\n", name, median(v), unit,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app);
    const fs::path scratch =
        fs::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const fs::path logs = options.logs.empty() ? scratch : fs::path(options.logs);
    fs::create_directories(logs);

    signal(SIGINT, stopChildrenAndExit);
    signal(SIGTERM, stopChildrenAndExit);
    QProcess xvfb;
    const std::string display =
        options.display.empty() ? startXvfb(xvfb, (logs / "xvfb.log").string()) : options.display;
    X x;
    x.open(display);

    // The bare window with one line of text shows what drawing any text costs: the font
    // configuration and the system's font list are read at the first text.
    const auto signedIn = [](const char* clockType) {
        return std::string("[General]\nusuario=comercialaurora\ntipo_checador=") + clockType +
               "\nsucursal=S101\nnsucursal=Sucursal Centro\n";
    };
    constexpr int kPrograms = 5;
    Program programs[kPrograms] = {
        {"bare-window", {options.bare}, {}, {}, {}},
        {"sign-in", {options.terminal}, {}, {}, {}},
        {"bare-window --text", {options.bare, QStringLiteral("--text")}, {}, {}, {}},
        {"clock type 1", {options.demo}, signedIn("1"), {"buttons shown", "first frame drawn"}, {}},
        {"clock type 4", {options.demo}, signedIn("4"), {"buttons shown"}, {}}};
    Summary summaries[kPrograms];
    std::printf("display %s, %d launches each, settle %d ms\n", display.c_str(), options.runs,
                options.settleMs);
    for (Program& program : programs) {
        const std::string log = (logs / (program.name + ".log")).string();
        if (!launch(x, program, display, scratch, options.settleMs, log).ok)
            fail("the warm-up launch of " + program.name + " failed (log: " + log + ")");
    }
    // Interleaved, so that the load of the machine falls on both alike.
    for (int run = 1; run <= options.runs; ++run) {
        for (int i = 0; i < kPrograms; ++i) {
            Program& program = programs[i];
            const std::string log = (logs / (program.name + ".log")).string();
            const Launch l = launch(x, program, display, scratch, options.settleMs, log);
            if (!l.ok)
                fail("launch " + std::to_string(run) + " of " + program.name +
                     " failed (log: " + log + ")");
            summaries[i].add(l);
            std::printf("%2d %-19s mapped %7.1f  painted %7.1f  interactive %7.1f ms  "
                        "stall %6.1f ms  peak %6.1f MiB  cpu %6.1f ms\n",
                        run, program.name.c_str(), l.mapped, l.painted, l.interactive, l.stall,
                        double(l.peak) / 1024.0, l.cpu);
            if (!program.readyLines.empty()) {
                std::printf("   %-19s position %6.1f  camera %6.1f  own %6.1f ms\n", "", l.position,
                            l.camera, l.own);
            }
            std::fflush(stdout);
        }
    }
    for (int i = 0; i < kPrograms; ++i) {
        std::printf("%s\n", programs[i].name.c_str());
        printRow("mapped", summaries[i].mapped, "ms ");
        printRow("painted", summaries[i].painted, "ms ");
        printRow("interactive", summaries[i].interactive, "ms ");
        printRow("stall", summaries[i].stall, "ms ");
        printRow("peak", summaries[i].peakMiB, "MiB");
        printRow("cpu", summaries[i].cpu, "ms ");
        if (!programs[i].readyLines.empty()) {
            printRow("  position", summaries[i].position, "ms ");
            printRow("  camera", summaries[i].camera, "ms ");
            printRow("  own", summaries[i].own, "ms ");
        }
    }
    // Each figure as the ratio of the medians, and as the median of the ratios of the launches
    // made in the same round: those ran one right after the other, under the same load.
    const auto ratio = [&](int a, int b, std::vector<double> Summary::*figure) {
        const std::vector<double>& x = summaries[a].*figure;
        const std::vector<double>& y = summaries[b].*figure;
        std::vector<double> rounds;
        for (size_t i = 0; i < x.size() && i < y.size(); ++i)
            rounds.push_back(x[i] / y[i]);
        return Ratio{median(x) / median(y), median(rounds)};
    };
    const auto compare = [&](const char* pair, int a, int b, bool goals) {
        const Ratio time = ratio(a, b, &Summary::interactive);
        const Ratio memory = ratio(a, b, &Summary::peakMiB);
        const Ratio cpu = ratio(a, b, &Summary::cpu);
        std::printf("%s:\n", pair);
        std::printf("  start to interactive %.3fx (by round %.3fx)%s\n", time.ofMedians,
                    time.byRound, goals ? verdict(time.ofMedians, 1.5).c_str() : "");
        std::printf("  peak memory          %.3fx (by round %.3fx)%s\n", memory.ofMedians,
                    memory.byRound, goals ? verdict(memory.ofMedians, 1.4).c_str() : "");
        std::printf("  CPU time to the end of the settle time %.3fx (by round %.3fx)\n",
                    cpu.ofMedians, cpu.byRound);
    };
    compare("sign-in / bare window", 1, 0, true);
    compare("bare window with one line of text / bare window", 2, 0, false);
    compare("sign-in / bare window with one line of text", 1, 2, false);
    compare("clock type 1 / bare window", 3, 0, false);
    compare("clock type 4 / bare window", 4, 0, false);
    for (int i : {3, 4}) {
        const double own = median(summaries[i].own);
        std::printf("%s: own share of the time to ready %.1f ms   goal < 100 ms: %s\n",
                    programs[i].name.c_str(), own, own < 100 ? "met" : "not met");
    }

    xcb_disconnect(x.c);
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate(); // lets it remove its lock file and socket
        xvfb.waitForFinished();
    }
    if (options.logs.empty())
        fs::remove_all(scratch);
    return 0;
}
