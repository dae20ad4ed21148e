#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "data/captions.h"
#include "game/game_state.h"
#include "render/camera.h"
#include "render/menu_rules.h"
#include "render/text.h"
#include "render/textures.h"
#include "support/recording_device.h"

namespace {

// One glyph as the recording device saw it.
struct DrawnGlyph {
    int glyph;
    float x, y, scale;
};

// One drawText call: its texture factor and its glyphs (none for an empty string).
struct DrawnText {
    uint32_t colour;
    std::vector<DrawnGlyph> glyphs;

    std::vector<int> glyphIndices() const
    {
        std::vector<int> out;
        for (const DrawnGlyph& g : glyphs)
            out.push_back(g.glyph);
        return out;
    }
};

std::vector<int> glyphsOfText(const char* text)
{
    std::vector<int> out;
    for (; *text != 0; ++text)
        out.push_back(glyphOf(*text));
    return out;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMenuCaptions();
        resetGameState(gameState);
        // Textures live on a device that outlasts every test; the calls of
        // each test go to a fresh recorder.
        static RecordingDevice textureDevice;
        graphicsDevice = &textureDevice;
        makeFontTextures();
        for (int g = 0; g < glyphCount; ++g)
            glyphOfTexture[glyphTextures[g]] = g;
        graphicsDevice = &device;
        goodbyeScroll = -2.0f;
    }

    void TearDown() override
    {
        graphicsDevice = nullptr;
        resetMenuCaptions();
        resetGameState(gameState);
    }

    // The strings drawn so far, in order: each starts at a texture-factor change.
    std::vector<DrawnText> texts() const
    {
        std::vector<DrawnText> out;
        const Texture* texture = nullptr;
        for (const RecordedCall& c : device.calls) {
            if (c.kind == RecordedCall::SetRenderState && c.a == RenderTextureFactor)
                out.push_back({c.b, {}});
            else if (c.kind == RecordedCall::SetTexture)
                texture = static_cast<const Texture*>(c.pointer);
            else if (c.kind == RecordedCall::SetTransform && c.a == TransformView && !out.empty())
                out.back().glyphs.push_back({glyphOfTexture.at(texture), c.matrix._41, c.matrix._42, c.matrix._11});
        }
        return out;
    }

    const DrawnText* findText(const std::vector<DrawnText>& all, const char* text) const
    {
        for (const DrawnText& t : all)
            if (t.glyphIndices() == glyphsOfText(text))
                return &t;
        return nullptr;
    }

    RecordingDevice device;
    std::map<const Texture*, int> glyphOfTexture;
};

TEST_F(TextTest, DrawTextPlacesEachGlyphAndResetsTheMatrix)
{
    const uint8_t string[] = {5, 6, 7, glyphEnd};
    drawText(0.5f, -0.25f, 0.3f, 2.0f, string, 0x12345678);
    const std::vector<DrawnText> all = texts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].colour, 0x12345678u);
    ASSERT_EQ(all[0].glyphs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(all[0].glyphs[k].glyph, 5 + k);
        EXPECT_FLOAT_EQ(all[0].glyphs[k].x, 0.5f + 0.3f * float(k));
        EXPECT_FLOAT_EQ(all[0].glyphs[k].y, -0.25f);
        EXPECT_FLOAT_EQ(all[0].glyphs[k].scale, 2.0f);
    }
    const std::vector<RecordedCall> draws = device.callsOf(RecordedCall::DrawPrimitiveUp);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].a, uint32_t(PrimitiveTriangleStrip));
    EXPECT_EQ(draws[0].b, 2u);
    EXPECT_EQ(draws[0].c, 20u);
    EXPECT_EQ(std::memcmp(&textMatrix, &identityMatrix, sizeof(Matrix)), 0);
}

