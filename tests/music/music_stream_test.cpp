/*
 * Checks the streamed music output. openMusicStream sets the ring and block sizes, mixBlock
 * renders blocks and times the song's ticks, and renderDueBlocks decides which ring blocks to
 * refill from a play cursor. keepStreamFull fills the ring by hand, and startSong/stopSong run the
 * mixing thread. Most tests play into a SoftwareSoundDevice, whose play cursor moves only when the
 * test calls mixSoundDevice, so the blocks due are set by the test. The Stream fixture opens a
 * stream on that device and builds a two-pattern test song that later tests start, render and
 * stop.
 */
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio.h"
#include "music/music.h"
#include "support/test_song.h"

namespace {

TEST(StreamGeometry, BlocksTileTheRingAtBothRates)
{
    struct Case {
        int rate, block, ring, blocks;
    } cases[] = {{44100, 884, 88400, 100}, {22050, 444, 44400, 100}, {48000, 960, 96000, 100}};
    for (const Case& c : cases) {
        MusicStream stream;
        // Without a device the open fails, but the block and ring sizes are still filled in: 884
        // frames a block at 44100 Hz and 100 blocks in the ring.
        EXPECT_FALSE(openMusicStream(stream, c.rate, nullptr));
        EXPECT_EQ(stream.outputRate, c.rate);
        EXPECT_EQ(stream.blockFrames, c.block);
        EXPECT_EQ(blockFramesFor(c.rate), c.block);
        EXPECT_EQ(stream.ringFrames, c.ring);
        EXPECT_EQ(stream.ringBlocks, c.blocks);
        EXPECT_EQ(stream.buffer, nullptr);
    }
}

TEST(StreamGeometry, OpensALoopingBufferOfTheWholeRing)
{
    SoftwareSoundDevice device;
    MusicStream stream;
    ASSERT_TRUE(openMusicStream(stream, 44100, &device));
    auto* buffer = static_cast<SoftwareSoundBuffer*>(stream.buffer);
    ASSERT_NE(buffer, nullptr);
    // 88400 frames × 2 channels × 2 bytes make 353600 bytes.
    EXPECT_EQ(buffer->bytes, 353600u);
    EXPECT_EQ(buffer->format.channels, 2);
    EXPECT_EQ(buffer->format.samplesPerSecond, 44100u);
    EXPECT_TRUE(buffer->playing);
    EXPECT_TRUE(buffer->looping);
    EXPECT_EQ(rampFrames, 128);
    closeMusicStream(stream);
    EXPECT_EQ(stream.buffer, nullptr);
    // Closing releases the device's buffer, so its slot becomes empty.
    EXPECT_EQ(device.buffers[0], nullptr);
}

// Where each tick fell: the tick reads how far a unit-step voice has come.
std::vector<uint32_t> tickFrames;
void recordTick(Song* song)
{
    // With a voice stepping one frame per output frame, its whole position equals the frames mixed
    // so far.
    tickFrames.push_back(mixVoices[0].positionWhole);
    // Setting 882 here puts the next tick 882 frames after this one.
    song->samplesPerTick = 882;
}

TEST(BlockRenderer, TicksFallAtFixedFrameDistancesAcrossBlocks)
{
    initMixer(44100);
    std::vector<int16_t> data(20000 + 8, 0);
    MixSample sample{};
    sample.data = data.data();
    sample.length = 20000;
    sample.loopLength = 20000;
    sample.loopType = LoopNone;
    mixVoices[0].sample = &sample;
    Song song{};
    song.tickCallback = recordTick;
    tickFrames.clear();
    std::vector<float> region(2 * 884);
    mixBlock(&song, region.data(), 884);
    // The first block ticks at frame 0 and at 882. Its last two frames leave 882 - 2 = 880 frames
    // until the next tick.
    EXPECT_EQ(tickFrames, (std::vector<uint32_t>{0, 882}));
    EXPECT_EQ(song.samplesUntilTick, 880);
    mixBlock(&song, region.data(), 884);
    EXPECT_EQ(tickFrames, (std::vector<uint32_t>{0, 882, 1764}));
    // The second block ticks at 1764 = 2 × 882, and 1768 - 1764 = 4 frames later 878 remain.
    EXPECT_EQ(song.samplesUntilTick, 878);
    EXPECT_EQ(mixVoices[0].positionWhole, 1768u);
}

class MixingPass : public ::testing::Test {
protected:
    Song song{};
    MusicStream stream;
    std::vector<float> accumulator;
    void SetUp() override
    {
        openMusicStream(stream, 44100, nullptr);
        initMixer(44100);
        song.samplesPerTick = 882;
        // The test owns the accumulator: two floats per ring frame. TearDown clears the pointers
        // so the stream keeps none into this vector.
        accumulator.assign(size_t(stream.ringFrames) * 2, 0.0f);
        stream.accumulator = accumulator.data();
        stream.song = &song;
    }
    void TearDown() override
    {
        stream.accumulator = nullptr;
        stream.song = nullptr;
    }
};

TEST_F(MixingPass, RendersTheBlocksTheCursorHasLeft)
{
    // The cursor is in bytes, and one block is 884 frames of 4 bytes. The cursor's block is the
    // cursor divided by this value, taken within the ring.
    const uint32_t block = 884 * 4;
    struct Case {
        const char* name;
        uint32_t cursor;
        int next, rendered, after;
    } cases[] = {
        {"steady state", 5 * block + 100, 5, 0, 5},
        {"behind the cursor", 5 * block, 2, 3, 5},
        {"cursor in block 0 renders up to the end of the ring", 17, 57, 43, 0},
        {"cursor in block 1 catches up across the wrap", block + 4, 99, 2, 1},
        {"cursor in block 1 from block 0", block, 0, 1, 1},
        {"behind across the wrap with the cursor past block 1", 5 * block, 99, 0, 99},
        {"cursor past the end of the ring wraps", 88400 * 4 + 3 * block, 1, 2, 3},
    };
    for (const Case& c : cases) {
        stream.nextBlock = c.next;
        EXPECT_EQ(renderDueBlocks(stream, c.cursor), c.rendered) << c.name;
        EXPECT_EQ(stream.nextBlock, c.after) << c.name;
    }
}

// Where no mixing thread runs, the platform keeps the ring full itself, from
// wherever the device's play cursor stands.
TEST(StreamByHand, KeepStreamFullFollowsTheDevicesCursor)
{
    // With no song attached, keepStreamFull renders nothing. Three device mixes of 884 frames move
    // the cursor to block 3, so blocks 0–2 are due, and a second call straight after finds nothing
    // due.
    SoftwareSoundDevice device;
    MusicStream stream;
    ASSERT_TRUE(openMusicStream(stream, 44100, &device));
    EXPECT_EQ(keepStreamFull(stream), 0); // no song: nothing to render
    Song song{};
    song.samplesPerTick = 882;
    std::vector<float> accumulator(size_t(stream.ringFrames) * 2);
    stream.accumulator = accumulator.data();
    stream.song = &song;
    std::vector<int16_t> out(2 * 884);
    for (int i = 0; i < 3; ++i)
        mixSoundDevice(device, out.data(), 884);
    EXPECT_EQ(keepStreamFull(stream), 3);
    EXPECT_EQ(stream.nextBlock, 3);
    EXPECT_EQ(keepStreamFull(stream), 0);
    stream.accumulator = nullptr;
    stream.song = nullptr;
    closeMusicStream(stream);
}

class Stream : public ::testing::Test {
protected:
    SoftwareSoundDevice device;
    MusicStream stream;
    TestSong t;
    void SetUp() override
    {
        ASSERT_TRUE(openMusicStream(stream, 44100, &device));
        // Two patterns of 16 rows each, with a note on every second row: channel 0 of pattern 0
        // and channel 1 of pattern 1. Pattern 1 also carries effect 8 with parameter 16 × row.
        buildSong(t, 2, {16, 16});
        const int number = addInstrument(t, 700);
        for (int row = 0; row < 16; row += 2) {
            cellAt(t, 0, row, 0) = PatternCell{uint8_t(37 + row), uint8_t(number), 0, 0, 0};
            cellAt(t, 1, row, 1) = PatternCell{uint8_t(49 + row), uint8_t(number), 0, 0x08, uint8_t(16 * row)};
        }
    }
    void TearDown() override { closeMusicStream(stream); }
    SoftwareSoundBuffer& buffer() { return *static_cast<SoftwareSoundBuffer*>(stream.buffer); }
};

TEST_F(Stream, StartSongPrefillsTheRingWithWhatTheBlockRendererMakes)
{
    // The reference: the same song rendered block after block into memory.
    initMixer(44100);
    // The reference is rendered from the same start argument, 1, that startSong receives below,
    // over all 100 blocks.
    resetPlayback(&t.song, 1, 44100);
    const int32_t blockFrames = stream.blockFrames;
    std::vector<float> floats(size_t(stream.ringFrames) * 2);
    for (int k = 0; k < stream.ringBlocks; ++k)
        mixBlock(&t.song, floats.data() + size_t(k) * 2 * size_t(blockFrames), blockFrames);
    std::vector<int16_t> expected(floats.size());
    convertToPcm16(expected.data(), floats.data(), stream.ringFrames);

    // The mixer is reset again so that both renders start from the same mixer state.
    initMixer(44100);
    ASSERT_TRUE(startSong(stream, &t.song, 1));
    EXPECT_TRUE(stream.mixThread.joinable());
    stopSong(stream);
    EXPECT_FALSE(stream.mixThread.joinable());
    // The device is never mixed here, so the cursor stays at 0 and the thread has no block to
    // rewrite before stopSong. The buffer therefore holds exactly the prefill.
    EXPECT_EQ(std::memcmp(buffer().samples.get(), expected.data(), expected.size() * 2), 0);
    int nonZero = 0;
    for (int16_t x : expected)
        nonZero += x != 0;
    // Requiring more nonzero samples than ring frames keeps the comparison from passing on
    // silence.
    EXPECT_GT(nonZero, stream.ringFrames);
}

TEST_F(Stream, MixingThreadFollowsThePlayCursor)
{
    ASSERT_TRUE(startSong(stream, &t.song, 0));
    std::vector<int16_t> out(2 * 884);
    // Ten mixes of 884 frames put the cursor at block 10, so blocks 0–9 become due.
    for (int i = 0; i < 10; ++i)
        mixSoundDevice(device, out.data(), 884);
    // The thread looks every 5 ms; nextBlock is its own until it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopSong(stream);
    // nextBlock is read only after stopSong has ended the thread.
    EXPECT_EQ(stream.nextBlock, 10);
}

TEST_F(Stream, StartAndStopEdgeCases)
{
    EXPECT_FALSE(startSong(stream, nullptr, 0));
    EXPECT_FALSE(stream.mixThread.joinable());
    ASSERT_TRUE(startSong(stream, &t.song, 0));
    ASSERT_NE(stream.accumulator, nullptr);
    // The accumulator that startSong sets up is 16-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.accumulator) % 16, 0u);
    EXPECT_EQ(stream.song, &t.song);
    // Restarting while playing ends the thread first and renders the ring anew.
    ASSERT_TRUE(startSong(stream, &t.song, 1));
    EXPECT_EQ(stream.nextBlock, 0);
    stopSong(stream);
    EXPECT_EQ(stream.accumulator, nullptr);
    EXPECT_EQ(stream.song, nullptr);
    // A second stop, with no thread running, leaves the stream as it was.
    stopSong(stream);
    EXPECT_FALSE(stream.mixThread.joinable());
    // A stream without a ring starts nothing.
    MusicStream closed;
    EXPECT_FALSE(startSong(closed, &t.song, 0));
    EXPECT_EQ(closed.song, nullptr);
}

// Runs under ThreadSanitizer in the sanitizer build: songs start and stop while
// the mixing thread renders and the device's own thread plays the buffer.
TEST_F(Stream, StartsAndStopsWhileTheDeviceMixes)
{
    std::atomic<bool> running{true};
    // The device thread mixes 512 frames every 2 ms. running is atomic so that the thread sees the
    // store made on the main thread.
    std::thread deviceThread([&] {
        std::vector<int16_t> out(2 * 512);
        while (running.load()) {
            mixSoundDevice(device, out.data(), 512);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(startSong(stream, &t.song, i % 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // Stopping only on i = 0, 3, 6 and 9 means the other starts come while a song is already
        // playing, which exercises the restart path.
        if (i % 3 == 0)
            stopSong(stream);
    }
    stopSong(stream);
    running.store(false);
    deviceThread.join();
    EXPECT_FALSE(stream.mixThread.joinable());
}

} // namespace
