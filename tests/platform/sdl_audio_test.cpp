#include "platform/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// SDL's disk driver writes what the callback mixes into a file, in real time.
struct DiskAudioTest : ::testing::Test {
    std::string path = std::string(BOUNZER_BUILD_DIR) + "/sdl_audio_test_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";

    void SetUp() override {
        std::remove(path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    void TearDown() override {
        closeSdlSoundDevice();
        std::remove(path.c_str());
    }

    // The left channel of every stereo frame written so far.
    std::vector<int16_t> leftChannel() {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            left.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        return left;
    }
};

TEST_F(DiskAudioTest, PlayedBufferReachesTheOutput) {
    SoundDevice* device = openSdlSoundDevice();
    ASSERT_NE(device, nullptr) << SDL_GetError();
    EXPECT_EQ(openSdlSoundDevice(), device);

    std::vector<int16_t> pattern(4000);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = int16_t((i * 37) % 20000 - 10000);
    SoundBuffer* buffer = device->createBuffer({1, 44100, 16}, uint32_t(2 * pattern.size()));
    ASSERT_NE(buffer, nullptr);
    void *region1, *region2;
    uint32_t size1, size2;
    ASSERT_TRUE(buffer->lock(0, 0, &region1, &size1, &region2, &size2));
    std::copy(pattern.begin(), pattern.end(), static_cast<int16_t*>(region1));
    buffer->unlock(region1, size1, region2, size2);
    buffer->play(false);

    SDL_Delay(300);
    closeSdlSoundDevice();
    std::vector<int16_t> left = leftChannel();
    auto found = std::search(left.begin(), left.end(), pattern.begin(), pattern.end());
    EXPECT_NE(found, left.end()) << left.size() << " frames written";
}

TEST_F(DiskAudioTest, NoDeviceWithoutADriver) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(openSdlSoundDevice(), nullptr);
    closeSdlSoundDevice();
}

} // namespace