TEST_F(TextTest, MenuCursorWrapsAndSkipsAbsentPlayers)
{
    struct Case {
        int8_t level;
        uint32_t players;
        uint32_t cursor; // as the keys left it
        uint32_t expected;
    };
    const Case cases[] = {
        {MenuOptions, 1, 2, 4},           // absent player 2
        {MenuOptions, 1, 3, 4},           // Up from 4 comes back to 4
        {MenuOptions, 1, 5, 0},           // Down from 4 wraps to 0
        {MenuOptions, 1, 0xFFFFFFFFu, 0}, // Up from 0 stays (2^32 - 1 is a multiple of 5)
        {MenuOptions, 3, 0xFFFFFFFFu, 0},
        {MenuOptions, 3, 3, 3},
        {MenuOptions, 3, 5, 0},
        {MenuOptions, 2, 3, 4},
        {MenuMain, 1, 0xFFFFFFFFu, 3},    // Up from 0 moves to the last line
        {MenuMain, 3, 0xFFFFFFFFu, 3},
        {MenuMain, 3, 4, 0},
    };
    for (const Case& c : cases) {
        resetGameState(gameState);
        gameState.menuLevel = c.level;
        gameState.playerCount = c.players;
        gameState.menuCursor = c.cursor;
        runMenu();
        EXPECT_EQ(gameState.menuCursor.load(), c.expected)
            << "level " << int(c.level) << " players " << c.players << " cursor " << c.cursor;
    }
}

TEST_F(TextTest, MenuLinesFlyInFromTheLeft)
{
    struct Case {
        float zoom;
        float firstX;
        float step;
    };
    const Case cases[] = {{0.0f, -0.375f, 0.2f}, {16.0f, -52.375f, 16.2f}};
    for (const Case& c : cases) {
        device.calls.clear();
        gameState.menuLevel = MenuMain;
        gameState.menuCursor = 0;
        gameState.menuZoom = c.zoom;
        runMenu();
        const std::vector<DrawnText> all = texts();
        const DrawnText* start = findText(all, "START");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->colour, 0x00FFFFFFu);
        for (size_t k = 0; k < start->glyphs.size(); ++k) {
            EXPECT_NEAR(start->glyphs[k].x, c.firstX + c.step * float(k), 1e-4) << "zoom " << c.zoom;
            EXPECT_FLOAT_EQ(start->glyphs[k].y, 0.75f);
            EXPECT_FLOAT_EQ(start->glyphs[k].scale, 1.0f);
        }
        const DrawnText* options = findText(all, "OPTIONS");
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->colour, 0x00808080u);
        EXPECT_FLOAT_EQ(options->glyphs[0].y, 0.75f - 0.8f);
        // Four lines drawn: the zoom shrinks by 0.98 per line.
        EXPECT_FLOAT_EQ(gameState.menuZoom.load(), c.zoom * 0.98f * 0.98f * 0.98f * 0.98f);
    }
    EXPECT_FLOAT_EQ(menuLineX(2, 0.0f), -0.375f);
    EXPECT_FLOAT_EQ(menuLineX(2, 16.0f), -52.375f);
}

TEST_F(TextTest, ScoreLineShowsControllerAndLastFourDigits)
{
    struct Case {
        int32_t score;
        uint8_t controller;
        const char* text;
    };
    const Case cases[] = {{12345, ControllerArrows, "^2345"}, {7, ControllerMouse, "@0007"},
                          {0, ControllerComputer, "*0000"}, {9999, ControllerWasd, "#9999"}};
    for (const Case& c : cases) {
        uint8_t caption[6];
        fillScoreCaption(caption, c.controller, c.score);
        std::vector<int> glyphs(caption, caption + 5);
        EXPECT_EQ(glyphs, glyphsOfText(c.text)) << c.score;
        EXPECT_EQ(caption[5], glyphEnd);
    }

    gameState.menuLevel = MenuPlay;
    gameState.cameraDistance = 1.0f;
    gameState.playerCount = 2;
    gameState.playerScore[0] = 12345;
    gameState.playerScore[1] = 7;
    drawTextPass();
    const std::vector<DrawnText> all = texts();
    const DrawnText* first = findText(all, "^2345");
    const DrawnText* second = findText(all, "@0007");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->colour, 0xFF00B200u);  // green: 0.7 of 255, rounded
    EXPECT_EQ(second->colour, 0xFFB20000u); // red
    EXPECT_FLOAT_EQ(first->glyphs[0].x, -1.8f);
    EXPECT_FLOAT_EQ(second->glyphs[0].x, -1.8f + 1.3f);
    EXPECT_FLOAT_EQ(second->glyphs[1].x, -1.8f + 1.3f + 0.2f);
    EXPECT_FLOAT_EQ(second->glyphs[0].y, 1.22f);
    EXPECT_FLOAT_EQ(second->glyphs[0].scale, 0.8f);
    const DrawnText* status = findText(all, "ENTER=MENU");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->colour, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(status->glyphs[0].x, 0.1f);
    EXPECT_FLOAT_EQ(status->glyphs[0].y, -1.22f);
}

