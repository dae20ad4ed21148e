/*
 * Exercises the software mixer. A test creates buffers with a PCM format and a byte size, fills
 * them through lock and unlock, and starts them with play. mixSoundDevice then sums every playing
 * buffer into interleaved 16-bit stereo frames. The fixture owns one device per test and reads
 * results through mix, so checks look at left samples at even indices and right samples at odd
 * ones. Buffer positions are byte offsets, which is why frame counts are doubled for mono and
 * quadrupled for stereo.
 */
#include "audio/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr PcmFormat mono44k{1, 44100, 16};
constexpr PcmFormat stereo44k{2, 44100, 16};

struct SoftwareDeviceTest : ::testing::Test {
    SoftwareSoundDevice device;

    // Stereo output frames, left then right.
    std::vector<int16_t> mix(uint32_t frames)
    {
        // Two int16 samples per frame, because the output is stereo even when only mono buffers
        // play.
        std::vector<int16_t> out(2 * frames);
        mixSoundDevice(device, out.data(), frames);
        return out;
    }

    // A buffer whose samples are given by value(i), written through a whole-buffer lock.
    SoundBuffer* filledBuffer(const PcmFormat& format, uint32_t samples, int16_t (*value)(uint32_t))
    {
        // Two bytes per 16-bit sample; for stereo, samples counts both channels, so 100 samples
        // are 50 frames.
        SoundBuffer* buffer = device.createBuffer(format, 2 * samples);
        EXPECT_NE(buffer, nullptr);
        void *region1, *region2;
        uint32_t size1, size2;
        // Offset 0 with length 0 locks the whole buffer, so region1 alone must cover all of it.
        EXPECT_TRUE(buffer->lock(0, 0, &region1, &size1, &region2, &size2));
        EXPECT_EQ(size1, 2 * samples);
        auto* pcm = static_cast<int16_t*>(region1);
        for (uint32_t i = 0; i < samples; ++i)
            pcm[i] = value(i);
        buffer->unlock(region1, size1, region2, size2);
        return buffer;
    }
};

// Distinct, nonzero values per index, so an output sample shows which source frame it came from.
int16_t ramp(uint32_t i)
{
    return int16_t(100 + i);
}

TEST_F(SoftwareDeviceTest, NewBufferIsSilentAndStopped)
{
    // 400 stereo bytes are 100 frames; mixing 150 also covers the time after the one-shot end,
    // which must stay silent too.
    SoundBuffer* buffer = device.createBuffer(stereo44k, 400);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getCurrentPosition(), 0u);
    buffer->play(false);
    for (int16_t sample : mix(150))
        EXPECT_EQ(sample, 0);
}

// Each case departs from a playable format in one respect: three channels, 8-bit samples, a very
// low rate, zero bytes, 402 bytes (not a whole number of 4-byte stereo frames), and a very high
// rate.
TEST_F(SoftwareDeviceTest, RefusesFormatsItCannotPlay)
{
    struct Case {
        PcmFormat format;
        uint32_t bytes;
    } cases[] = {
        {{3, 44100, 16}, 600}, {{1, 44100, 8}, 100},  {{1, 50, 16}, 100},
        {{1, 44100, 16}, 0},   {{2, 44100, 16}, 402}, {{1, 300000, 16}, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device.createBuffer(c.format, c.bytes), nullptr) << c.bytes;
}

TEST_F(SoftwareDeviceTest, LockWrapsIntoTwoRegions)
{
    SoundBuffer* buffer = device.createBuffer(stereo44k, 400);
    void *region1, *region2;
    uint32_t size1, size2;
    // Bytes 360..399 fit before the 400-byte end, and the remaining 40 continue at offset 0 in
    // region2.
    ASSERT_TRUE(buffer->lock(360, 80, &region1, &size1, &region2, &size2));
    EXPECT_EQ(size1, 40u);
    EXPECT_EQ(size2, 40u);
    ASSERT_NE(region2, nullptr);
    for (int i = 0; i < 20; ++i)
        static_cast<int16_t*>(region1)[i] = int16_t(1000 + i);
    for (int i = 0; i < 20; ++i)
        static_cast<int16_t*>(region2)[i] = int16_t(2000 + i);
    buffer->unlock(region1, size1, region2, size2);

    // Frames 90..99 hold the first region, frames 0..9 the second.
    buffer->setCurrentPosition(360);
    buffer->play(true);
    // 20 stereo frames give 40 samples, and because source and output are both interleaved stereo,
    // they come out in the order written.
    std::vector<int16_t> out = mix(20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[i], 1000 + i);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[20 + i], 2000 + i);
}

