// One frame: its time step and movement requests, and its contract: the step
// runs the rules first, then the drawing draws what the step noted where the
// frame draws it (sizes before a catch, the explosion before its timer ends
// the game) and changes nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/random.h"
#include "game_fixture.h"
#include "support/drawn_text.h"

namespace {

constexpr uint32_t glyphStride = 20; // a glyph's quad: position, u, v

// One part of the state of play, as raw bytes, under the name of the step
// that changes it.
struct Watched {
    const char* name;
    std::string bytes;
};

template <class T>
void append(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class... T>
Watched watched(const char* name, const T&... parts)
{
    Watched w{name, {}};
    (append(w.bytes, parts), ...);
    return w;
}

std::vector<Watched> watchState()
{
    const GameState& g = gameState;
    return {
        watched("time", g.lastFrameTime, g.frameMs),
        watched("input", g.controlInput),
        watched("controllers", g.paddleControl),
        watched("ball", g.ballPosition, g.ballVelocity),
        watched("camera follows", g.cameraOffset, g.cameraEye),
        watched("paddle springs", g.paddleWall),
        watched("scores", g.playerScore),
        watched("item", g.bonusPosition, g.bonusVelocity, g.bonusType),
        watched("caption", g.bonusMessageTime, g.bonusMessageType, g.bonusMessageX, g.bonusMessageColour),
        watched("paddle sizes", g.playerSize),
        watched("explosion", g.explosionPosition[0], g.explosionVelocity[0]),
        watched("game-over timer", g.gameOverTimer),
        watched("menu level", g.menuLevel),
        watched("sparks", g.sparkPosition[0], g.sparkPosition[128], g.sparkVelocity[0]),
        watched("spark sizes", g.sparkPointSize),
        watched("menu", g.menuSelect, g.menuZoom, g.menuCursor),
        watched("music", g.musicSection),
        watched("camera eases", g.cameraFocus, g.cameraDistance, g.introTime),
    };
}

// Runs frames on a recording device and writes down what they draw, with a
// line "~ ..." naming what changed in the state of play wherever it changed
// between two device calls.
class FrameLog {
public:
    FrameLog()
    {
        for (int c = ' '; c < 127; ++c)
            if (glyphOf(char(c)) < glyphCount)
                characterOfGlyph[glyphOf(char(c))] = char(c);
        names[starField] = "stars";
        names[gameState.sparkPosition] = "sparks 0-127";
        names[gameState.sparkPosition + 128] = "sparks 128-255";
        names[gameState.explosionPosition] = "explosion";
        device.onCall = [this](const RecordedCall&) { noteChanges(); };
        graphicsDevice = &device;
    }
    ~FrameLog() { graphicsDevice = nullptr; }

    void runFrame(uint32_t now)
    {
        before = watchState();
        FrameInput input{};
        input.now = now;
        input.cursor = {320, 240};
        ::runFrame(input);
        noteChanges();
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::string text;
        bool inText = false;
        int glyph = 0;
        uint32_t format = 0;
        size_t nextChange = 0;
        for (size_t i = 0; i <= device.calls.size(); ++i) {
            for (; nextChange < changes.size() && changes[nextChange].first == i; ++nextChange)
                endText(out, text, inText), out.push_back(changes[nextChange].second);
            if (i == device.calls.size())
                break;
            const RecordedCall& c = device.calls[i];
            const auto* texture = static_cast<const Texture*>(c.pointer);
            if (c.kind == RecordedCall::SetTexture && reader.glyphOfTexture.count(texture)) {
                glyph = reader.glyphOfTexture.at(texture);
                continue;
            }
            if (c.kind == RecordedCall::DrawPrimitiveUp && c.c == glyphStride) {
                text += characterOfGlyph.at(glyph);
                continue;
            }
            std::string line = landmark(c);
            if (c.kind == RecordedCall::SetRenderState && c.a == RenderTextureFactor && format == FormatXyzTex1) {
                endText(out, text, inText);
                inText = true;
            } else if (!line.empty()) {
                endText(out, text, inText);
                out.push_back(line);
            }
            if (c.kind == RecordedCall::SetVertexFormat)
                format = c.a;
        }
        endText(out, text, inText);
        return out;
    }

    RecordingDevice device;

private:
    void noteChanges()
    {
        const std::vector<Watched> now = watchState();
        std::string changed;
        for (size_t k = 0; k < now.size(); ++k)
            if (now[k].bytes != before[k].bytes)
                changed += std::string(changed.empty() ? "~ " : ", ") + now[k].name;
        if (!changed.empty())
            changes.push_back({device.calls.size(), changed});
        before = now;
    }

    static void endText(std::vector<std::string>& out, std::string& text, bool& inText)
    {
        if (inText)
            out.push_back("text " + text);
        text.clear();
        inText = false;
    }

    // The calls that tell what a frame draws; the state changes between them
    // are left to the passes' own tests.
    std::string landmark(const RecordedCall& c) const
    {
        switch (c.kind) {
        case RecordedCall::Clear:
            return "Clear";
        case RecordedCall::BeginScene:
            return "BeginScene";
        case RecordedCall::EndScene:
            return "EndScene";
        case RecordedCall::Present:
            return "Present";
        case RecordedCall::SetTransform: {
            const Matrix& m = c.matrix;
            if (c.a == TransformTexture0)
                return "reflection";
            const float thickness = 0.03f;
            if (c.a != TransformWorld || (m._11 != thickness && m._22 != thickness && m._33 != thickness))
                return "";
            char line[96];
            std::snprintf(line, sizeof line, "paddle at %g,%g,%g size %g", double(m._41), double(m._42), double(m._43),
                          double(m._11 == thickness ? m._22 : m._11));
            return line;
        }
        case RecordedCall::DrawPrimitiveUp: {
            // Told apart by their shape: a box ends with its edges, the item is
            // the only fan; the points are the game's own arrays.
            if (c.a == PrimitiveLineList)
                return "box";
            if (c.a == PrimitiveTriangleFan)
                return "item";
            if (c.a == PrimitivePointList && c.b == 1)
                return "ball"; // drawn from the step's note of where it stood
            const auto name = names.find(c.pointer);
            return name == names.end() ? "" : name->second;
        }
        default:
            return "";
        }
    }

    TextReader reader;
    std::map<int, char> characterOfGlyph;
    std::map<const void*, std::string> names;
    std::vector<Watched> before = watchState();
    std::vector<std::pair<size_t, std::string>> changes; // at the index of the call they came before
};

class FrameTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        resetMenuCaptions();
    }
    void TearDown() override
    {
        graphicsDevice = nullptr;
        resetMenuCaptions();
        GameTest::TearDown();
    }