TEST_F(TextTest, OnePlayerAfterThreeOwnsEveryWall)
{
    gameState.menuLevel = MenuOptions;
    gameState.playerCount = 3;
    gameState.menuCursor = 0;
    gameState.menuSelect = 1;
    runMenu();
    EXPECT_EQ(gameState.playerCount, 1u);
    for (int w = 0; w < wallCount; ++w)
        EXPECT_EQ(gameState.paddleAssign[w].owner, 0) << "wall " << w;
    EXPECT_EQ(optionsMenuCaptions[0][optionsCountDigitAt], glyphDigit0 + 1);
    EXPECT_NE(findText(texts(), "1 PLAYERS"), nullptr);
}

TEST_F(TextTest, PlayerCountCyclesWithItsOwners)
{
    struct Case {
        uint32_t before;
        uint32_t after;
        uint8_t owners[wallCount];
    };
    const Case cases[] = {
        {1, 2, {0, 1, 0, 1, 0, 1}},
        {2, 3, {0, 0, 1, 1, 2, 2}},
        {3, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        resetGameState(gameState);
        gameState.menuLevel = MenuOptions;
        gameState.playerCount = c.before;
        gameState.menuSelect = 1;
        runMenu();
        EXPECT_EQ(gameState.playerCount, c.after);
        for (int w = 0; w < wallCount; ++w)
            EXPECT_EQ(gameState.paddleAssign[w].owner, c.owners[w]) << c.before << " wall " << w;
    }
}

TEST_F(TextTest, StartingAGameHandsTheWallsToThePlayers)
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
        resetGameState(gameState);
        gameState.menuLevel = MenuMain;
        gameState.playerCount = c.players;
        gameState.menuCursor = 0;
        gameState.menuSelect = 1;
        gameState.playerScore[1] = 55;
        runMenu();
        EXPECT_EQ(gameState.menuLevel.load(), MenuPlay);
        EXPECT_FLOAT_EQ(gameState.menuZoom.load(), 16.0f * 0.98f * 0.98f * 0.98f * 0.98f);
        EXPECT_EQ(gameState.playerScore[1], 3);
        EXPECT_GT(gameState.ballVelocity.x, 0.0f); // the start velocity again
        for (int w = 0; w < wallCount; ++w)
            EXPECT_EQ(gameState.paddleAssign[w].controller, c.controllers[w]) << c.players << " wall " << w;
    }
}

TEST_F(TextTest, OptionsCycleTheControllersAndGoBack)
{
    gameState.menuLevel = MenuOptions;
    gameState.menuCursor = 2; // player 2: mouse
    gameState.menuSelect = 1;
    runMenu();
    EXPECT_EQ(gameState.playerControl[1], ControllerComputer);
    EXPECT_EQ(optionsMenuCaptions[2][optionsControllerAt], glyphController0 + ControllerMouse); // written before
    for (int w = 0; w < wallCount; ++w)
        EXPECT_EQ(gameState.paddleAssign[w].controller, ControllerComputer);

    device.calls.clear();
    runMenu();
    EXPECT_NE(findText(texts(), "PLAYER 2 *"), nullptr);

    gameState.menuCursor = 4;
    gameState.menuSelect = 1;
    runMenu();
    EXPECT_EQ(gameState.menuLevel.load(), MenuMain);
    EXPECT_EQ(gameState.menuCursor.load(), 2u);
}

