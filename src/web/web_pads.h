// Pads through the browser's Gamepad API: pads with the standard mapping, in
// the slot of the browser's own index (the lowest free one when a pad comes,
// kept until it goes), sampled once before each frame while the browser has
// told of a pad (its gamepadconnected event) and not of its going; with none
// told of, a frame touches nothing of the Gamepad API.
//
// Threads: the browser's main thread.
#pragma once

#include <cstdint>

#include "shell/shell.h"

// Starts listening for the browser's pad events at its first call. While a
// pad is there (or a slot last read with one has yet to be read empty), reads
// every slot and hands it to notePadReading; a slot the browser reports
// empty, or with a pad of another mapping, reads as no pad. The browser may
// list slots with nothing in them (eight where none was ever plugged in), so
// each slot's own state decides, never their count.
void sampleWebPads();
// Shakes the pads of the slots whose bits are set, where the browser can.
void rumbleWebPads(uint8_t slots);

// A standard-mapping pad's buttons and axes as the shell takes them.
PadReading webPadReading(const bool* buttons, int buttonCount, const double* axes, int axisCount);
