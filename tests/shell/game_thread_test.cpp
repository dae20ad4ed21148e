/*
 * Tests the game thread and the per-frame input read against a FakePlatform and a RecordingDevice
 * installed as platformServices and graphicsDevice. gameThread runs frames until
 * runControl.quitFlags is set, leaves the device and the timer alone while the window is inactive,
 * and wakes the platform when it returns. Two tests run gameThread on a std::thread and raise the
 * flag from the test thread, so the flags and the platform counters are shared across threads.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "shell/shell.h"
#include "support/fake_platform.h"
#include "support/recording_device.h"

namespace {

class GameThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        platformServices = &platform;
        graphicsDevice = &device;
    }
    void TearDown() override
    {
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        platformServices = nullptr;
        graphicsDevice = nullptr;
    }

    FakePlatform platform;
    RecordingDevice device;
};

TEST_F(GameThreadTest, AFrameReadsTheTimerAndTheMouseOfThePlatform)
{
    platform.now = 1234;
    platform.mouse = {330, 200};
    const FrameInput input = readFrameInput();
    EXPECT_EQ(input.now, 1234u);
    EXPECT_EQ(input.cursor.x, 330);
    EXPECT_EQ(input.cursor.y, 200);
    // Each frame input asks the platform timer exactly once.
    EXPECT_EQ(platform.timeRequests.load(), 1);
    // The mouse is read as a displacement: the next frame sees it at rest.
    EXPECT_EQ(readFrameInput().cursor.x, 320);
}

TEST_F(GameThreadTest, EndsOnQuitAndWakesTheMainLoop)
{
    runControl.quitFlags = QuitByGame;
    // With the flag already set, gameThread returns 0 before drawing any frame.
    EXPECT_EQ(gameThread(), 0);
    EXPECT_TRUE(device.calls.empty()) << "no frame after the flag";
    EXPECT_TRUE(platform.woken.load());
}

TEST_F(GameThreadTest, RunsFramesUntilTheFlagIsRaised)
{
    platform.slowClock = true; // a few ms a frame
    std::thread game(gameThread);
    // Three timer reads mean three frames were started, so at least two have been presented before
    // the flag stops the thread.
    while (platform.timeRequests.load() < 3)
        std::this_thread::yield();
    runControl.quitFlags = QuitByWindow;
    game.join();
    EXPECT_GE(device.callsOf(RecordedCall::Present).size(), 2u);
    EXPECT_TRUE(platform.woken.load());
}

TEST_F(GameThreadTest, InactiveWindowLeavesTheDeviceAlone)
{
    runControl.windowActive = 0;
    std::thread game(gameThread);
    // The 20 ms give the thread time to draw or read the timer if it ignored windowActive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runControl.quitFlags = QuitByWindow;
    game.join();
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(platform.timeRequests.load(), 0);
    EXPECT_TRUE(platform.woken.load());
}

} // namespace