TEST_F(SoftwareDeviceTest, LockWithoutWrapHasNoSecondRegion)
{
    SoundBuffer* buffer = device.createBuffer(stereo44k, 400);
    void *region1, *region2;
    uint32_t size1, size2;
    // 100 + 200 ends at byte 300, inside the 400-byte buffer, so nothing wraps.
    ASSERT_TRUE(buffer->lock(100, 200, &region1, &size1, &region2, &size2));
    EXPECT_EQ(size1, 200u);
    EXPECT_EQ(region2, nullptr);
    EXPECT_EQ(size2, 0u);
    buffer->unlock(region1, size1, region2, size2);
}

TEST_F(SoftwareDeviceTest, LockOfZeroBytesIsTheWholeBuffer)
{
    SoundBuffer* buffer = device.createBuffer(mono44k, 400);
    void *region1, *region2;
    uint32_t size1, size2;
    // The offset 123 is ignored when the length is zero.
    ASSERT_TRUE(buffer->lock(123, 0, &region1, &size1, &region2, &size2));
    EXPECT_EQ(size1, 400u);
    EXPECT_EQ(region2, nullptr);
    EXPECT_EQ(size2, 0u);
    buffer->unlock(region1, size1, region2, size2);
}

TEST_F(SoftwareDeviceTest, LockRefusesRangesOutsideTheBuffer)
{
    SoundBuffer* buffer = device.createBuffer(mono44k, 400);
    // Non-null sentinels and sizes of 7 show that a refused lock clears the out pointers rather
    // than leaving them untouched.
    void *region1 = &device, *region2 = &device;
    uint32_t size1 = 7, size2 = 7;
    // An offset equal to the size is past the end; the second call asks for one byte more than the
    // buffer holds.
    EXPECT_FALSE(buffer->lock(400, 4, &region1, &size1, &region2, &size2));
    EXPECT_EQ(region1, nullptr);
    EXPECT_EQ(region2, nullptr);
    EXPECT_FALSE(buffer->lock(0, 401, &region1, &size1, &region2, &size2));
}

TEST_F(SoftwareDeviceTest, UnwrittenBytesOfALockKeepTheirContent)
{
    SoundBuffer* buffer = filledBuffer(mono44k, 100, ramp);
    void *region1, *region2;
    uint32_t size1, size2;
    ASSERT_TRUE(buffer->lock(20, 20, &region1, &size1, &region2, &size2));
    // Byte offset 20 of a mono buffer is sample 10, so only output frame 10 changes; the other 99
    // frames show that the lock did not clear its region.
    static_cast<int16_t*>(region1)[0] = -5;
    buffer->unlock(region1, size1, region2, size2);
    buffer->play(false);
    std::vector<int16_t> out = mix(100);
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(out[2 * i], i == 10 ? -5 : ramp(i)) << i;
}

TEST_F(SoftwareDeviceTest, MonoPlaysOnBothChannelsStereoKeepsThemApart)
{
    filledBuffer(mono44k, 50, ramp)->play(false);
    // Even-indexed samples are left, so left is +3000 and right is -3000 for all 50 frames, and
    // the mono ramp adds to both.
    SoundBuffer* stereo = filledBuffer(stereo44k, 100, [](uint32_t i) { return int16_t(i % 2 ? -3000 : 3000); });
    stereo->play(false);
    std::vector<int16_t> out = mix(50);
    for (uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(out[2 * i], ramp(i) + 3000);
        EXPECT_EQ(out[2 * i + 1], ramp(i) - 3000);
    }
}

