#include "platform/stop_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char byteSignal = 's';
constexpr char byteRelease = 'r';

// Lock-free atomics are what a handler may touch besides write().
std::atomic<int> firstSignal{0};
std::atomic<int> pipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int pipeRead = -1;
std::thread watcher;

std::mutex hookLock; // held while the wake hook runs or changes, and around boxUp's changes
std::condition_variable boxClosed;
void (*wakeHook)() = nullptr;
bool boxUp = false;

void restoreDefault(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onStopSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    restoreDefault(SIGINT);
    const int fd = pipeWrite.load();
    if (fd >= 0) {
        // The pipe never blocks; when it is full the watcher has bytes enough to read.
        [[maybe_unused]] ssize_t written = write(fd, &byteSignal, 1);
    }
    errno = savedErrno;
}

// Every child process of this one, found by the parent in each /proc/N/stat
// (the per-thread children lists need a kernel option), ended at once.
void killChildProcesses()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    const pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        std::FILE* file = std::fopen(path, "r");
        if (!file)
            continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // The name in brackets may hold spaces and brackets: the parent is the
        // second field after the last ')'.
        const char* afterName = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (afterName && std::sscanf(afterName + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            kill(pid_t(pid), SIGKILL);
    }
    closedir(proc);
}

void watch()
{
    for (;;) {
        char byte = 0;
        const ssize_t n = read(pipeRead, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == byteRelease)
            return;
        // A box's process shares the pipe and may write to it for a signal of
        // its own; only this process's signals count.
        if (firstSignal.load() == 0)
            continue;
        std::unique_lock<std::mutex> lock(hookLock);
        if (wakeHook)
            wakeHook();
        // The box may still be on its way to its process: look again until it is down.
        while (boxUp) {
            killChildProcesses();
            boxClosed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
}

} // namespace

bool catchStopSignals()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Only the write end stays non-blocking; the watcher waits on the read end.
    fcntl(fds[0], F_SETFL, 0);
    pipeRead = fds[0];
    pipeWrite = fds[1];
    try {
        watcher = std::thread(watch);
    } catch (const std::system_error&) {
        close(fds[0]);
        close(fds[1]);
        pipeRead = pipeWrite = -1;
        return false;
    }
    for (int signal : stopSignals) {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls carry on, as they would without the handler.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
    return true;
}

void releaseStopSignals()
{
    if (!watcher.joinable())
        return;
    for (int signal : stopSignals)
        restoreDefault(signal);
    [[maybe_unused]] ssize_t written = write(pipeWrite.load(), &byteRelease, 1);
    watcher.join();
    close(pipeRead);
    close(pipeWrite.exchange(-1));
    pipeRead = -1;
}

bool stopSignalsCaught()
{
    return pipeWrite.load() >= 0;
}

int stopSignal()
{
    return firstSignal.load();
}

int stopSignalExitStatus(int signal)
{
    return 128 + signal;
}

void setStopWake(void (*wake)())
{
    std::lock_guard<std::mutex> lock(hookLock);
    wakeHook = wake;
    if (wake && firstSignal.load() != 0)
        wake();
}

void messageBoxOpening()
{
    std::lock_guard<std::mutex> lock(hookLock);
    boxUp = true;
}

void messageBoxClosed()
{
    std::lock_guard<std::mutex> lock(hookLock);
    boxUp = false;
    boxClosed.notify_all();
}
