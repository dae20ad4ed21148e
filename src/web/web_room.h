// The page as one site of a room on bounzer-relay (opened with ?join=): the
// frame callback that drives the room in place of local play. It never
// waits: each callback hands the room what the relay brought, steps the frames
// that are due on the fixed clock, and draws the newest one or the still
// picture with the room's notice over it.
#pragma once

#include <cstdint>

// Connects to the room at address (an address that is none ends the room at
// once, saying so) and takes the still picture shown while waiting.
void startWebRoom(const char* address);

enum WebRoomGoes : uint8_t {
    WebRoomGoesOn,
    WebRoomEndsRun,     // the page is left, or the shared game ended the run
    WebRoomBackToLocal, // the player left the room: the page's own game again
};
// One frame callback of the room. Escape leaves the room from any state, for
// the page's own game; once the room has ended, Enter makes a new room on the
// same relay instead.
WebRoomGoes runWebRoomFrame();

extern "C" {

// For tests: "phase=P code=C site=S host=0|1 shown=N confirmed=N hashframe=F
// hash=H notice=LINE|LINE", hash (hex) being the shared state's before the
// newest confirmed frame F at a multiple of hashIntervalFrames (0 and "-"
// before the first), notice the one last drawn. "phase=none" without a room.
const char* webRoomStatus();
// The shared state's hash (hex) before confirmed frame F, a multiple of
// hashIntervalFrames; "" when this site has not confirmed it.
const char* webRoomHash(int frame);

} // extern "C"
