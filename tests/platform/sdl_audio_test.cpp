/*
 * Plays one sound effect through the real SDL audio device, with SDL's disk driver standing in for
 * a sound card, and checks that the effect's samples show up in the written file. It also checks
 * that opening fails cleanly when the named driver does not exist. Each test sets the driver
 * through environment variables before opening the device and closes the device in TearDown.
 */
#include "platform/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/effects.h"
#include "game/game_state.h"

namespace {

// SDL's disk driver writes what the callback mixes into a file, in real time.
struct DiskAudioTest : ::testing::Test {
    // The test's own name keeps each test's output file apart.
    std::string path = std::string(BOUNZER_BUILD_DIR) + "/sdl_audio_test_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";

    void SetUp() override
    {
        // A file left by an earlier run would add old frames to the count and the search.
        std::remove(path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    void TearDown() override
    {
        closeSdlSoundDevice();
        std::remove(path.c_str());
    }

    uint64_t fileFrames()
    {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        // Each frame is two 16-bit channels, so four bytes; a missing file counts as zero frames.
        return file ? uint64_t(file.tellg()) / 4 : 0;
    }

    // The left channel of every stereo frame written so far.
    std::vector<int16_t> leftChannel()
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            left.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        return left;
    }
};

TEST_F(DiskAudioTest, PlayedEffectReachesTheOutput)
{
    SoundDevice* device = openSdlSoundDevice();
    ASSERT_NE(device, nullptr) << SDL_GetError();
    // A second open hands back the device already open.
    EXPECT_EQ(openSdlSoundDevice(), device);
    ASSERT_TRUE(createEffectBuffers(device));
    const uint64_t framesBefore = fileFrames();
    playEffect(EffectMenu);

    // Until the file holds the whole effect and then some, however slowly the
    // machine runs (the driver writes in real time).
    const uint64_t framesWanted = framesBefore + uint64_t(effectLength(EffectMenu)) + 8192;
    // Gives up after about ten seconds, in 20 ms steps.
    for (int waited = 0; waited < 10000 && fileFrames() < framesWanted; waited += 20)
        SDL_Delay(20);
    releaseEffectBuffers();
    closeSdlSoundDevice();
    std::vector<int16_t> left = leftChannel();
    const int16_t* samples = effectSamples(EffectMenu);
    // The effect must appear as one unbroken run, sample for sample, in the left channel.
    auto found = std::search(left.begin(), left.end(), samples, samples + effectLength(EffectMenu));
    EXPECT_NE(found, left.end()) << left.size() << " frames written";
}

TEST_F(DiskAudioTest, NoDeviceWithoutADriver)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(openSdlSoundDevice(), nullptr);
    // Closing after a failed open is still called here, as TearDown does.
    closeSdlSoundDevice();
}

} // namespace
