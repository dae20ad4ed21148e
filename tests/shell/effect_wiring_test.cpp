/*
 * Checks the sound effect wiring of the shell: start-up fills one sound buffer per effect with
 * that effect's samples, shutdown releases every buffer, and a menu key plays the menu click only
 * once the frame's sounds are played. The shell keeps the game state, run control, key queue and
 * device pointers as globals, so the fixture resets them before and after each test. TearDown also
 * releases the effect buffers and clears platformServices, so no test inherits another's devices.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/effects.h"
#include "audio/software_sound_device.h"
#include "game/game.h"
#include "render/graphics_device.h"
#include "shell/shell.h"
#include "support/fake_platform.h"

namespace {

// A released buffer leaves a null slot, so counting non-null slots gives 0 after shutdown.
int bufferCount(const SoftwareSoundDevice& device)
{
    int count = 0;
    for (const SoftwareSoundBuffer* buffer : device.buffers)
        count += buffer != nullptr;
    return count;
}

struct EffectWiringTest : ::testing::Test {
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
        releaseEffectBuffers();
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        graphicsDevice = nullptr;
        soundDevice = nullptr;
        platformServices = nullptr;
    }
    FakePlatform platform;
    SoftwareSoundDevice device;
};

TEST_F(EffectWiringTest, StartUpFillsTheEffectBuffersAndShutdownReleasesThem)
{
    platform.soundToHand = &device;
    ASSERT_TRUE(startUp(platform));
    ASSERT_EQ(bufferCount(device), effectCount + 1); // and the music stream, opened after them
    // Effect N must sit in slot N: each buffer is checked against effectLength for its frame count
    // and against effectSamples for every sample.
    for (int effect = 0; effect < effectCount; ++effect) {
        SoftwareSoundBuffer* buffer = device.buffers[effect];
        ASSERT_EQ(buffer->frames, uint32_t(effectLength(effect)));
        EXPECT_TRUE(std::equal(buffer->samples.get(), buffer->samples.get() + buffer->frames, effectSamples(effect)));
    }
    shutDown();
    EXPECT_EQ(bufferCount(device), 0);
}

TEST_F(EffectWiringTest, MenuKeysClickOnlyWhileAMenuIsShown)
{
    // Only the effect buffers are created here, without startUp, so no platform is involved.
    ASSERT_TRUE(createEffectBuffers(&device));
    SoftwareSoundBuffer* menu = device.buffers[EffectMenu];
    struct Case {
        int8_t level;
        uint32_t key;
        bool clicks;
    } cases[] = {
        {MenuMain, KeyReturn, true},   {MenuOptions, KeyEscape, true}, {MenuMain, KeyUp, true},
        {MenuOptions, KeyDown, true},  {MenuPlay, KeyReturn, false},   {MenuIntro, KeyEscape, false},
        {MenuGoodbye, KeyDown, false}, {MenuMain, KeyLeft, false},     {MenuOptions, KeyW, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a silent menu buffer, so a click from the previous case cannot
        // make this one pass.
        menu->stop();
        gameState.menuLevel = c.level;
        // The key takes the program's own path: windowProc queues it, takeQueuedKeys hands it to a
        // frame and applyKeys applies it; only playFrameSounds starts the sound.
        windowProc(MessageKeyDown, c.key);
        FrameInput input{};
        takeQueuedKeys(input);
        applyKeys(input);
        EXPECT_FALSE(menu->playing) << "a click waits for the end of the step";
        playFrameSounds();
        EXPECT_EQ(menu->playing, c.clicks) << int(c.level) << " " << c.key;
        // No other effect may start as a side effect of a menu key.
        for (int effect = 0; effect < effectCount; ++effect) {
            EXPECT_TRUE(effect == EffectMenu || !device.buffers[effect]->playing) << effect;
        }
    }
}

} // namespace