TEST_F(SoftwareDeviceTest, LoopingCursorWrapsAtTheEnd)
{
    SoundBuffer* buffer = filledBuffer(mono44k, 100, ramp);
    buffer->play(true);
    // 250 frames play the 100-frame buffer twice and stop halfway through the third pass, at frame
    // 50, which is byte 100.
    std::vector<int16_t> out = mix(250);
    for (uint32_t i = 0; i < 250; ++i)
        ASSERT_EQ(out[2 * i], ramp(i % 100)) << i;
    EXPECT_EQ(buffer->getCurrentPosition(), 2u * 50);
}

TEST_F(SoftwareDeviceTest, OneShotStopsAtTheEndAndRestartsFromThePositionLastSet)
{
    SoundBuffer* buffer = filledBuffer(mono44k, 100, ramp);
    // Byte 20 is frame 10, so 90 frames sound before the end and output frames 90..199 are silent.
    buffer->setCurrentPosition(2 * 10);
    buffer->play(false);
    std::vector<int16_t> out = mix(200);
    for (uint32_t i = 0; i < 90; ++i)
        ASSERT_EQ(out[2 * i], ramp(10 + i)) << i;
    for (uint32_t i = 90; i < 200; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    // After a one-shot end, the cursor returns to the position set before play, not to zero or to
    // the end.
    EXPECT_EQ(buffer->getCurrentPosition(), 2u * 10);

    buffer->play(false);
    out = mix(5);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[2 * i], ramp(10 + i));
}

TEST_F(SoftwareDeviceTest, StopHoldsThePositionAndPlayResumes)
{
    SoundBuffer* buffer = filledBuffer(mono44k, 100, ramp);
    buffer->play(false);
    mix(30);
    buffer->stop();
    for (int16_t sample : mix(10))
        EXPECT_EQ(sample, 0);
    // 30 mono frames are 60 bytes; stop keeps that position, so the next play resumes at frame 30.
    EXPECT_EQ(buffer->getCurrentPosition(), 2u * 30);
    buffer->play(false);
    EXPECT_EQ(mix(1)[0], ramp(30));
}

TEST_F(SoftwareDeviceTest, FrequencyChangesPitchAndDuration)
{
    struct Case {
        uint32_t frequency;
        uint32_t sourceFrames;
    } cases[] = {{44100, 22050}, {54100, 22050}, {22050, 1000}, {88200, 1000}};
    for (const Case& c : cases) {
        // A constant value passes through interpolation unchanged, so counting samples equal to
        // 1000 measures duration alone.
        SoundBuffer* buffer = filledBuffer(mono44k, c.sourceFrames, [](uint32_t) { return int16_t(1000); });
        buffer->setFrequency(c.frequency);
        buffer->play(false);
        // Twice the source length plus 10 lets even the half-rate case, which doubles the length,
        // end in silence.
        std::vector<int16_t> out = mix(2 * c.sourceFrames + 10);
        uint32_t sounding = 0;
        while (out[2 * sounding] == 1000)
            ++sounding;
        for (uint32_t i = sounding; i < out.size() / 2; ++i)
            ASSERT_EQ(out[2 * i], 0) << c.frequency << " " << i;
        double expected = double(c.sourceFrames) * 44100 / c.frequency;
        EXPECT_NEAR(sounding, expected, 1.0) << c.frequency;
        device.releaseBuffer(buffer);
    }
}

TEST_F(SoftwareDeviceTest, ResamplingInterpolatesBetweenFrames)
{
    SoundBuffer* buffer = filledBuffer(mono44k, 4, [](uint32_t i) { return int16_t(i * 1000); });
    // Half rate advances half a source frame per output frame, so odd outputs fall midway between
    // neighbours; for example, output 1 is halfway from 0 to 1000.
    buffer->setFrequency(22050);
    buffer->play(false);
    std::vector<int16_t> out = mix(8);
    // The last output, half a frame past the final sample, holds 3000 instead of blending toward
    // silence.
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;
}

