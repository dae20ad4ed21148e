// The menu state machine, and the lines it draws.
#include <gtest/gtest.h>

#include <vector>

#include "game/menu.h"
#include "game_fixture.h"
#include "support/drawn_text.h"

namespace {

// Adds fresh menu captions and a recording device to the fresh game; TearDown undoes them in
// reverse order.
class MenuTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        resetMenuCaptions();
        // The device is a member of the fixture, so TearDown must clear the global pointer before
        // the fixture is destroyed.
        graphicsDevice = &device;
    }
    void TearDown() override
    {
        graphicsDevice = nullptr;
        resetMenuCaptions();
        GameTest::TearDown();
    }

    // Turns the calls recorded so far into the lines of text they drew.
    std::vector<DrawnText> texts() const { return reader.texts(device.calls); }

    // The menu's part of a step, then the drawing of the lines it noted.
    void runMenu()
    {
        // The :: prefix reaches the free function; an unqualified call here would name this member
        // and recurse.
        FrameDrawing drawing{};
        ::runMenu(drawing);
        drawMenuLines(drawing);
    }

    RecordingDevice device;
    TextReader reader;
};

TEST_F(MenuTest, MenuCursorWrapsAndSkipsAbsentPlayers)
{
    struct Case {
        int8_t level;
        uint32_t players;
        uint32_t cursor; // as the keys left it
        uint32_t expected;
    };
    // Each cursor is the value after the key moved it, before the menu corrects it: with one
    // player, the lines of players 2 and 3 are absent, so 2 and 3 both land on the back line, 4.
    // The main menu has four lines, so 2^32 - 1 wraps to 3 there, while the options menu's five
    // lines wrap it to 0.
    const Case cases[] = {
        {MenuOptions, 1, 2, 4},           // absent player 2
        {MenuOptions, 1, 3, 4},           // Up from 4 comes back to 4
        {MenuOptions, 1, 5, 0},           // Down from 4 wraps to 0
        {MenuOptions, 1, 0xFFFFFFFFu, 0}, // Up from 0 stays (2^32 - 1 is a multiple of 5)
        {MenuOptions, 3, 0xFFFFFFFFu, 0}, {MenuOptions, 3, 3, 3},        {MenuOptions, 3, 5, 0},
        {MenuOptions, 2, 3, 4},           {MenuMain, 1, 0xFFFFFFFFu, 3}, // Up from 0 moves to the last line
        {MenuMain, 3, 0xFFFFFFFFu, 3},    {MenuMain, 3, 4, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the start state, so no case's cursor or level leaks into the next.
        resetGameState(g);
        g.menuLevel = c.level;
        g.playerCount = c.players;
        g.menuCursor = c.cursor;
        runMenu();
        EXPECT_EQ(g.menuCursor, c.expected)
            << "level " << int(c.level) << " players " << c.players << " cursor " << c.cursor;
    }
}

TEST_F(MenuTest, EachLineIsDrawnAtTheZoomAsItStandsThenShrinksIt)
{
    g.menuLevel = MenuMain;
    g.menuCursor = 2;
    g.menuZoom = 16.0f;
    runMenu();
    const std::vector<DrawnText> all = texts();
    const char* const lines[] = {"START", "VIEW 1", "OPTIONS", "BYE"};
    // Follows the expected zoom: each line is checked at the zoom before it, then the zoom is
    // scaled by 0.98.
    float zoom = 16.0f;
    for (int i = 0; i < 4; ++i) {
        const DrawnText* line = TextReader::find(all, lines[i]);
        ASSERT_NE(line, nullptr) << lines[i];
        // Only the line under the cursor (OPTIONS) is white; the rest are grey.
        EXPECT_EQ(line->colour, i == 2 ? 0x00FFFFFFu : 0x00808080u) << lines[i];
        // Lines stand 0.4 apart from 0.75 down, so OPTIONS, the third, sits at -0.05.
        EXPECT_FLOAT_EQ(line->glyphs[0].y, 0.75f - 0.4f * float(i)) << lines[i];
        EXPECT_FLOAT_EQ(line->glyphs[1].x - line->glyphs[0].x, zoom + 0.2f) << lines[i];
        zoom *= 0.98f;
    }
    // After four lines the zoom is 16 * 0.98^4, about 14.76.
    EXPECT_FLOAT_EQ(g.menuZoom, zoom);
}

TEST_F(MenuTest, OnePlayerAfterThreeOwnsEveryWall)
{
    g.menuLevel = MenuOptions;
    g.playerCount = 3;
    g.menuCursor = 0;
    g.menuSelect = 1;
    runMenu();
    EXPECT_EQ(g.playerCount, 1u);
    for (int w = 0; w < wallCount; ++w)
        EXPECT_EQ(g.paddleAssign[w].owner, 0) << "wall " << w;
    EXPECT_EQ(optionsMenuCaptions[0][optionsCountDigitAt], glyphDigit0 + 1);
    EXPECT_NE(TextReader::find(texts(), "1 PLAYING"), nullptr);
}

TEST_F(MenuTest, PlayerCountCyclesWithItsOwners)
{
    struct Case {
        uint32_t before;
        uint32_t after;
        uint8_t owners[wallCount];
    };
    // Two players take alternate walls, three take neighbouring pairs, and one owns all six.
    const Case cases[] = {
        {1, 2, {0, 1, 0, 1, 0, 1}},
        {2, 3, {0, 0, 1, 1, 2, 2}},
        {3, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        resetGameState(g);
        g.menuLevel = MenuOptions;
        g.playerCount = c.before;
        g.menuSelect = 1;
        runMenu();
        EXPECT_EQ(g.playerCount, c.after);
        for (int w = 0; w < wallCount; ++w)
            EXPECT_EQ(g.paddleAssign[w].owner, c.owners[w]) << c.before << " wall " << w;
    }
}

TEST_F(MenuTest, StartingAGameHandsTheWallsToThePlayers)
{
    struct Case {
        uint32_t players;
        uint8_t controllers[wallCount];
    };
    // Players steer arrows, mouse, W/A/S/D (the start choices).
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0}},
        {2, {0, 2, 0, 2, 0, 2}},
        {3, {0, 0, 2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        resetGameState(g);
        g.menuLevel = MenuMain;
        g.playerCount = c.players;
        g.menuCursor = 0;
        g.menuSelect = 1;
        // A stale score of 55 shows that starting a game sets every score back to 3.
        g.playerScore[1] = 55;
        runMenu();
        EXPECT_EQ(g.menuLevel, MenuPlay);
        // The four main-menu lines are drawn in the same step that starts the game, so the zoom is
        // shrunk four times.
        EXPECT_FLOAT_EQ(g.menuZoom, 16.0f * 0.98f * 0.98f * 0.98f * 0.98f);
        EXPECT_EQ(g.playerScore[1], 3);
        EXPECT_GT(g.ballVelocity.x, 0.0f); // the start velocity again
        // With default choices arrows 0, W/A/S/D 1 and mouse 2, the owners {0,0,1,1,2,2} for three
        // players become controllers {0,0,2,2,1,1}.
        for (int w = 0; w < wallCount; ++w)
            EXPECT_EQ(g.paddleAssign[w].controller, c.controllers[w]) << c.players << " wall " << w;
    }
}

TEST_F(MenuTest, OptionsCycleTheControllersAndGoBack)
{
    g.menuLevel = MenuOptions;
    g.menuCursor = 2; // player 2: mouse
    g.menuSelect = 1;
    runMenu();
    // Enter on player 2's line moves the mouse on to the computer.
    EXPECT_EQ(g.playerControl[1], ControllerComputer);
    EXPECT_EQ(optionsMenuCaptions[2][optionsControllerAt], glyphController0 + ControllerMouse); // written before
    for (int w = 0; w < wallCount; ++w)
        EXPECT_EQ(g.paddleAssign[w].controller, ControllerComputer);

    device.calls.clear();
    // The caption only shows the new choice on the step after it, so a second step is drawn.
    runMenu();
    EXPECT_NE(TextReader::find(texts(), "PLAYER 2 *"), nullptr);

    // Cursor 4 is the back line, which returns to the main menu with the cursor on OPTIONS.
    g.menuCursor = 4;
    g.menuSelect = 1;
    runMenu();
    EXPECT_EQ(g.menuLevel, MenuMain);
    EXPECT_EQ(g.menuCursor, 2u);
}

// On a touch screen the mouse's controller is named by the finger; the
// controller itself, and every other one's symbol, stay as they were.
TEST_F(MenuTest, TouchNamesTheMouseControllerOnly)
{
    g.menuLevel = MenuOptions;
    g.playerCount = 3; // arrows, mouse, W/A/S/D
    const uint8_t plain[3] = {uint8_t(glyphController0 + ControllerArrows), uint8_t(glyphController0 + ControllerMouse),
                              uint8_t(glyphController0 + ControllerWasd)};
    const uint8_t touch[3] = {plain[0], glyphTouch, plain[2]};
    // Turning the touch symbol on and off again shows it is put back to the mouse symbol.
    for (const bool shown : {false, true, false}) {
        showMouseAsTouch(shown);
        device.calls.clear();
        runMenu();
        EXPECT_NE(TextReader::find(texts(), shown ? "PLAYER 2 ~" : "PLAYER 2 @"), nullptr);
        for (int line = 1; line <= 3; ++line)
            EXPECT_EQ(optionsMenuCaptions[line][optionsControllerAt], (shown ? touch : plain)[line - 1]) << line;
        EXPECT_EQ(g.playerControl[1], ControllerMouse);
    }
}

TEST_F(MenuTest, EnterOutsideTheMenusMovesTheLevelOn)
{
    struct Case {
        int8_t before;
        int8_t after;
    };
    // Enter steps goodbye to intro, intro to play and play to the main menu.
    const Case cases[] = {{MenuGoodbye, MenuIntro}, {MenuIntro, MenuPlay}, {MenuPlay, MenuMain}};
    for (const Case& c : cases) {
        resetGameState(g);
        g.menuLevel = c.before;
        g.menuSelect = 1;
        runMenu();
        EXPECT_EQ(g.menuLevel, c.after);
        EXPECT_EQ(g.menuSelect, 0);
        EXPECT_EQ(g.musicSection, 0);
    }
    // Outside the menus no menu line is noted, so nothing is drawn.
    EXPECT_TRUE(device.callsOf(RecordedCall::DrawPrimitiveUp).empty());
}

TEST_F(MenuTest, MenusAskForTheMenuMusic)
{
    g.menuLevel = MenuMain;
    runMenu();
    EXPECT_EQ(g.musicSection, 17);
    g.menuLevel = MenuPlay;
    runMenu();
    EXPECT_EQ(g.musicSection, 0);
}

TEST_F(MenuTest, MusicSectionStartsOnlyOnAChange)
{
    struct Step {
        int8_t order;
        int32_t started;
    } steps[] = {{0, 0}, {0, -1}, {17, 17}, {17, -1}, {0, 0}};
    // The fixture leaves the section at 1, not 0, so the first request for order 0 is a change.
    EXPECT_EQ(g.musicSection, 1) << "so that the first request starts order 0";
    for (const Step& s : steps) {
        // -1 means nothing was cued, so each step shows whether this call cued a section.
        frameSounds.musicSection = -1;
        startMusicSection(s.order);
        EXPECT_EQ(frameSounds.musicSection, s.started) << int(s.order);
        EXPECT_EQ(g.musicSection, s.order);
    }
}

TEST_F(MenuTest, GoodbyeZoomsOutAndEndsTheProgram)
{
    g.menuLevel = MenuGoodbye;
    g.frameMs = 64;
    g.cameraDistanceTarget = 94.95f;
    runMenu();
    // A 64 ms step adds 64 / 1024 = 0.0625 to the target distance.
    EXPECT_FLOAT_EQ(g.cameraDistanceTarget, 94.95f + 0.0625f);
    EXPECT_EQ(runControl.quitFlags.load(), QuitByGame);
}

TEST_F(MenuTest, QuitLineStartsTheGoodbye)
{
    g.menuLevel = MenuMain;
    g.menuCursor = 3;
    g.menuSelect = 1;
    g.viewMode = 2;
    runMenu();
    EXPECT_EQ(g.menuLevel, MenuGoodbye);
    EXPECT_EQ(g.viewMode, 0);
    EXPECT_FLOAT_EQ(g.cameraDistanceTarget, 0.125f);
}

TEST_F(MenuTest, ViewModeDigitFollowsTheMode)
{
    for (int mode = 0; mode < 6; ++mode) {
        writeViewModeDigit(mode);
        // The digit shows 1 + (mode & 3), so modes 4 and 5 show 1 and 2 again.
        EXPECT_EQ(mainMenuCaptions[1][mainViewDigitAt], glyphDigit0 + 1 + (mode & 3)) << mode;
    }
    // The view line of the main menu steps the mode and shows its digit.
    g.menuLevel = MenuMain;
    g.viewMode = 3;
    g.menuCursor = 1;
    g.menuSelect = 1;
    runMenu();
    // Selecting the view line steps mode 3 around to 0, shown as VIEW 1.
    EXPECT_EQ(g.viewMode, 0);
    EXPECT_NE(TextReader::find(texts(), "VIEW 1"), nullptr);
    device.calls.clear();
    g.menuSelect = 1;
    runMenu();
    EXPECT_EQ(g.viewMode, 1);
    EXPECT_NE(TextReader::find(texts(), "VIEW 2"), nullptr);
}

} // namespace
