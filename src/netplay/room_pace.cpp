#include "netplay/room_pace.h"

namespace {

bool frameDue(const RoomClock& clock, uint32_t frame, uint32_t nowMs)
{
    // Signed: easing back may put the start a little after now.
    return int64_t(int32_t(nowMs - clock.startMs)) >= int64_t(fixedStepTime(frame - clock.baseFrame));
}

// Whether the session takes this site's input for another frame: after the
// others kept it waiting it already holds the input for the frame it waits at.
bool takesInput(const NetSession& s)
{
    return s.sites[s.localSite].received <= s.shown + s.inputDelay;
}

} // namespace

FrameDrawing roomStillPicture()
{
    FrameInput first{};
    first.now = fixedStepTime(1);
    first.cursor = {320, 240};
    FrameDrawing drawing;
    if (beginStep(first))
        finishStep(drawing);
    frameSounds.cueCount = 0;
    frameSounds.musicSection = -1;
    return drawing;
}

uint32_t stepDueRoomFrames(RoomSite& room, RoomClock& clock, const FrameInput& reading, bool active,
                           FrameDrawing& drawing)
{
    if (room.phase != RoomPlaying)
        return 0;
    const uint32_t nowMs = reading.now;
    const NetSession& s = room.session;
    if (!clock.running)
        clock = {true, nowMs, s.shown, 0, {0, 0}};
    queueRoomKeys(room, reading);
    clock.motion.x += reading.cursor.x - 320;
    clock.motion.y += reading.cursor.y - 240;
    uint32_t stepped = 0;
    while (stepped < roomBurstFrames && room.phase == RoomPlaying && frameDue(clock, s.shown, nowMs)) {
        FrameInput input = reading;
        input.keyCount = 0; // queued above
        input.cursor = {320, 240};
        if (takesInput(s)) {
            input.cursor = {320 + clock.motion.x, 240 + clock.motion.y};
            clock.motion = {0, 0};
        }
        addRoomInput(room, input, active);
        if (!advanceRoom(room, drawing))
            break; // the others' input is late
        playFrameSounds(); // a frame not drawn is heard all the same
        ++stepped;
        // Ahead of the others in time: one frame in four waits a frame.
        if (roomRunsAhead(room) && ++clock.easedFrames % 4 == 0)
            clock.startMs += 17;
    }
    if (room.phase == RoomPlaying && frameDue(clock, s.shown + roomLagForgotten, nowMs)) {
        clock.startMs = nowMs;
        clock.baseFrame = s.shown;
    }
    return stepped;
}