    // In play, near the arena, the item about to be caught by the +x paddle.
    void playWithTheItemOnWall0()
    {
        g.menuLevel = MenuPlay;
        g.cameraDistance = 1.0f;
        g.cameraOffset = {0, 0, -1.0f};
        g.playerScore[0] = 3;
        g.playerScore[1] = 3;
        g.playerScore[2] = 3;
        g.bonusPosition = {1.0f, 0.0f, 0.0f};
        g.bonusVelocity = {0.0f, 0.0f, 0.0001f};
        g.bonusType = 0; // small paddles
        g.sparkPointSize[0] = 0.01f;
        g.keyLevels.arrowHorizontal = 1; // the arrows steer no wall, but their controller moves
    }
};

TEST_F(FrameTest, WhatAFrameDrawsAndStepsInWhichOrder)
{
    playWithTheItemOnWall0();
    FrameLog log;
    log.runFrame(16);
    const std::vector<std::string> expected = {
        "~ time, input, controllers",
        "Clear",
        "BeginScene",
        // The whole step, then only drawing: nothing of the state changes
        // between two calls of the device from here on.
        "~ ball, camera follows, paddle springs, item, caption, paddle sizes, sparks, spark sizes, music, camera eases",
        "box", // the arena, lit at the ball as it stood after the ball step
        // +x catches the item at its catch test; its paddle is still drawn at
        // the size read before the catch, its owner's other paddle at the new one.
        "paddle at 1,0,0 size 0.3",
        "box",
        "paddle at -1,0,0 size 0.15",
        "box",
        "paddle at 0,1,0 size 0.3",
        "box",
        "paddle at 0,-1,0 size 0.3",
        "box",
        "paddle at 0,0,1 size 0.3",
        "box",
        "paddle at 0,0,-1 size 0.3",
        "box",
        "reflection",
        "reflection",
        "reflection",
        "reflection",
        "reflection",
        "reflection",
        "ball",
        "ball",
        "stars",
        "sparks 0-127",
        "sparks 128-255",
        "item",
        "text SMALLER!", // the caption of the catch, aged by this frame
        "text ENTER=MENU",
        "text ^0003",
        "text @0003",
        "text #0003",
        "EndScene",
        "Present",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(FrameTest, TheExplosionsLastFrameDrawsItThenReturnsToTheMainMenu)
{
    g.menuLevel = MenuPlay;
    g.cameraDistance = 1.0f;
    g.cameraOffset = {0, 0, -1.0f};
    g.bonusPosition = {0.0f, 0.0f, 3.0f};
    g.bonusVelocity = {0.0f, 0.0f, 0.0001f};
    g.gameOverTimer = 3.99f; // the first frame's 64 ms push it past 4
    g.explosionVelocity[0] = {0.001f, 0.0f, 0.0f};
    FrameLog log;
    log.runFrame(1000);
    const std::vector<std::string> got = log.lines();
    std::vector<std::string> points;
    bool reached = false;
    for (const std::string& line : got) {
        reached = reached || line == "stars";
        if (reached)
            points.push_back(line);
        if (line == "sparks 128-255")
            break;
    }
    // Neither the ball nor its reflections while the explosion runs; the
    // explosion is drawn where it moved to, though its timer then ended the
    // game in the same step.
    const std::vector<std::string> expected = {
        "stars",
        "explosion",
        "sparks 0-127",
        "sparks 128-255",
    };
    EXPECT_EQ(points, expected);
    for (const std::string& line : got) {
        EXPECT_NE(line, "ball");
        EXPECT_NE(line, "reflection");
    }
    EXPECT_EQ(g.menuLevel, MenuMain);
    EXPECT_EQ(g.gameOverTimer, 0.0f);
}

TEST_F(FrameTest, TheIntroTitleShowsFromAfarAndTheCameraEasesInTheStep)
{
    FrameLog log;
    log.runFrame(1000); // the first frame is 64 ms long
    const std::vector<std::string> got = log.lines();
    ASSERT_GE(got.size(), 6u);
    EXPECT_NE(std::find(got.begin(), got.end(), "text CUBE"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "text RALLY!"), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), "text ENTER=MENU"), got.end());
    EXPECT_EQ(got[got.size() - 2], "EndScene");
    EXPECT_EQ(got.back(), "Present");
    EXPECT_EQ(g.introTime, 64);
    EXPECT_EQ(g.cameraDistance, 96.0f);
}

