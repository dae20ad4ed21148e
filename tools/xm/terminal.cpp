#include "terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t signalled = 0;
bool terminalChanged = false;
bool inputEnded = false;
termios savedTerminal{};
termios keysTerminal{};
struct sigaction savedActions[3];
struct sigaction savedSuspend;
const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int)
{
    signalled = 1;
}

// Ctrl+Z: the shell gets its terminal as it was while the player is suspended, and cbreak mode comes back
// when it goes on (tcsetattr and kill may be called from a handler).
void onSuspend(int)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    kill(getpid(), SIGSTOP);
    tcsetattr(STDIN_FILENO, TCSANOW, &keysTerminal);
}

} // namespace

void openKeyboard()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(stopSignals[i], &action, &savedActions[i]);
    inputEnded = false;
    // Only a terminal in the foreground: changing one from the background would stop the process.
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        keysTerminal = savedTerminal;
        keysTerminal.c_lflag &= tcflag_t(~(ICANON | ECHO));
        keysTerminal.c_cc[VMIN] = 1;
        keysTerminal.c_cc[VTIME] = 0;
        terminalChanged = tcsetattr(STDIN_FILENO, TCSANOW, &keysTerminal) == 0;
    }
    if (terminalChanged) {
        struct sigaction suspend {};
        suspend.sa_handler = onSuspend;
        sigemptyset(&suspend.sa_mask);
        sigaction(SIGTSTP, &suspend, &savedSuspend);
    }
}

void closeKeyboard()
{
    if (terminalChanged) {
        sigaction(SIGTSTP, &savedSuspend, nullptr);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    }
    terminalChanged = false;
    for (int i = 0; i < 3; ++i)
        sigaction(stopSignals[i], &savedActions[i], nullptr);
}

int waitForKey(int timeoutMs)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (inputEnded) {
        poll(nullptr, 0, timeoutMs);
        return 0;
    }
    if (poll(&input, 1, timeoutMs) <= 0)
        return 0; // a timeout, or a signal to look at
    if (input.revents & POLLNVAL) {
        inputEnded = true;
        return 0;
    }
    unsigned char key = 0;
    const ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got <= 0) {
        inputEnded = got == 0 || !(input.revents & POLLIN);
        return 0;
    }
    return key;
}

bool stopSignalled()
{
    return signalled != 0;
}
