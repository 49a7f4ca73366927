// Linked into every program of the sanitizer build, nowhere else.
//
// The leak checker runs last at exit: it stops every thread of the process and reads its stack
// and registers. Qt ends some of its threads during the exit itself (the host-name lookup pool,
// the global thread pool) and others just before it (the network access manager's thread), and
// does not wait for the system thread to be gone. A thread caught half-way out makes the checker
// crash ("Tracer caught signal 11"), which fails a run that has no leak.
//
// This exit handler is registered after the checker's, so it runs before it and after Qt's own
// exit handlers: it waits, within a bound, until no thread started by Qt is left and no thread
// has come or gone for 50 ms. Qt names each of its threads ("QNetworkAccessM", "Thread
// (pooled)"); threads of other libraries that live as long as the process (GStreamer's device
// monitor) keep the program's name and are not waited for, but one of them that is still on its
// way out is (a thread whose name can no longer be read counts as on its way out).
#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Name = char[32];

bool readName(const char* path, Name& name)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    name[0] = '\0';
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    name[std::strcspn(name, "\n")] = '\0';
    return read;
}

struct Threads {
    unsigned long idSum = 0; // the thread ids added up: changes when a thread comes or goes
    int count = 0;
    int unsettled = 0; // started by Qt, or on their way out
    bool operator==(const Threads& other) const
    {
        return idSum == other.idSum && count == other.count && unsettled == other.unsettled;
    }
};

// Looks at every thread of this process; calls `visit` with the name of each unsettled one.
template <typename Visit> Threads look(Visit visit)
{
    Threads threads;
    Name program;
    if (!readName("/proc/self/comm", program))
        return threads;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        ++threads.count;
        threads.idSum += std::strtoul(entry->d_name, nullptr, 10);
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        Name name;
        const bool read = readName(path, name);
        if (!read || std::strcmp(name, program) != 0) {
            ++threads.unsettled;
            visit(read ? name : "(leaving)");
        }
    }
    closedir(tasks);
    return threads;
}

void settleThreads()
{
    constexpr long kStepNs = 5'000'000; // 5 ms
    constexpr int kSteps = 2000;        // 10 s in all
    constexpr int kStableSteps = 10;    // 50 ms without a change
    Threads last = look([](const char*) {});
    int stable = 0;
    for (int step = 0; step < kSteps; ++step) {
        const timespec pause{0, kStepNs};
        nanosleep(&pause, nullptr);
        const Threads now = look([](const char*) {});
        stable = now == last ? stable + 1 : 0;
        last = now;
        if (now.unsettled == 0 && stable >= kStableSteps)
            return;
    }
    std::fprintf(stderr, "settle-threads: still running at exit:");
    look([](const char* name) { std::fprintf(stderr, " [%s]", name); });
    std::fputc('\n', stderr);
}

[[maybe_unused]] const bool registered = std::atexit(settleThreads) == 0;

} // namespace