TEST_F(TextTest, EnterOutsideTheMenusMovesTheLevelOn)
{
    struct Case {
        int8_t before;
        int8_t after;
    };
    const Case cases[] = {{MenuGoodbye, MenuIntro}, {MenuIntro, MenuPlay}, {MenuPlay, MenuMain}};
    for (const Case& c : cases) {
        resetGameState(gameState);
        gameState.menuLevel = c.before;
        gameState.menuSelect = 1;
        runMenu();
        EXPECT_EQ(gameState.menuLevel.load(), c.after);
        EXPECT_EQ(gameState.menuSelect.load(), 0);
        EXPECT_EQ(gameState.musicSection, 0);
    }
    EXPECT_TRUE(device.callsOf(RecordedCall::DrawPrimitiveUp).empty());
}

TEST_F(TextTest, MenusAskForTheMenuMusic)
{
    gameState.menuLevel = MenuMain;
    runMenu();
    EXPECT_EQ(gameState.musicSection, 17);
    gameState.menuLevel = MenuPlay;
    runMenu();
    EXPECT_EQ(gameState.musicSection, 0);
}

TEST_F(TextTest, GoodbyeZoomsOutAndEndsTheProgram)
{
    gameState.menuLevel = MenuGoodbye;
    gameState.frameMs = 64;
    gameState.cameraDistanceTarget = 94.95f;
    runMenu();
    EXPECT_FLOAT_EQ(gameState.cameraDistanceTarget.load(), 94.95f + 0.0625f);
    EXPECT_EQ(gameState.quitFlags.load(), QuitByGame);
}

TEST_F(TextTest, QuitLineStartsTheGoodbye)
{
    gameState.menuLevel = MenuMain;
    gameState.menuCursor = 3;
    gameState.menuSelect = 1;
    gameState.viewMode = 2;
    runMenu();
    EXPECT_EQ(gameState.menuLevel.load(), MenuGoodbye);
    EXPECT_EQ(gameState.viewMode.load(), 0);
    EXPECT_FLOAT_EQ(gameState.cameraDistanceTarget.load(), 0.125f);
}

TEST_F(TextTest, ViewModeDigitFollowsTheMode)
{
    for (int mode = 0; mode < 6; ++mode) {
        writeViewModeDigit(mode);
        EXPECT_EQ(mainMenuCaptions[1][mainViewDigitAt], glyphDigit0 + 1 + (mode & 3)) << mode;
    }
    // The view line of the main menu steps the mode and shows its digit.
    gameState.menuLevel = MenuMain;
    gameState.viewMode = 3;
    gameState.menuCursor = 1;
    gameState.menuSelect = 1;
    runMenu();
    EXPECT_EQ(gameState.viewMode.load(), 0);
    EXPECT_NE(findText(texts(), "VIEW 1"), nullptr);
    device.calls.clear();
    gameState.menuSelect = 1;
    runMenu();
    EXPECT_EQ(gameState.viewMode.load(), 1);
    EXPECT_NE(findText(texts(), "VIEW 2"), nullptr);
}

TEST_F(TextTest, AtDistanceTwoOnlyThePowerUpCaptionIsDrawn)
{
    gameState.menuLevel = MenuPlay;
    gameState.cameraDistance = 2.0f;
    gameState.bonusMessageTime = 0.0f;
    gameState.bonusMessageText = bonusCaptions[1];
    gameState.bonusMessageX = -0.4f;
    gameState.bonusMessageColour = 0x00C00000;
    gameState.frameMs = 16;
    drawTextPass();
    const std::vector<DrawnText> all = texts();
    EXPECT_EQ(findText(all, "CUBE"), nullptr);
    EXPECT_EQ(findText(all, "ENTER=MENU"), nullptr);
    EXPECT_EQ(findText(all, "^0000"), nullptr);
    const DrawnText* caption = findText(all, "FASTER");
    ASSERT_NE(caption, nullptr);
    const float t = 16.0f / 2048.0f; // aged by the frame before it is drawn
    EXPECT_FLOAT_EQ(gameState.bonusMessageTime, t);
    EXPECT_EQ(caption->colour, 0x00C00000u);
    EXPECT_FLOAT_EQ(caption->glyphs[0].x, -0.4f);
    EXPECT_FLOAT_EQ(caption->glyphs[1].x, -0.4f + 0.25f * t);
    EXPECT_FLOAT_EQ(caption->glyphs[0].y, t);
    EXPECT_FLOAT_EQ(caption->glyphs[0].scale, t);
}

