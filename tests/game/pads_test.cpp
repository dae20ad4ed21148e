// Pads in the rules: the options cycle, steering, unplugging, two pads for
// two players, menus by pad, rumble, and the hash.
#include <gtest/gtest.h>

#include <vector>

#include "game/menu.h"
#include "game/pads.h"
#include "game/rules.h"
#include "game_fixture.h"
#include "support/drawn_text.h"

namespace {

// Drives whole steps through beginStep and finishStep on its own clock and pad slots; TearDown
// also clears the sounds, music and rumble the steps left behind.
class PadsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        resetMenuCaptions();
        graphicsDevice = &device;
    }
    void TearDown() override
    {
        graphicsDevice = nullptr;
        resetMenuCaptions();
        frameSounds.cueCount = 0; // the steps' sounds are no later test's
        frameSounds.musicSection = -1;
        frameRumble = 0;
        GameTest::TearDown();
    }

    // One step on a 16 ms clock, with these pads and keys; returns what it noted.
    FrameDrawing step(const std::vector<KeyEvent>& keys = {})
    {
        FrameInput input{};
        // The clock moves on before it is used, so the first step reports 1016.
        now += 16;
        input.now = now;
        input.cursor = {320, 240};
        for (const KeyEvent& k : keys)
            input.keys[input.keyCount++] = k;
        for (int s = 0; s < maxPads; ++s)
            input.pads[s] = pads[s];
        FrameDrawing drawing{};
        // Every step here is expected to be accepted; a refused one fails the test.
        EXPECT_TRUE(beginStep(input));
        finishStep(drawing);
        return drawing;
    }

    // A present pad with no buttons and the stick centred.
    void plug(int slot) { pads[slot] = PadInput{1, 0, 0, 0}; }

    // Enter on an options line of the player.
    void chooseNextController(int player)
    {
        g.menuCursor = uint32_t(player + 1);
        step({{1, KeyReturn}});
    }

    // Only the lines of this drawing are recorded, not those of earlier steps.
    std::vector<DrawnText> drawnTexts(const FrameDrawing& d)
    {
        device.calls.clear();
        drawMenuLines(d);
        return reader.texts(device.calls);
    }

    uint32_t now = 1000;
    PadInput pads[maxPads]{};
    RecordingDevice device;
    TextReader reader;
};

// Adds all five axes, so a move along any of them changes the sum.
float sum(const PaddleControl& c)
{
    return c.xForZWalls + c.zForXWalls + c.yForXZWalls + c.xForYWalls + c.zForYWalls;
}

TEST_F(PadsTest, APadIsInTheOptionsCycleOnlyWhileOneIsThere)
{
    g.menuLevel = MenuOptions;
    step();
    // Player 2 starts on the mouse: without a pad the next is the computer.
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerComputer);
    chooseNextController(1);
    chooseNextController(1);
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerMouse);

    // The step after plugging lets the game see the pad before the options cycle is asked.
    plug(2);
    step();
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerPad0 + 2);
    const FrameDrawing shown = step();
    // The pad in slot 2 is named 3.
    EXPECT_NE(TextReader::find(drawnTexts(shown), "PLAYER 2 %3"), nullptr);
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerComputer);
    EXPECT_NE(TextReader::find(drawnTexts(step()), "PLAYER 2 *"), nullptr);

    // With the pad gone the cycle from the computer is again arrows, W/A/S/D, mouse.
    pads[2] = PadInput{};
    step();
    for (int i = 0; i < 3; ++i)
        chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerMouse);
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[1], ControllerComputer);
}

TEST_F(PadsTest, PlayersChoosingPadsGetThemInTheOrderTheyCame)
{
    g.menuLevel = MenuOptions;
    // Slot 3 arrives a step before slot 0, so the first player to choose a pad gets slot 3 even
    // though slot 0 is lower.
    plug(3);
    step();
    plug(0);
    step();
    g.playerControl[0] = ControllerMouse;
    g.playerControl[2] = ControllerMouse;
    chooseNextController(2);
    chooseNextController(0);
    EXPECT_EQ(g.playerControl[2], ControllerPad0 + 3); // came first
    EXPECT_EQ(g.playerControl[0], ControllerPad0 + 0);
    g.playerControl[1] = ControllerMouse;
    // Both pads are taken, so player 2 skips past the pads to the computer.
    chooseNextController(1); // none left
    EXPECT_EQ(g.playerControl[1], ControllerComputer);
}

