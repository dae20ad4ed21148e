// A site's pads steer its player in a shared game as its keys do, whichever
// human controller the shared menu gave that player; an unplugged pad, or a
// player the computer plays, moves nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "lone_room.h"

namespace {

class RoomPadsTest : public LoneRoomTest {
protected:
    // Where this site sends its player's paddles after frames of input.
    PaddleControl steer(const FrameInput& input, int frames)
    {
        for (int f = 0; f < frames; ++f) {
            addRoomInput(room, input, true);
            FrameDrawing drawing;
            EXPECT_TRUE(advanceRoom(room, drawing));
        }
        const NetSite& me = room.session.sites[room.session.localSite];
        return me.inputs[(me.received - 1) % inputRing].players[0];
    }
};

bool samePlace(const PaddleControl& a, const PaddleControl& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

FrameInput padInput(uint8_t connected, uint8_t dpad, int16_t stickX, int16_t stickY)
{
    FrameInput input{};
    input.cursor = {320, 240};
    input.pads[2] = {connected, dpad, stickX, stickY};
    return input;
}

TEST_F(RoomPadsTest, APadSteersAsTheKeysDo)
{
    ASSERT_EQ(room.phase, RoomPlaying);
    ASSERT_EQ(gameState.playerControl[0], ControllerArrows);
    FrameInput leftKey{};
    leftKey.cursor = {320, 240};
    leftKey.keyCount = 1;
    leftKey.keys[0] = {1, KeyLeft};
    const PaddleControl byKey = steer(leftKey, 20);

    const PaddleControl still = PaddleControl{};
    struct Case {
        const char* name;
        FrameInput input;
        uint8_t controller; // the shared menu's choice for the player
        bool movesAsTheKey;
        bool moves;
    } cases[] = {
        {"d-pad left", padInput(1, PadLeft, 0, 0), ControllerArrows, true, true},
        {"stick fully left", padInput(1, 0, -32768, 0), ControllerArrows, true, true},
        {"stick a little up", padInput(1, 0, 0, -20000), ControllerArrows, false, true},
        {"stick within its dead zone", padInput(1, 0, 3000, -3000), ControllerArrows, false, false},
        {"unplugged, pushed", padInput(0, PadLeft, -32768, -32768), ControllerArrows, false, false},
        {"d-pad left, the player on the mouse", padInput(1, PadLeft, 0, 0), ControllerMouse, true, true},
        {"d-pad left, the computer playing", padInput(1, PadLeft, 0, 0), ControllerComputer, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        gameState.playerControl[0] = c.controller;
        const PaddleControl byPad = steer(c.input, 20);
        EXPECT_EQ(samePlace(byPad, byKey), c.movesAsTheKey);
        EXPECT_EQ(!samePlace(byPad, still), c.moves);
    }
}

} // namespace
