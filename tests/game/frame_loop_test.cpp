/*
 * Tests the frame loop against a fake platform and a recording graphics device, which are
 * installed in global pointers for each test, with the game state reset around it. runFrame takes
 * its step from the platform clock, turns keys and mouse into controller requests, and clears,
 * draws and presents through the device. gameThread runs frames until a quit flag is set and then
 * wakes the main loop.
 */
#include <thread>

#include <gtest/gtest.h>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "render/graphics_device.h"
#include "shell/shell.h"
#include "support/fake_platform.h"
#include "support/recording_device.h"

namespace {

class FrameLoopTest : public ::testing::Test {
protected:
    // Resetting both before and after each test keeps one test's state out of the next. TearDown
    // clears the pointers before the members they point at are destroyed.
    void SetUp() override
    {
        resetGameState(gameState);
        platformServices = &platform;
        graphicsDevice = &device;
    }
    void TearDown() override
    {
        resetGameState(gameState);
        platformServices = nullptr;
        graphicsDevice = nullptr;
    }

    FakePlatform platform;
    RecordingDevice device;
};

TEST_F(FrameLoopTest, FrameTimeIsTheUnsignedStepLimitedTo64)
{
    // The step is now minus last in unsigned arithmetic, capped at 64. From 0xFFFFFFF0 to 5 it is
    // 16 + 5 = 21 ms, from 0xFFFFFF00 to 0x100 it is 512 and gets capped, and from 2000 to 1990 it
    // wraps to a huge value and gets capped.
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
    for (const Case& c : cases) {
        gameState.lastFrameTime = c.last;
        platform.now = c.now;
        runFrame();
        EXPECT_EQ(gameState.frameMs, c.frameMs) << c.name;
        EXPECT_EQ(gameState.lastFrameTime, c.now) << c.name;
    }
}

TEST_F(FrameLoopTest, MovementRequests)
{
    // Each key request is the key's level times the step times a fixed factor; in the third case
    // the 100 ms step is capped to 64. The mouse requests scale the cursor's vertical and
    // horizontal displacement from (320, 240), so (0, 480) gives 240 and -320 before scaling.
    struct Case {
        CursorPoint mouse;
        int32_t arrowH, arrowV, wasdH, wasdV;
        uint32_t elapsed;
        ControlInput arrows, wasd, mouseInput;
    } cases[] = {
        {{320, 240}, 0, 0, 0, 0, 16, {0, 0}, {0, 0}, {0, 0}},
        {{330, 250}, 1, -1, -1, 1, 16,
         {-16 * 0.001953125f, 16 * 0.001953125f}, {16 * 0.001953125f, -16 * 0.001953125f},
         {10 * -0.004166667f, 10 * -0.003125f}},
        {{0, 480}, 0, 1, 1, 0, 100, {64 * 0.001953125f, 0}, {0, 64 * 0.001953125f},
         {240 * -0.004166667f, -320 * -0.003125f}},
    };
    uint32_t now = 1000;
    for (const Case& c : cases) {
        gameState.lastFrameTime = now;
        now += c.elapsed;
        platform.now = now;
        platform.mouse = c.mouse;
        gameState.arrowHorizontal = c.arrowH;
        gameState.arrowVertical = c.arrowV;
        gameState.wasdHorizontal = c.wasdH;
        gameState.wasdVertical = c.wasdV;
        runFrame();
        const ControlInput* in = gameState.controlInput;
        EXPECT_EQ(in[ControllerArrows].vertical, c.arrows.vertical);
        EXPECT_EQ(in[ControllerArrows].horizontal, c.arrows.horizontal);
        EXPECT_EQ(in[ControllerWasd].vertical, c.wasd.vertical);
        EXPECT_EQ(in[ControllerWasd].horizontal, c.wasd.horizontal);
        EXPECT_EQ(in[ControllerMouse].vertical, c.mouseInput.vertical);
        EXPECT_EQ(in[ControllerMouse].horizontal, c.mouseInput.horizontal);
        EXPECT_EQ(gameState.cursorPos.x, c.mouse.x);
        EXPECT_EQ(gameState.cursorPos.y, c.mouse.y);
    }
    // The mouse is read as a displacement: at rest it asks for nothing.
    runFrame();
    EXPECT_EQ(gameState.controlInput[ControllerMouse].horizontal, 0.0f);
    EXPECT_EQ(gameState.controlInput[ControllerMouse].vertical, 0.0f);
}

TEST_F(FrameLoopTest, FrameClearsDrawsAndPresents)
{
    // A frame opens with a Clear to colour 0 and then BeginScene, and closes with EndScene and
    // Present, with the drawing in between.
    runFrame();
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ(device.calls.front().kind, RecordedCall::Clear);
    EXPECT_EQ(device.calls.front().a, 0x00000000u);
    EXPECT_EQ(device.calls[1].kind, RecordedCall::BeginScene);
    ASSERT_GE(device.calls.size(), 4u);
    EXPECT_EQ(device.calls[device.calls.size() - 2].kind, RecordedCall::EndScene);
    EXPECT_EQ(device.calls.back().kind, RecordedCall::Present);
}

TEST_F(FrameLoopTest, FailedBeginSceneDropsTheFrame)
{
    // When BeginScene fails, only Clear and BeginScene are recorded, yet the capped step is still
    // taken. The rules and the camera wait for the next frame, whose 16 ms step then moves the
    // ball.
    gameState.ballVelocity = {0.0005f, 0.0f, 0.0f};
    const float cameraDistance = gameState.cameraDistance;
    device.failBeginScene = true;
    platform.now = 5000;
    runFrame();
    EXPECT_EQ(device.summary(), "Clear BeginScene");
    EXPECT_EQ(gameState.frameMs, 64) << "the time step is still taken";
    EXPECT_EQ(gameState.ballPosition.x, 0.0f) << "the rules wait for a frame that draws";
    EXPECT_EQ(gameState.cameraDistance, cameraDistance) << "no camera easing in a dropped frame";

    device.failBeginScene = false;
    device.calls.clear();
    platform.now = 5016;
    runFrame();
    EXPECT_EQ(device.callsOf(RecordedCall::Present).size(), 1u) << "the next frame draws again";
    EXPECT_EQ(gameState.frameMs, 16);
    EXPECT_GT(gameState.ballPosition.x, 0.0f);
}

TEST_F(FrameLoopTest, GameThreadEndsOnQuitAndWakesTheMainLoop)
{
    // With the flag set before the call, the thread returns 0 without running a frame and still
    // wakes the main loop.
    gameState.quitFlags = QuitByGame;
    EXPECT_EQ(gameThread(), 0);
    EXPECT_TRUE(device.calls.empty()) << "no frame after the flag";
    EXPECT_TRUE(platform.woken.load());
}

TEST_F(FrameLoopTest, InactiveWindowLeavesTheDeviceAlone)
{
    // On an inactive window the thread idles for 20 ms with no device calls and no clock reads.
    // Setting QuitByWindow from this thread ends it.
    gameState.windowActive = 0;
    std::thread game(gameThread);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gameState.quitFlags = QuitByWindow;
    game.join();
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(platform.timeRequests.load(), 0);
    EXPECT_TRUE(platform.woken.load());
}

TEST_F(FrameLoopTest, MusicSectionStartsOnlyOnAChange)
{
    // musicSection starts at 1, so the first request, for section 0, counts as a change. A
    // repeated section reports -1 as musicStarted, and the section is stored either way.
    struct Step {
        int8_t order;
        int32_t started;
    } steps[] = {{0, 0}, {0, -1}, {17, 17}, {17, -1}, {0, 0}};
    EXPECT_EQ(gameState.musicSection, 1) << "so that the first request starts order 0";
    for (const Step& s : steps) {
        clearFrameEvents();
        startMusicSection(s.order);
        EXPECT_EQ(frameEvents.musicStarted, s.started) << int(s.order);
        EXPECT_EQ(gameState.musicSection, s.order);
    }
}

} // namespace
