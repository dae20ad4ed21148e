// The passes as the frame loop runs them, and the keys that choose the view.
#include <gtest/gtest.h>

#include "game/frame_loop.h"
#include "render/camera.h"
#include "render/passes.h"
#include "render/text.h"
#include "render/textures.h"
#include "render_fixture.h"
#include "shell/shell.h"
#include "support/device_text.h"
#include "support/fake_platform.h"

namespace {

// Frame-level fixture: platformServices points at a FakePlatform for the whole test. The scene is
// built before the recorded calls are cleared, so each test sees only the calls its frame makes.
class FramePasses : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        platformServices = &platform;
        initScene();
        // Clearing after initScene drops the texture creation and other setup calls from the
        // record.
        device.calls.clear();
    }
    void TearDown() override
    {
        // Reset before RenderTest::TearDown so nothing reaches the fake platform once the fixture
        // is gone.
        platformServices = nullptr;
        RenderTest::TearDown();
    }

    FakePlatform platform;
};

TEST_F(FramePasses, OneFrameRunsThePassesInOrderBetweenBeginAndEndScene)
{
    gameState.cameraOffset = {0, 0, -0.125f};
    runFrame();
    // Copied now because the calls list is cleared below before the replay.
    const std::vector<RecordedCall> frame = device.calls;

    // The same frame, pass by pass, on a fresh state.
    resetGameState(gameState);
    gameState.cameraOffset = {0, 0, -0.125f};
    // The replay gets the frame length and start time runFrame had on its first frame, so the
    // passes below see the same timing.
    gameState.frameMs = 64;
    gameState.lastFrameTime = platform.now;
    device.calls.clear();
    setFrameStatesBeforeScene();
    graphicsDevice->beginScene();
    setFrameStates();
    buildViewMatrix();
    graphicsDevice->setTransform(TransformView, viewMatrix);
    graphicsDevice->setTransform(TransformProjection, projectionMatrix);
    drawArenaPass();
    drawPaddlesPass();
    drawReflectionsPass();
    drawPointsPass();
    drawBonus();
    drawTextPass();
    setClosingStates();
    graphicsDevice->endScene();
    graphicsDevice->present();

    DeviceText text;
    // Both sequences are compared as DeviceText lines, so the replayed pass order must give the
    // same printed calls as runFrame.
    EXPECT_EQ(text.lines(frame), text.lines(device.calls));
}

TEST_F(FramePasses, TheCameraEasesAfterPresent)
{
    platform.now = 1000; // the first frame is 64 ms long
    runFrame();
    EXPECT_EQ(gameState.introTime, 64);
    // After one 64 ms frame, introTime counts those 64 ms and the camera distance has eased to 96.
    EXPECT_EQ(gameState.cameraDistance, 96.0f);
}

TEST_F(FramePasses, DigitKeysChooseTheViewMode)
{
    struct Case {
        uint32_t key;
        int mode;
        float distanceTarget;
    } cases[] = {{Key2, 1, 1.0f}, {Key3, 2, 0.125f}, {Key4, 3, 1.0f}, {Key1, 0, 0.125f}};
    for (const Case& c : cases) {
        windowProc(MessageKeyDown, c.key);
        EXPECT_EQ(gameState.viewMode.load(), c.mode);
        EXPECT_EQ(gameState.cameraDistanceTarget.load(), c.distanceTarget);
    }
    // A raw key code outside the view keys must leave the mode at the 0 the Key1 case set.
    windowProc(MessageKeyDown, 53); // 5 is not a view key
    EXPECT_EQ(gameState.viewMode.load(), 0);
}

} // namespace
