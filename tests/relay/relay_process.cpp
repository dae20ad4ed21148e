#include "relay_process.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A passed deadline gives 0, so a poll with it returns at once.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the child to end, up to the deadline, without sleeping a fixed time: on its process handle.
bool awaitExit(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline)
{
    // The pidfd becomes readable when the child ends. If the call fails, handle is -1 and the loop
    // falls back to looking every 10 ms.
    int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        // The reap is tried first, so a child that has already ended is noticed without waiting.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (handle >= 0)
                close(handle);
            return true;
        }
        int left = remainingMs(deadline);
        if (left == 0)
            break;
        if (handle >= 0) {
            pollfd wait{handle, POLLIN, 0};
            // poll's result is not needed: the loop goes back to waitpid in every case.
            poll(&wait, 1, left);
        } else {
            pollfd none{-1, 0, 0};
            // A poll on zero descriptors is only a 10 ms wait.
            poll(&none, 0, 10); // no process handle on this kernel: look again shortly
        }
    }
    if (handle >= 0)
        close(handle);
    return false;
}

} // namespace

bool startRelay(RelayProcess& relay, const std::vector<std::string>& arguments, int limitMs)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    // -1 marks "no stderr pipe", which is tested after the fork.
    int errorEnds[2] = {-1, -1};
    if (relay.errorsTo == RelayErrors::Capture && pipe(errorEnds) != 0)
        return false;
    // Port 0 lets the kernel pick a free port, which the child then reports.
    std::vector<std::string> all = {BOUNZER_RELAY_PROGRAM, "--bind", "127.0.0.1", "--port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The parent's pid is read before the fork so the child can tell whether the parent died
    // before prctl took effect.
    pid_t parent = getpid();
    relay.pid = fork();
    if (relay.pid == 0) {
        // The child gets SIGTERM if the test process dies. The getppid check covers a parent that
        // died between fork and this call.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // With neither Capture nor Discard, the child keeps the test's own stderr.
        if (relay.errorsTo == RelayErrors::Capture) {
            dup2(errorEnds[1], STDERR_FILENO);
            close(errorEnds[0]);
            close(errorEnds[1]);
        } else if (relay.errorsTo == RelayErrors::Discard) {
            int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDERR_FILENO);
            close(nowhere);
        }
        std::vector<char*> argv;
        // argv points into the child's copy of the strings in all, which lives until execv
        // replaces the process.
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed.
        _exit(127);
    }
    close(pipeEnds[1]);
    relay.output = pipeEnds[0];
    relay.finalErrors.clear();
    if (errorEnds[1] >= 0) {
        close(errorEnds[1]);
        relay.errors = errorEnds[0];
    }
    if (relay.pid < 0)
        return false;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::string line;
    // Reads go on until a newline arrives, the deadline passes, or the pipe ends. Only the text's
    // prefix is checked below.
    while (line.find('\n') == std::string::npos) {
        pollfd readable{relay.output, POLLIN, 0};
        if (poll(&readable, 1, remainingMs(deadline)) <= 0)
            break;
        char buffer[256];
        ssize_t got = read(relay.output, buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<size_t>(got));
    }
    const std::string prefix = "bounzer-relay: listening on port ";
    if (line.rfind(prefix, 0) == 0)
        relay.port = std::atoi(line.c_str() + prefix.size());
    if (relay.port <= 0) {
        stopRelay(relay);
        return false;
    }
    return true;
}

int stopRelay(RelayProcess& relay, int limitMs)
{
    if (relay.pid <= 0)
        return -1;
    kill(relay.pid, SIGTERM);
    return awaitRelayEnd(relay, limitMs);
}

bool awaitRelayError(RelayProcess& relay, const std::string& text, int limitMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // A missing stderr pipe, a timeout or the end of the pipe stops the reading. The answer then
    // rests on what finalErrors already holds.
    while (relay.errors >= 0 && relay.finalErrors.find(text) == std::string::npos) {
        pollfd readable{relay.errors, POLLIN, 0};
        if (poll(&readable, 1, remainingMs(deadline)) <= 0)
            break;
        char buffer[4096];
        ssize_t got = read(relay.errors, buffer, sizeof buffer);
        if (got <= 0)
            break;
        relay.finalErrors.append(buffer, static_cast<size_t>(got));
    }
    return relay.finalErrors.find(text) != std::string::npos;
}

int awaitRelayEnd(RelayProcess& relay, int limitMs)
{
    if (relay.pid <= 0)
        return -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool ended = awaitExit(relay.pid, status, deadline);
    if (!ended) {
        // A child still running at the deadline is killed and reaped with a blocking wait. The
        // result is then -1.
        kill(relay.pid, SIGKILL);
        waitpid(relay.pid, &status, 0);
    }
    relay.pid = -1;
    // With the child gone, these reads run to the end of each pipe before the descriptors are
    // closed.
    relay.finalOutput.clear();
    if (relay.output >= 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(relay.output, buffer, sizeof buffer)) > 0)
            relay.finalOutput.append(buffer, static_cast<size_t>(got));
        close(relay.output);
    }
    relay.output = -1;
    if (relay.errors >= 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(relay.errors, buffer, sizeof buffer)) > 0)
            relay.finalErrors.append(buffer, static_cast<size_t>(got));
        close(relay.errors);
    }
    relay.errors = -1;
    // An exit status is returned only for a child that ended by itself with a normal exit;
    // anything else gives -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string relayUrl(const RelayProcess& relay, const std::string& path)
{
    // path is appended as given, so it must begin with "/".
    return "ws://127.0.0.1:" + std::to_string(relay.port) + path;
}