TEST_F(FrameTest, AtDistanceTwoOnlyThePowerUpCaptionIsDrawn)
{
    g.menuLevel = MenuPlay;
    g.cameraDistance = 2.0f;
    g.cameraDistanceTarget = 2.0f;
    g.bonusPosition = {0.0f, 0.0f, 3.0f};
    g.bonusVelocity = {0.0f, 0.0f, 0.0001f};
    g.bonusMessageTime = 0.0f;
    g.bonusMessageType = 1;
    g.bonusMessageX = -0.4f;
    g.bonusMessageColour = 0x00C00000;
    FrameLog log;
    log.runFrame(16);
    std::vector<std::string> texts;
    for (const std::string& line : log.lines())
        if (line.rfind("text ", 0) == 0)
            texts.push_back(line);
    EXPECT_EQ(texts, std::vector<std::string>{"text FASTER"});
    EXPECT_FLOAT_EQ(g.bonusMessageTime, 16.0f / 2048.0f); // aged by the frame before it is drawn
}

TEST_F(FrameTest, TheGoodbyeTextRisesAndStartsOverOutsideTheGoodbye)
{
    RecordingDevice device;
    graphicsDevice = &device;
    TextReader reader;
    g.cameraDistance = 1.0f;
    uint32_t now = 0;
    auto frameIn = [&](int8_t level) {
        g.menuLevel = level;
        device.calls.clear();
        runFrame({now += 64, {320, 240}});
        return reader.texts(device.calls);
    };

    frameIn(MenuPlay); // outside the goodbye its text stands below the screen
    // 0.3 (one line) per 1229 ms: after 30 frames of 64 ms the first line is up.
    float scroll = -2.0f;
    std::vector<DrawnText> texts;
    for (int frame = 0; frame < 30; ++frame) {
        texts = frameIn(MenuGoodbye);
        scroll += 64.0f * 0.00024417043f;
    }
    const DrawnText* first = TextReader::find(texts, "THANKS FOR");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->glyphs[0].y, scroll);

    frameIn(MenuPlay);
    EXPECT_EQ(TextReader::find(frameIn(MenuGoodbye), "THANKS FOR"), nullptr) << "it starts over";
}

