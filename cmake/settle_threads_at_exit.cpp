// Linked into every program of the sanitizer build, nowhere else.
//
// The leak checker runs last at exit: it stops every thread of the process and reads its stack
// and registers. Qt ends some of its threads during the exit itself (the host-name lookup pool,
// the global thread pool) and others just before it (the network access manager's thread), and
// does not wait for the system thread to be gone. A thread caught half-way out makes the checker
// crash ("Tracer caught signal 11"), which fails a run that has no leak.
//
// This exit handler is registered after the checker's, so it runs before it and after Qt's own
// exit handlers: it waits, within a bound, until no thread started by Qt is left. Qt names each
// of its threads ("QNetworkAccessM", "Thread (pooled)"); threads of other libraries that live as
// long as the process (GStreamer's device monitor) keep the program's name and are not waited for.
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

// Calls `visit` with the name of every thread of this process that is not named after it.
template <typename Visit>
int forEachNamedThread(Visit visit)
{
    Name program;
    if (!readName("/proc/self/comm", program))
        return 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        Name name;
        if (readName(path, name) && std::strcmp(name, program) != 0) {
            ++count;
            visit(name);
        }
    }
    closedir(tasks);
    return count;
}

void settleThreads()
{
    constexpr long kStepNs = 5'000'000; // 5 ms
    constexpr int kSteps = 2000;        // 10 s in all
    for (int step = 0; step < kSteps; ++step) {
        if (forEachNamedThread([](const char*) {}) == 0)
            return;
        const timespec pause{0, kStepNs};
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "settle-threads: still running at exit:");
    forEachNamedThread([](const char* name) { std::fprintf(stderr, " [%s]", name); });
    std::fputc('\n', stderr);
}

[[maybe_unused]] const bool registered = std::atexit(settleThreads) == 0;

} // namespace
