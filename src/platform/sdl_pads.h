// Pads on SDL's game-controller API: every controller SDL knows (its own
// mapping database gives each the same layout) takes the lowest free slot
// when it arrives and keeps it until it leaves; each change of one is read
// whole and handed to notePadReading (shell/shell.h).
//
// Threads: the main thread, from the event loop (SdlPlatform::waitMessage).
#pragma once

#include <cstdint>

#include "shell/shell.h"

union SDL_Event;
struct _SDL_GameController;

struct SdlPads {
    _SDL_GameController* controllers[maxPads] = {};
    int32_t instances[maxPads] = {-1, -1, -1, -1}; // SDL_JoystickID of each slot's pad, -1 for none
};

// Handles an event about a controller: opens an arrival into the lowest free
// slot, closes a departure, reports the slot as it now stands. False for any
// other event (and for a pad beyond maxPads, which is left alone).
bool handlePadEvent(SdlPads& pads, const SDL_Event& event);
// Shakes the pads of the slots whose bits are set, for a moment, where they can.
void rumbleSdlPads(SdlPads& pads, uint8_t slots);
// Closes every pad and reports the slots empty.
void closeSdlPads(SdlPads& pads);
// A controller's buttons and left stick as the shell takes them.
PadReading readSdlPad(_SDL_GameController* controller);
