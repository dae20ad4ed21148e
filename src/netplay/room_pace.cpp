#include "netplay/room_pace.h"

namespace {

bool frameDue(const RoomClock& clock, uint32_t frame, uint32_t nowMs)
{
    // Signed: easing back may put the start a little after now.
    return int64_t(int32_t(nowMs - clock.startMs)) >= int64_t(fixedStepTime(frame - clock.baseFrame));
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

uint32_t stepDueRoomFrames(RoomSite& room, RoomClock& clock, uint32_t nowMs, bool active,
                           const std::function<FrameInput()>& nextInput, FrameDrawing& drawing)
{
    if (room.phase != RoomPlaying)
        return 0;
    const NetSession& s = room.session;
    if (!clock.running)
        clock = {true, nowMs, s.shown, 0};
    uint32_t stepped = 0;
    while (stepped < roomBurstFrames && room.phase == RoomPlaying && frameDue(clock, s.shown, nowMs)) {
        addRoomInput(room, nextInput(), active);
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
