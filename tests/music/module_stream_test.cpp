/*
 * Checks the memory-backed read, seek, tell and open callbacks that the music loader uses, and the
 * ModuleStream record whose stream functions go through those callbacks once they are installed.
 * Every test gets a source as long as the game's module, filled with a pattern that depends on
 * each byte's position, so a read can be compared with the vector directly. TearDown clears the
 * source.
 */
#include "music/music.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t moduleBytes = 48326;

// A source as long as the game's module, filled with a recognisable pattern.
class ModuleStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes.resize(moduleBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        installModuleCallbacks();
        setMemorySource(bytes.data(), moduleBytes);
    }
    void TearDown() override { setMemorySource(nullptr, 0); }
    std::vector<uint8_t> bytes;
};

TEST_F(ModuleStreamTest, ReadNearTheEndDeliversWhatIsLeft)
{
    // Handle 1 is the one that openModuleStream returns.
    memorySeek(1, moduleBytes - 6, SeekStart);
    uint8_t destination[10];
    std::memset(destination, 0xEE, sizeof destination);
    // With a size of 10 and a count of 1, the result 6 counts the bytes delivered. The position
    // stops at the end, and the bytes after those six are left as they were.
    EXPECT_EQ(memoryRead(destination, 10, 1), 6u);
    EXPECT_EQ(memoryTell(1), moduleBytes);
    EXPECT_EQ(std::memcmp(destination, bytes.data() + moduleBytes - 6, 6), 0);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(destination[i], 0xEE) << i;
    EXPECT_EQ(memoryRead(destination, 10, 1), 0u);
    EXPECT_EQ(memoryTell(1), moduleBytes);
}

TEST_F(ModuleStreamTest, SeeksLandInsideOrAtTheEnd)
{
    struct Case {
        int32_t start, offset;
        uint8_t mode;
        int32_t expected;
    };
    // Every seek returns 1. A target beyond the end, before the start or past the 32-bit range
    // lands at the end, not at 0. An unknown mode leaves the position unchanged.
    const Case cases[] = {
        {0, -10, SeekEnd, moduleBytes - 10},
        {0, 50000, SeekStart, moduleBytes},
        {0, -1, SeekStart, moduleBytes},
        {100, 23, SeekStart, 23},
        {100, 23, SeekCurrent, 123},
        {100, -101, SeekCurrent, moduleBytes},
        {100, INT32_MAX, SeekCurrent, moduleBytes},
        {100, 5, SeekEnd, moduleBytes},
        {100, 5, 3, 100}, // unknown mode: unchanged
    };
    for (const Case& c : cases) {
        memorySeek(1, c.start, SeekStart);
        EXPECT_EQ(memorySeek(1, c.offset, c.mode), 1);
        EXPECT_EQ(memoryTell(1), c.expected) << c.start << " " << c.offset << " mode " << int(c.mode);
    }
}

TEST_F(ModuleStreamTest, OpenLeavesThePosition)
{
    memorySeek(1, 17, SeekStart);
    EXPECT_EQ(memoryOpen(0), 1);
    // Opening returns 1 without resetting the position.
    EXPECT_EQ(modulePosition, 17);
}

TEST_F(ModuleStreamTest, StreamRecordGoesThroughTheInstalledCallbacks)
{
    ModuleStream* stream = openModuleStream(0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->handle, 1);
    EXPECT_EQ(streamSeek(stream, 1000, SeekStart), 1);
    uint8_t destination[4];
    EXPECT_EQ(streamRead(destination, 4, stream), 4u);
    // Reading after the seek delivers bytes 1000 to 1003, and the position moves on to 1004.
    EXPECT_EQ(std::memcmp(destination, bytes.data() + 1000, 4), 0);
    EXPECT_EQ(streamTell(stream), 1004);
    closeModuleStream(stream);
}

} // namespace
