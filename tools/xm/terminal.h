#pragma once
// The keyboard and the stop signals for bounzer-xm play, on a POSIX terminal.
//
// When standard input is a terminal it is put into cbreak mode (keys arrive one at a time, unechoed; Ctrl+C
// still interrupts) until closeKeyboard puts the settings back; Ctrl+Z gives the shell its settings while
// the process is suspended. Ctrl+C, a hangup and a termination request raise a flag instead of ending the
// process, so the terminal is always restored. Main thread only.
#include <cstdint>

// Takes over standard input and the stop signals.
void openKeyboard();
// Restores the terminal and the signals' handling. Safe to call twice.
void closeKeyboard();
// Waits up to timeoutMs milliseconds for a key; returns the key, 0 when none came. Standard input that is
// not a terminal is read all the same (a pipe can send keys); at its end no more keys come.
int waitForKey(int timeoutMs);
// True once Ctrl+C, a hangup or a termination request came.
bool stopSignalled();