TEST_F(FrameTest, FrameTimeIsTheUnsignedStepLimitedTo64)
{
    struct Case {
        const char* name;
        uint32_t last;
        uint32_t now;
        int32_t frameMs;
    } cases[] = {
        {"first frame: the previous time is 0", 0, 123456, 64},
        {"an ordinary frame", 1000, 1016, 16},
        {"no time passed", 5000, 5000, 0},
        {"exactly the limit", 1000, 1064, 64},
        {"just above the limit", 1000, 1065, 64},
        {"a long stall", 1000, 900000, 64},
        {"across the timer's wrap-around", 0xFFFFFFF0u, 0x00000005u, 21},
        {"across the wrap-around, above the limit", 0xFFFFFF00u, 0x00000100u, 64},
        {"a timer that went back is a huge step", 2000, 1990, 64},
    };
    RecordingDevice device;
    graphicsDevice = &device;
    for (const Case& c : cases) {
        g.lastFrameTime = c.last;
        runFrame({c.now, {320, 240}});
        EXPECT_EQ(g.frameMs, c.frameMs) << c.name;
        EXPECT_EQ(g.lastFrameTime, c.now) << c.name;
    }
}

TEST_F(FrameTest, MovementRequests)
{
    struct Case {
        CursorPoint mouse;
        int32_t arrowH, arrowV, wasdH, wasdV;
        uint32_t elapsed;
        ControlInput arrows, wasd, mouseInput;
    } cases[] = {
        {{320, 240}, 0, 0, 0, 0, 16, {0, 0}, {0, 0}, {0, 0}},
        {{330, 250},
         1,
         -1,
         -1,
         1,
         16,
         {-16 * 0.001953125f, 16 * 0.001953125f},
         {16 * 0.001953125f, -16 * 0.001953125f},
         {10 * -0.004166667f, 10 * -0.003125f}},
        {{0, 480},
         0,
         1,
         1,
         0,
         100,
         {64 * 0.001953125f, 0},
         {0, 64 * 0.001953125f},
         {240 * -0.004166667f, -320 * -0.003125f}},
    };
    RecordingDevice device;
    graphicsDevice = &device;
    uint32_t now = 1000;
    for (const Case& c : cases) {
        g.lastFrameTime = now;
        now += c.elapsed;
        g.keyLevels.arrowHorizontal = c.arrowH;
        g.keyLevels.arrowVertical = c.arrowV;
        g.keyLevels.wasdHorizontal = c.wasdH;
        g.keyLevels.wasdVertical = c.wasdV;
        runFrame({now, c.mouse});
        const ControlInput* in = g.controlInput;
        EXPECT_EQ(in[ControllerArrows].vertical, c.arrows.vertical);
        EXPECT_EQ(in[ControllerArrows].horizontal, c.arrows.horizontal);
        EXPECT_EQ(in[ControllerWasd].vertical, c.wasd.vertical);
        EXPECT_EQ(in[ControllerWasd].horizontal, c.wasd.horizontal);
        EXPECT_EQ(in[ControllerMouse].vertical, c.mouseInput.vertical);
        EXPECT_EQ(in[ControllerMouse].horizontal, c.mouseInput.horizontal);
        EXPECT_EQ(g.cursorPos.x, c.mouse.x);
        EXPECT_EQ(g.cursorPos.y, c.mouse.y);
    }
}

TEST_F(FrameTest, FailedBeginSceneDropsTheFrame)
{
    RecordingDevice device;
    graphicsDevice = &device;
    g.ballVelocity = {0.0005f, 0.0f, 0.0f};
    const float cameraDistance = g.cameraDistance;
    device.failBeginScene = true;
    runFrame({5000, {330, 240}});
    EXPECT_EQ(device.summary(), "Clear BeginScene");
    EXPECT_EQ(g.frameMs, 64) << "the time step is still taken";
    EXPECT_EQ(g.cursorPos.x, 330) << "and the mouse read";
    EXPECT_EQ(g.ballPosition.x, 0.0f) << "the rules wait for a frame that draws";
    EXPECT_EQ(g.cameraDistance, cameraDistance) << "no camera easing in a dropped frame";

    device.failBeginScene = false;
    device.calls.clear();
    runFrame({5016, {320, 240}});
    EXPECT_EQ(device.callsOf(RecordedCall::Present).size(), 1u) << "the next frame draws again";
    EXPECT_EQ(g.frameMs, 16);
    EXPECT_GT(g.ballPosition.x, 0.0f);
}

} // namespace