TEST_F(PadsTest, FullDeflectionAndTheDpadMoveAsFastAsAHeldKey)
{
    plug(0);
    // The stick's full range is -32768 to 32767; either end must match a held arrow key in size
    // and sign.
    pads[0].stickX = -32768; // full left
    pads[0].stickY = 0;
    step({{1, KeyLeft}});
    EXPECT_EQ(g.controlInput[ControllerPad0].horizontal, g.controlInput[ControllerArrows].horizontal);
    EXPECT_GT(g.controlInput[ControllerPad0].horizontal, 0.0f);
    EXPECT_EQ(g.controlInput[ControllerPad0].vertical, 0.0f);

    pads[0].stickX = 32767;
    step({{0, KeyLeft}, {1, KeyRight}});
    EXPECT_EQ(g.controlInput[ControllerPad0].horizontal, g.controlInput[ControllerArrows].horizontal);

    pads[0] = PadInput{1, PadUp, 0, 0};
    step({{0, KeyRight}, {1, KeyUp}});
    EXPECT_EQ(g.controlInput[ControllerPad0].vertical, g.controlInput[ControllerArrows].vertical);
    EXPECT_EQ(g.controlInput[ControllerPad0].horizontal, 0.0f);

    // Within the dead zone the stick rests; half way it moves slower than a key.
    pads[0] = PadInput{1, 0, 6000, -6000};
    step();
    EXPECT_EQ(g.controlInput[ControllerPad0].horizontal, 0.0f);
    EXPECT_EQ(g.controlInput[ControllerPad0].vertical, 0.0f);
    // Half of full upward deflection moves slower than a held key but in the same direction.
    pads[0] = PadInput{1, 0, 0, -16384};
    step({{1, KeyUp}});
    EXPECT_GT(g.controlInput[ControllerPad0].vertical, 0.0f);
    EXPECT_LT(g.controlInput[ControllerPad0].vertical, g.controlInput[ControllerArrows].vertical);
}

TEST_F(PadsTest, StickSteersOnlyThatPlayersPaddles)
{
    plug(0);
    g.playerCount = 3;
    g.playerControl[1] = ControllerPad0;
    g.menuLevel = MenuMain;
    g.menuCursor = 0;
    step({{1, KeyReturn}}); // start
    ASSERT_EQ(g.menuLevel, MenuPlay);
    // With three players, walls 2 and 3 belong to player 2.
    EXPECT_EQ(g.paddleAssign[2].controller, ControllerPad0);
    EXPECT_EQ(g.paddleAssign[3].controller, ControllerPad0);
    EXPECT_EQ(g.paddleAssign[0].controller, ControllerArrows);
    const PaddleControl arrows = g.paddleControl[ControllerArrows];
    pads[0].stickY = -32768; // up
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_FLOAT_EQ(g.paddleControl[ControllerPad0].yForXZWalls, 0.3125f); // 160 ms at a held key's 1/512 per ms
    // The arrows' paddles, held by player 1, must not move with the pad.
    EXPECT_EQ(sum(g.paddleControl[ControllerArrows]), sum(arrows));
}