TEST_F(TextTest, IntroTitleIsLightGreyAtScaleOne)
{
    gameState.cameraDistance = 96.0f;
    drawTextPass();
    const std::vector<DrawnText> all = texts();
    const DrawnText* title = findText(all, "CUBE");
    const DrawnText* subtitle = findText(all, "RALLY!");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(title->colour, 0xFFEFEFEFu); // 2.5 * 96 - 1 = 239
    EXPECT_FLOAT_EQ(title->glyphs[0].x, -0.25f);
    EXPECT_FLOAT_EQ(title->glyphs[0].scale, 1.0f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].x, -0.5f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].y, -0.25f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].scale, 0.5f);
    EXPECT_EQ(titleColour(128.0f), 0xFF3F3F3Fu); // 319 AND 0xFF
}

TEST_F(TextTest, MenuBackdropStacksThreeBlackQuads)
{
    gameState.menuLevel = MenuOptions;
    gameState.cameraDistance = 0.5f;
    drawTextPass();
    const std::vector<DrawnText> all = texts();
    ASSERT_FALSE(all.empty());
    const DrawnText& backdrop = all[0];
    EXPECT_EQ(backdrop.colour, 0x20000000u);
    ASSERT_EQ(backdrop.glyphs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(backdrop.glyphs[k].glyph, titleCaption[k + 1]);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].x, -2.0f);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].y, 2.0f);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].scale, 64.0f);
    }
}

TEST_F(TextTest, GoodbyeLinesRiseAndEmptyOnesKeepTheirPlace)
{
    gameState.menuLevel = MenuGoodbye;
    gameState.frameMs = 0;
    goodbyeScroll = 1.0f;
    drawTextPass();
    const std::vector<DrawnText> all = texts();
    // Line i sits at 1.0 - 0.3 i; lines 0-2 hold text, line 3 is empty.
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {{"THANKS FOR", 0}, {"PLAYING", 1}, {"BOUNZER!", 2}, {"HOW TO PLAY", 4}};
    for (const Case& c : cases) {
        const DrawnText* line = findText(all, c.text);
        ASSERT_NE(line, nullptr) << c.text;
        const float y = 1.0f - 0.3f * float(c.index);
        const float n = float(std::strlen(c.text));
        EXPECT_NEAR(line->glyphs[0].y, y, 1e-5) << c.text;
        EXPECT_NEAR(line->glyphs[0].x, -0.2f * (n - 1) / (y + 2.5f), 1e-5) << c.text;
        EXPECT_NEAR(line->glyphs[0].scale, 1.6f / (y + 2.5f), 1e-5) << c.text;
        EXPECT_EQ(line->colour, 0xFFFFFFFFu);
    }
    // The empty line is a drawText without glyphs; nothing below -1.6 is drawn.
    int empty = 0;
    for (const DrawnText& t : all)
        empty += t.colour == 0xFFFFFFFFu && t.glyphs.empty();
    EXPECT_EQ(empty, 2); // lines 3 and 5; lines 0-8 are above -1.6
    for (const DrawnText& t : all) {
        if (t.colour != 0xFFFFFFFFu)
            continue;
        for (const DrawnGlyph& g : t.glyphs)
            EXPECT_GT(g.y, -1.6f);
    }

    gameState.menuLevel = MenuPlay;
    drawTextPass();
    EXPECT_FLOAT_EQ(goodbyeScroll, -2.0f);
}

} // namespace
