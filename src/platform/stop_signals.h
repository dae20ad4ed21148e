// The end the system asks for: SIGTERM, SIGINT and SIGHUP become a request to
// stop that the program honours in every phase, a message box included, and
// then ends as it does when its window is closed.
//
// The handler only notes the signal and writes a byte to a pipe, which is all
// a signal handler may safely do; a watcher thread reads the pipe and does the
// rest: it runs the wake hook the platform set (so that a loop waiting for
// window events sees the request), and while a message box is up it ends the
// box's process (SDL shows a box in a child process and waits for it, deaf to
// anything else). The first stop signal gives SIGINT its default action back,
// so a second Ctrl+C ends the program at once, without the clean shutdown.
//
// Limits: POSIX only; the box is assumed to be the only child process.
// Threads: catch and release on the main thread, catch before any other
// thread exists (threads made later inherit nothing of it, but signals may
// arrive on any of them), release once the platform has cleared its wake hook.
#pragma once

// Main thread, first: the three signals now ask the program to stop. False,
// and nothing changed, when the pipe or the watcher cannot be made.
bool catchStopSignals();
// Main thread, last: the watcher ends and the signals get their default actions back.
void releaseStopSignals();

// Any thread: whether catchStopSignals is in effect.
bool stopSignalsCaught();
// Any thread: 0 while no stop signal has come, else the first one's number.
int stopSignal();
// The exit status of a run a stop signal ended: 128 plus its number, as a
// shell reports a program that signal killed (130 for SIGINT, 143 for SIGTERM).
// The program exits with it rather than dying of the signal so that its exit
// handlers run, the leak check among them.
int stopSignalExitStatus(int signal);

// Any thread: wake runs on the watcher thread after each stop signal, and at
// once when one has already come; null for none. Returns only when no call of
// the previous hook is under way, so its owner may then go.
void setStopWake(void (*wake)());

// Main thread, around a message box that blocks while a child process shows
// it: a stop signal that comes between the two ends the box's process.
void messageBoxOpening();
void messageBoxClosed();