TEST_F(PadsTest, AnUnpluggedPadHoldsItsPaddlesAndACaptionSaysSo)
{
    plug(1);
    g.playerControl[0] = ControllerPad0 + 1;
    g.menuLevel = MenuMain;
    step({{1, KeyReturn}});
    ASSERT_EQ(g.menuLevel, MenuPlay);
    // Two steps of a full stick must change the position between them.
    g.cameraDistance = 1.0f; // the score line shows
    pads[1].stickX = 32767;
    step();
    const float moving = sum(g.paddleControl[ControllerPad0 + 1]);
    step();
    EXPECT_NE(sum(g.paddleControl[ControllerPad0 + 1]), moving);

    // The present flag is 0, so the held Up and the full stick are both ignored.
    pads[1] = PadInput{0, PadUp, 32767, 0}; // whatever a slot without a pad says, it steers nothing
    FrameDrawing d = step();
    const PaddleControl held = g.paddleControl[ControllerPad0 + 1];
    for (int i = 0; i < 20; ++i)
        d = step();
    EXPECT_EQ(sum(g.paddleControl[ControllerPad0 + 1]), sum(held));
    device.calls.clear();
    drawFrame(d);
    EXPECT_NE(TextReader::find(reader.texts(device.calls), "%2 UNPLUGGED"), nullptr);
    // The pad's name and the score still show while it is unplugged.
    EXPECT_NE(TextReader::find(reader.texts(device.calls), "%20003"), nullptr);

    // Two steps are taken after plugging back in, and the second one's drawing is checked.
    pads[1] = PadInput{1, 0, 32767, 0};
    step();
    d = step();
    EXPECT_NE(sum(g.paddleControl[ControllerPad0 + 1]), sum(held));
    device.calls.clear();
    drawFrame(d);
    EXPECT_EQ(TextReader::find(reader.texts(device.calls), "%2 UNPLUGGED"), nullptr);
}

TEST_F(PadsTest, TwoPadsForTwoPlayersSteerTheirOwnWalls)
{
    plug(0);
    plug(1);
    g.menuLevel = MenuOptions;
    step();
    g.menuCursor = 0;
    // Enter on the count line cycles 3 to 1, then 1 to 2.
    step({{1, KeyReturn}}); // 3 -> 1 player
    step({{1, KeyReturn}}); // 2 players
    ASSERT_EQ(g.playerCount, 2u);
    // From the mouse, the next choice is the first free pad.
    g.playerControl[0] = ControllerMouse;
    chooseNextController(0);
    chooseNextController(1);
    EXPECT_EQ(g.playerControl[0], ControllerPad0 + 0);
    EXPECT_EQ(g.playerControl[1], ControllerPad0 + 1);
    step({{1, KeyEscape}});
    g.menuCursor = 0;
    step({{1, KeyReturn}});
    ASSERT_EQ(g.menuLevel, MenuPlay);
    for (int w = 0; w < wallCount; ++w)
        EXPECT_EQ(g.paddleAssign[w].controller, ControllerPad0 + (w & 1)) << w;

    pads[1].stickY = -32768;
    const Vector3 wall0 = paddleCentre(0);
    const Vector3 wall1 = paddleCentre(1);
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_EQ(paddleCentre(0).y, wall0.y); // pad 0 at rest
    // Only pad 1's stick is pushed, so only wall 1's paddle rises.
    EXPECT_GT(paddleCentre(1).y, wall1.y); // pad 1 pushed up
}

