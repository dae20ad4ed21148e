// Pads between the platform and the frames: the readings the next frame
// takes, and the menu keys a pad's buttons and stick queue.
#include <gtest/gtest.h>

#include <vector>

#include "shell/shell.h"

namespace {

struct PadInputTest : ::testing::Test {
    void SetUp() override
    {
        forgetPads();
        dropQueuedKeys();
    }
    void TearDown() override
    {
        forgetPads();
        dropQueuedKeys();
    }

    // The keys the next frame would take, as (down, key) pairs.
    static std::vector<std::pair<int, int>> keys()
    {
        FrameInput input{};
        takeQueuedKeys(input);
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < input.keyCount; ++i)
            out.emplace_back(input.keys[i].down, input.keys[i].key);
        return out;
    }
    using Keys = std::vector<std::pair<int, int>>;

    static PadReading pad(int16_t x, int16_t y, uint8_t buttons)
    {
        PadReading r;
        r.connected = true;
        r.stickX = x;
        r.stickY = y;
        r.buttons = buttons;
        return r;
    }
};

TEST_F(PadInputTest, TheNextFrameTakesEachSlotAsLastRead)
{
    notePadReading(2, pad(100, -200, ButtonLeft | ButtonA));
    notePadReading(2, pad(-32768, 32767, ButtonLeft | ButtonDown));
    FrameInput input{};
    takePads(input);
    EXPECT_EQ(input.pads[2].connected, 1);
    EXPECT_EQ(input.pads[2].stickX, -32768);
    EXPECT_EQ(input.pads[2].stickY, 32767);
    EXPECT_EQ(input.pads[2].dpad, PadLeft | PadDown); // the menu buttons are keys, not steering
    for (int s : {0, 1, 3})
        EXPECT_EQ(input.pads[s].connected, 0) << s;

    PadReading gone = pad(5, 5, ButtonUp);
    gone.connected = false;
    notePadReading(2, gone);
    takePads(input);
    EXPECT_EQ(input.pads[2].connected, 0);
    EXPECT_EQ(input.pads[2].stickX, 0);
    EXPECT_EQ(input.pads[2].dpad, 0);
    notePadReading(maxPads, pad(1, 1, 0)); // no such slot: ignored
    notePadReading(-1, pad(1, 1, 0));
}

TEST_F(PadInputTest, MenuButtonsBecomeKeysAsTheyArePressed)
{
    notePadReading(0, pad(0, 0, 0));
    EXPECT_EQ(keys(), Keys{});
    notePadReading(0, pad(0, 0, ButtonA));
    notePadReading(0, pad(0, 0, ButtonA)); // still held: no second press
    notePadReading(0, pad(0, 0, 0));
    notePadReading(0, pad(0, 0, ButtonStart));
    notePadReading(1, pad(0, 0, ButtonB));
    notePadReading(1, pad(0, 0, ButtonB)); // still held
    EXPECT_EQ(keys(), (Keys{{1, KeyPadAccept}, {1, KeyPadAccept}, {1, KeyPadCancel}}));
}

TEST_F(PadInputTest, DpadAndStickMoveTheMenuCursorOncePerPush)
{
    notePadReading(0, pad(0, 0, ButtonDown));
    notePadReading(0, pad(0, 0, 0));
    notePadReading(0, pad(0, 0, ButtonUp));
    EXPECT_EQ(keys(), (Keys{{1, KeyPadDown}, {1, KeyPadUp}}));
    notePadReading(0, pad(0, 0, 0));

    notePadReading(1, pad(0, -16000, 0)); // not yet half way
    EXPECT_EQ(keys(), Keys{});
    notePadReading(1, pad(0, -20000, 0));
    notePadReading(1, pad(0, -10000, 0)); // still pushed until within a quarter
    notePadReading(1, pad(0, -20000, 0));
    EXPECT_EQ(keys(), (Keys{{1, KeyPadUp}}));
    notePadReading(1, pad(0, -5000, 0));
    notePadReading(1, pad(0, 30000, 0));
    EXPECT_EQ(keys(), (Keys{{1, KeyPadDown}}));
}

} // namespace
