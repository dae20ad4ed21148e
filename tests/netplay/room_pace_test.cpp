// A site's frames in time: whatever its pictures cost, a site steps every
// frame due on the fixed clock, each heard once, and forgets a lag too long
// to race through.
#include <gtest/gtest.h>

#include "lone_room.h"
#include "netplay/room_pace.h"

namespace {

class RoomPaceTest : public LoneRoomTest {
protected:
    // One picture's turn at nowMs; the frames stepped.
    uint32_t turn(uint32_t nowMs)
    {
        FrameInput reading{};
        reading.now = nowMs;
        reading.cursor = {320, 240};
        return stepDueRoomFrames(room, clock, reading, true, drawing);
    }

    RoomClock clock;
    FrameDrawing drawing;
};

// Frames due by ms since the game began: frame f is due at fixedStepTime(f).
uint32_t dueBy(uint32_t ms)
{
    uint32_t frames = 0;
    while (fixedStepTime(frames) <= ms)
        ++frames;
    return frames;
}

TEST_F(RoomPaceTest, EveryFrameDueIsSteppedHoweverFewThePictures)
{
    ASSERT_EQ(room.phase, RoomPlaying);
    struct Case {
        const char* name;
        uint32_t pictureMs;
    } cases[] = {{"60 pictures a second", 17}, {"15", 67}, {"5", 200}, {"2", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t begun = 100000 + room.session.shown * 17;
        clock = {};
        const uint32_t base = room.session.shown;
        for (uint32_t ms = 0; ms <= 3000; ms += c.pictureMs) {
            turn(begun + ms);
            EXPECT_EQ(room.session.shown - base, dueBy(ms)) << "at " << ms << " ms";
        }
    }
}

TEST_F(RoomPaceTest, AFrameSteppedUndrawnIsHeard)
{
    // The first frame starts the title's music; here the picture after it is
    // the 28th.
    clock = {true, 1000, 0, 0, {0, 0}};
    clearFrameEvents();
    EXPECT_EQ(turn(1000 + 450), dueBy(450));
    EXPECT_GE(frameEvents.musicStarted, 0) << "a frame stepped but not drawn was not heard";
}

TEST_F(RoomPaceTest, ALongLagIsForgottenNotRacedThrough)
{
    turn(1000);
    EXPECT_EQ(turn(1000 + 5000), roomBurstFrames);
    // Then on from there, a frame at a time, not the lag raced through.
    const uint32_t shown = room.session.shown;
    for (uint32_t ms = 17; ms <= 1000; ms += 17)
        EXPECT_LE(turn(1000 + 5000 + ms), 2u);
    EXPECT_GE(room.session.shown - shown, dueBy(1000) - 2);
}

} // namespace