TEST_F(SoftwareDeviceTest, SumIsClippedToSixteenBits)
{
    struct Case {
        int16_t a, b;
        int16_t sum;
    } cases[] = {{30000, 30000, 32767}, {-30000, -30000, -32768}, {30000, -30000, 0}, {20000, 12767, 32767}};
    for (const Case& c : cases) {
        SoundBuffer* first = device.createBuffer(mono44k, 2);
        SoundBuffer* second = device.createBuffer(mono44k, 2);
        for (auto [buffer, value] : {std::pair{first, c.a}, std::pair{second, c.b}}) {
            void *region1, *region2;
            uint32_t size1, size2;
            ASSERT_TRUE(buffer->lock(0, 0, &region1, &size1, &region2, &size2));
            // Two bytes copy the single int16 sample that fills each 2-byte buffer.
            std::memcpy(region1, &value, 2);
            buffer->unlock(region1, size1, region2, size2);
            buffer->play(false);
        }
        std::vector<int16_t> out = mix(1);
        // A mono sum reaches both output channels equally.
        EXPECT_EQ(out[0], c.sum);
        EXPECT_EQ(out[1], c.sum);
        device.releaseBuffer(first);
        device.releaseBuffer(second);
    }
}

TEST_F(SoftwareDeviceTest, ReleasedBufferFallsSilentAndFreesItsSlot)
{
    std::vector<SoundBuffer*> buffers;
    // Filling every slot makes the next create fail, showing that the limit counts live buffers.
    for (int i = 0; i < softwareBufferLimit; ++i)
        buffers.push_back(device.createBuffer(mono44k, 2));
    EXPECT_EQ(device.createBuffer(mono44k, 2), nullptr);
    // Freeing one slot lets filledBuffer succeed below; a null pointer is also passed to
    // releaseBuffer.
    device.releaseBuffer(buffers[3]);
    device.releaseBuffer(nullptr);
    SoundBuffer* loud = filledBuffer(mono44k, 10, ramp);
    ASSERT_NE(loud, nullptr);
    loud->play(true);
    EXPECT_EQ(mix(1)[0], ramp(0));
    device.releaseBuffer(loud);
    // A looping buffer would otherwise sound forever, so zero here shows that release removes it
    // from the mix.
    EXPECT_EQ(mix(1)[0], 0);
}

// Buffers played, locked and written from two threads while a third mixes, as
// the game thread, the main thread and the music's writer do around the audio
// callback. Run under ThreadSanitizer this finds unguarded sharing.
TEST_F(SoftwareDeviceTest, ThreadsPlayAndWriteWhileTheMixerRuns)
{
    // 16384 stereo bytes are 4096 frames, played in a loop as a streamed track.
    SoundBuffer* stream = device.createBuffer(stereo44k, 4 * 4096);
    SoundBuffer* effect = filledBuffer(mono44k, 2000, ramp);
    stream->play(true);
    std::atomic<bool> done{false};
    std::atomic<int64_t> mixed{0};
    std::thread mixer([&] {
        std::vector<int16_t> out(2 * 512);
        while (!done.load()) {
            mixSoundDevice(device, out.data(), 512);
            mixed += 512;
        }
    });
    std::thread writer([&] {
        for (int pass = 0; pass < 400; ++pass) {
            uint32_t cursor = stream->getCurrentPosition();
            void *region1, *region2;
            uint32_t size1, size2;
            // Writes 8192 bytes starting 4096 bytes ahead of the play cursor, wrapped modulo the
            // buffer size, so some passes split into two regions.
            if (stream->lock((cursor + 4096) % (4 * 4096), 8192, &region1, &size1, &region2, &size2)) {
                std::memset(region1, pass, size1);
                if (region2)
                    std::memset(region2, pass, size2);
                stream->unlock(region1, size1, region2, size2);
            }
        }
    });
    std::thread player([&] {
        for (int i = 0; i < 400; ++i) {
            effect->setFrequency(44100 + 2000 * (i % 6));
            effect->setCurrentPosition(0);
            effect->play(false);
            SoundBuffer* extra = device.createBuffer(mono44k, 64);
            if (extra)
                extra->play(true);
            // extra may be null once the buffer limit is reached, and it is released either way.
            device.releaseBuffer(extra);
        }
    });
    writer.join();
    player.join();
    // Waits for at least 4096 mixed frames, one full loop of the stream, before stopping the
    // mixer.
    while (mixed.load() < 4096)
        std::this_thread::yield();
    done = true;
    mixer.join();
    // The byte cursor of a looping buffer stays below its size.
    EXPECT_LT(stream->getCurrentPosition(), 4u * 4096);
    EXPECT_GE(mixed.load(), 4096);
}

} // namespace
