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
struct sigaction savedActions[3];
const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int) { signalled = 1; }

} // namespace

void openKeyboard() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(stopSignals[i], &action, &savedActions[i]);
  inputEnded = false;
  // Only a terminal in the foreground: changing one from the background would stop the process.
  if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    termios keys = savedTerminal;
    keys.c_lflag &= tcflag_t(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    terminalChanged = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  }
}

void closeKeyboard() {
  if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalChanged = false;
  for (int i = 0; i < 3; ++i) sigaction(stopSignals[i], &savedActions[i], nullptr);
}

int waitForKey(int timeoutMs) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (inputEnded) {
    poll(nullptr, 0, timeoutMs);
    return 0;
  }
  if (poll(&input, 1, timeoutMs) <= 0) return 0; // a timeout, or a signal to look at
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

bool stopSignalled() { return signalled != 0; }