// Three pads, three players, not a key pressed: each pad's stick moves the
// walls of its own player only.
TEST_F(PadsTest, ThreePlayersOnThreePadsFromTheTitleToTheGoodbye)
{
    plug(2);
    // Slot 2 is seen a step before slots 0 and 1, so it arrives first.
    step();
    plug(0);
    plug(1);
    step({{1, KeyPadAccept}});                                   // title -> play
    step({{1, KeyPadAccept}});                                   // -> main menu
    step({{1, KeyPadDown}, {1, KeyPadDown}, {1, KeyPadAccept}}); // OPTIONS
    ASSERT_EQ(g.menuLevel, MenuOptions);
    // Player 1 starts on arrows, so three choices reach a pad and take slot 2, the first arrival;
    // player 2 from the mouse needs one, player 3 from W/A/S/D two.
    step({{1, KeyPadUp}}); // PLAYER 1: arrows, W/A/S/D, mouse, pad
    step({{1, KeyPadAccept}});
    step({{1, KeyPadAccept}});
    step({{1, KeyPadAccept}});
    step({{1, KeyPadDown}}); // PLAYER 2: mouse, pad
    step({{1, KeyPadAccept}});
    step({{1, KeyPadDown}}); // PLAYER 3: W/A/S/D, mouse, pad
    step({{1, KeyPadAccept}});
    step({{1, KeyPadAccept}});
    EXPECT_EQ(g.playerControl[0], ControllerPad0 + 2); // came first
    EXPECT_EQ(g.playerControl[1], ControllerPad0 + 0);
    EXPECT_EQ(g.playerControl[2], ControllerPad0 + 1);
    step({{1, KeyPadCancel}});
    step({{1, KeyPadUp}, {1, KeyPadUp}, {1, KeyPadUp}, {1, KeyPadAccept}}); // from PLAYER 3's place to START
    ASSERT_EQ(g.menuLevel, MenuPlay);

    for (int pad = 0; pad < 3; ++pad) {
        const PaddleControl before[3] = {g.paddleControl[ControllerPad0], g.paddleControl[ControllerPad0 + 1],
                                         g.paddleControl[ControllerPad0 + 2]};
        // Each pad is pushed up for one step and released, so every other pad's control must stay
        // the same.
        pads[pad].stickY = -32768;
        step();
        pads[pad].stickY = 0;
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(g.paddleControl[ControllerPad0 + other].yForXZWalls == before[other].yForXZWalls, other != pad)
                << "pad " << pad << ", pad " << other;
    }
    // During play, accept returns to the main menu.
    step({{1, KeyPadAccept}}); // -> main menu
    step({{1, KeyPadUp}});     // BYE
    step({{1, KeyPadAccept}});
    EXPECT_EQ(g.menuLevel, MenuGoodbye);
}

TEST_F(PadsTest, PadMenuKeysWalkTheMenusButNeverSteer)
{
    step({{1, KeyPadAccept}});
    EXPECT_EQ(g.menuLevel, MenuPlay);
    step({{1, KeyPadAccept}});
    EXPECT_EQ(g.menuLevel, MenuMain);
    step({{1, KeyPadDown}});
    EXPECT_EQ(g.menuCursor, 1u);
    step({{1, KeyPadUp}});
    EXPECT_EQ(g.menuCursor, 0u);
    // Pad menu keys move the cursor without setting the arrow keys' level.
    EXPECT_EQ(g.keyLevels.arrowVertical, 0);
    step({{1, KeyPadAccept}});
    EXPECT_EQ(g.menuLevel, MenuPlay);
    step({{1, KeyPadAccept}});
    step({{1, KeyPadCancel}});
    // Accept and then Cancel during play leave the game in play.
    EXPECT_EQ(g.menuLevel, MenuPlay);
}

TEST_F(PadsTest, AMissRumblesThePadOfThatPaddle)
{
    plug(2);
    g.paddleAssign[0].controller = ControllerPad0 + 2;
    g.playerScore[0] = 3;
    frameRumble = 0;
    // A miss by the wall owned by slot 2 sets bit 2 of the rumble mask.
    paddleEvent(false, 0);
    EXPECT_EQ(frameRumble, 1u << 2);
    frameRumble = 0;
    // A hit, or a miss by a wall on no pad, sets no bit.
    paddleEvent(true, 0);
    paddleEvent(false, 1); // the computer's
    EXPECT_EQ(frameRumble, 0u);
}

TEST_F(PadsTest, TheHashSeesThePads)
{
    const uint64_t start = hashState(g);
    // Each pad field is changed alone, from a copy of the start state, so each must reach the hash
    // by itself.
    GameState other = g;
    other.padConnected[3] = 1;
    EXPECT_NE(hashState(other), start);
    other = g;
    other.padArrival[1] = 2;
    EXPECT_NE(hashState(other), start);
    other = g;
    other.padArrivals = 1;
    EXPECT_NE(hashState(other), start);
    other = g;
    other.controlInput[ControllerPad0 + 3].vertical = 1.0f;
    EXPECT_NE(hashState(other), start);
}

} // namespace
