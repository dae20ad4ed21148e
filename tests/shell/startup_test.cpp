/*
 * Tests the whole run of runProgram against a FakePlatform that logs every request as a string, in
 * order, so each test compares the exact sequence the shell asked for. Fatal start-up failures
 * show a message box and return 1, the graphics device is tried up to graphicsAttempts times, the
 * run goes on without a game thread when all attempts fail, and shutdown waits for the game thread
 * before releasing the device. runProgram leaves the globals set, so the fixture and the loops
 * that call it more than once reset them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/software_sound_device.h"
#include "audio/sound_device.h"
#include "game/game.h"
#include "render/graphics_device.h"
#include "shell/shell.h"
#include "support/fake_platform.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        graphicsDevice = nullptr;
        soundDevice = nullptr;
    }
    void TearDown() override
    {
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        graphicsDevice = nullptr;
        soundDevice = nullptr;
        platformServices = nullptr;
    }

    // Collects the message boxes shown, as the log entries with the "box " prefix removed.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : platform.log)
            if (entry.rfind("box ", 0) == 0)
                out.push_back(entry.substr(4));
        return out;
    }
    bool logged(const std::string& entry) const
    {
        for (const std::string& e : platform.log)
            if (e == entry)
                return true;
        return false;
    }

    FakePlatform platform;
};

TEST_F(StartUpTest, FatalFailuresShowTheirMessageAndEndAtOnce)
{
    struct Case {
        const char* name;
        WindowResult window;
        bool library;
        std::vector<std::string> log; // everything the platform was asked, in order
    } cases[] = {
        {"no window system", WindowClassFailed, true, {"window", "box ErrorCreatingWndclass|?"}},
        {"window refused", WindowFailed, true, {"window", "box ErrorCreatingWnd|?"}},
        {"no graphics library", WindowCreated, false, {"window", "sound", "library", "box DX8 ?|Bounzer"}},
    };
    // Each case gets its own FakePlatform, so the logs of different cases never mix.
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.windowResult = c.window;
        fake.graphicsLibrary = c.library;
        // Nothing follows the box in the expected log: a fatal failure ends the run right after
        // its message, and no graphics device is left installed.
        EXPECT_EQ(runProgram(fake), 1) << c.name;
        EXPECT_EQ(fake.log, c.log) << c.name;
        EXPECT_EQ(graphicsDevice, nullptr) << c.name;
    }
}

TEST_F(StartUpTest, ThreeRefusedDevicesGoOnWithoutGameThread)
{
    // Every graphics attempt is refused.
    for (bool& ok : platform.attemptSucceeds)
        ok = false;
    // One key is queued so the message loop has something to hand over.
    platform.messages = {{MessageKeyDown, KeyReturn}};
    EXPECT_EQ(runProgram(platform), 0);
    const std::vector<std::string> expected = {"window",
                                               "sound",
                                               "library",
                                               "attempt 0",
                                               "attempt 1",
                                               "attempt 2",
                                               "box 3D card ?|Bounzer",
                                               "cursor",
                                               "box sfx card ?|Bounzer"};
    EXPECT_EQ(platform.log, expected);
    EXPECT_EQ(platform.timeRequests.load(), 0) << "no frame may run without a device";
    FrameInput input{};
    takeQueuedKeys(input);
    EXPECT_EQ(input.keyCount, 1) << "the message loop still hands keys over, for a frame to take";
    // The run still ends through the window's flag even though no game thread ever ran.
    EXPECT_EQ(runControl.quitFlags.load(), QuitByWindow);
}

TEST_F(StartUpTest, FallsBackToTheLaterAttempts)
{
    struct Case {
        bool succeeds[graphicsAttempts];
        int lastAttempt;
    } cases[] = {{{true, false, false}, 0}, {{false, true, true}, 1}, {{false, false, true}, 2}};
    for (const Case& c : cases) {
        FakePlatform fake;
        for (int i = 0; i < graphicsAttempts; ++i)
            fake.attemptSucceeds[i] = c.succeeds[i];
        fake.framesBeforeDestroy = 2;
        // The previous case's runProgram left the globals set, so they are reset before each run.
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        EXPECT_EQ(runProgram(fake), 0);
        std::vector<std::string> expected = {"window", "sound", "library"};
        for (int i = 0; i <= c.lastAttempt; ++i)
            expected.push_back("attempt " + std::to_string(i));
        // No sound device is handed to these runs, so the sound box appears after the cursor even
        // when graphics start up.
        expected.insert(expected.end(), {"cursor", "box sfx card ?|Bounzer", "release graphics"});
        EXPECT_EQ(fake.log, expected) << "last attempt " << c.lastAttempt;
        EXPECT_GE(fake.timeRequests.load(), 2) << "the game thread ran frames";
        EXPECT_EQ(graphicsDevice, nullptr) << "released at shutdown";
    }
}

TEST_F(StartUpTest, ShutdownWaitsForTheGameThread)
{
    // A slow clock makes each frame take a few ms, so the thread is still running frames when the
    // Destroy arrives.
    platform.framesBeforeDestroy = 3;
    platform.slowClock = true;
    EXPECT_EQ(runProgram(platform), 0);
    // The flag is true only if the game thread had woken the platform, on its way out, before the
    // graphics device was released.
    EXPECT_TRUE(platform.wokenAtGraphicsRelease) << "the device was released while the game thread still ran";
    ASSERT_EQ(platform.devices.size(), 1u);
    // The game thread ends between frames: every frame it began was presented.
    const RecordingDevice& device = *platform.devices[0];
    // Equal counts show no frame was cut between BeginScene and Present.
    EXPECT_EQ(device.callsOf(RecordedCall::BeginScene).size(), device.callsOf(RecordedCall::Present).size());
    EXPECT_GE(device.callsOf(RecordedCall::Present).size(), 3u);
    EXPECT_EQ(device.calls.back().kind, RecordedCall::Present);
}

TEST_F(StartUpTest, WithASoundDeviceTheMusicStreamOpensQuietly)
{
    SoftwareSoundDevice sound;
    // With a sound device handed over, the run shows no message box at all.
    platform.soundToHand = &sound;
    platform.framesBeforeDestroy = 2;
    EXPECT_EQ(runProgram(platform), 0);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_TRUE(logged("release sound"));
    for (const SoftwareSoundBuffer* buffer : sound.buffers)
        EXPECT_EQ(buffer, nullptr) << "every buffer is released by shutdown";
    // Shutdown also clears the song pointer, not only the buffers.
    EXPECT_EQ(gameSong, nullptr);
}

TEST_F(StartUpTest, EscapeDuringGoodbyeEndsTheRunAtTheNextFrame)
{
    // The key waits for the frame, whose end of the run wakes the loop: the
    // game ends without a Destroy from the window.
    gameState.menuLevel = MenuGoodbye;
    platform.messages = {{MessageKeyDown, KeyEscape}};
    platform.framesBeforeDestroy = 1000000; // a Destroy only after the game thread ended on its own
    EXPECT_EQ(runProgram(platform), 0);
    // Only the game's bit is set: the window never sent a Destroy.
    EXPECT_EQ(runControl.quitFlags.load(), QuitByGame);
}

} // namespace
