#pragma once
// A site's frames in time. Before its shared game begins a site shows a still
// picture; then frame f of the game is due fixedStepTime(f) ms after it
// began, and each time the driver comes round it steps every frame due and
// draws only the newest. A site that draws slowly (an old laptop, a phone, a
// loaded desktop) so shows fewer pictures of a game that keeps the clock,
// instead of slowing the room: the others would wait on its input.
#include <cstdint>

#include "netplay/room.h"

// What stands behind the notice before the shared game begins: the title, as
// the game's first frame shows it. The shared game starts from a fresh state,
// so stepping this one changes nothing that matters; its sounds are dropped.
FrameDrawing roomStillPicture();

struct RoomClock {
    bool running = false; // from the first frame the room played
    uint32_t startMs = 0; // when frame baseFrame was due
    uint32_t baseFrame = 0;
    uint32_t easedFrames = 0;
    CursorPoint motion{0, 0}; // the mouse's, not yet in any frame's input
};

// Frames stepped at most between two pictures: half a second of game, so a
// site drawing two pictures a second still keeps the clock, while one that
// fell far behind catches up over a few pictures instead of stalling in one.
constexpr uint32_t roomBurstFrames = 30;
// Further behind its clock than this (the others kept it waiting, the machine
// or the tab slept), a site forgets the lag rather than race through it.
constexpr uint32_t roomLagForgotten = 60;

// Steps the frames of the room due at reading.now on its clock (started at
// the first call once the room plays) and plays each one's sounds; drawing
// becomes the newest frame shown. reading is this site's input as read once
// for them all: its keys go to the room at once (queueRoomKeys: Escape leaves
// even while the others keep this site waiting), the mouse's motion to the
// first frame that takes input (kept until one does), the pads as they stand
// to every frame. Stops early when the others' input is late. Returns the
// frames stepped.
uint32_t stepDueRoomFrames(RoomSite& room, RoomClock& clock, const FrameInput& reading, bool active,
                           FrameDrawing& drawing);
