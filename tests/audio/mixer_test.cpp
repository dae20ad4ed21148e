/*
 * Tests the sample mixer through its global voice array. Each test sets MixVoice entries directly,
 * calls mixFrames to add stereo floats into a buffer, and checks both the output and the voice's
 * state afterwards. The fixture calls initMixer(44100) before each test; this resets every voice
 * and sets the gain ramp to 128 frames. Positions and steps are 32.32 values split into a whole
 * word and a fraction word. The tests check that forward and bidirectional loop wraps, turns and
 * gain ramps fall on the same frame however the frames are split across calls. convertToPcm16 is
 * tested last, for rounding and clipping.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio.h"

namespace {

// A sample with the loader's layout: length frames, the guard at the loop end,
// 8 zeroed frames after the data.
struct TestSample {
    // The frames plus 8 spare; sample points into this storage, so a TestSample must outlive any
    // voice playing it.
    std::vector<int16_t> storage;
    MixSample sample{};
};

void makeSample(TestSample& t, const std::vector<int16_t>& frames, uint8_t loopType, int32_t loopStart,
                int32_t loopLength)
{
    // The eight zero frames after the data give interpolation something to read just past the last
    // frame.
    t.storage.assign(frames.size() + 8, 0);
    std::copy(frames.begin(), frames.end(), t.storage.begin());
    t.sample = MixSample{};
    t.sample.data = t.storage.data();
    t.sample.length = int32_t(frames.size());
    t.sample.loopType = loopType;
    // An unlooped sample is described as one loop spanning its whole length.
    if (loopType == LoopNone) {
        t.sample.loopStart = 0;
        t.sample.loopLength = t.sample.length;
    } else {
        t.sample.loopStart = loopStart;
        t.sample.loopLength = loopLength;
        const int32_t end = loopStart + loopLength;
        // A guard frame at the loop end lets the last frame before the end interpolate correctly.
        // A forward loop repeats its first frame there, so it blends toward where the wrap goes:
        // loop 100..149 gets storage[150] = frames[100]. Other looped samples repeat their last
        // frame.
        t.storage[size_t(end)] = loopType == LoopForward ? frames[size_t(loopStart)] : frames[size_t(end - 1)];
    }
}

std::vector<int16_t> ramp(int count, int scale)
{
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = int16_t(i * scale);
    return v;
}

std::vector<int16_t> constant(int count, int16_t value)
{
    return std::vector<int16_t>(size_t(count), value);
}

// A voice at full, settled gain on both sides, playing from position 0.
MixVoice& startVoice(int index, const MixSample& sample, uint32_t stepWhole, uint32_t stepFraction)
{
    MixVoice& v = mixVoices[index];
    v.sample = &sample;
    v.stepWhole = int32_t(stepWhole);
    v.stepFraction = stepFraction;
    v.direction = DirectionForward;
    // Gain 255 is full scale. With the target, the gain in force and the ramp target all equal,
    // the voice starts settled; later tests change one of them to start a ramp.
    v.leftTarget = v.rightTarget = v.leftGain = v.rightGain = 255;
    v.rampLeftTarget = v.rampRightTarget = 255;
    return v;
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override { initMixer(44100); }
};

TEST_F(Mixer, InitGivesEveryVoiceUnitStepAndRampOf128Frames)
{
    // Dirties a voice with a non-null sample and a gain, so the checks below show initMixer clears
    // them.
    mixVoices[3].sample = reinterpret_cast<const MixSample*>(&mixVoices);
    mixVoices[3].leftGain = 9;
    initMixer(44100);
    EXPECT_EQ(rampFrames, 128);
    EXPECT_FLOAT_EQ(rampFrameReciprocal, 1.0f / 128);
    for (const MixVoice& v : mixVoices) {
        EXPECT_EQ(v.stepWhole, 1);
        EXPECT_EQ(v.stepFraction, 0u);
        EXPECT_EQ(v.sample, nullptr);
        EXPECT_EQ(v.leftGain, 0);
    }
    // The ramp length follows the rate: 128 frames at 44100, 64 at 22050.
    initMixer(22050);
    EXPECT_EQ(rampFrames, 64);
}

TEST_F(Mixer, UnitStepReproducesTheSampleAndHalfStepGivesMidpoints)
{
    TestSample t;
    makeSample(t, ramp(64, 10), LoopNone, 0, 0);
    struct Case {
        uint32_t whole, fraction;
        float expected[6];
    } cases[] = {
        {1, 0, {0, 10, 20, 30, 40, 50}},
        {0, 0x80000000u, {0, 5, 10, 15, 20, 25}},
        {0, 0x40000000u, {0, 2.5f, 5, 7.5f, 10, 12.5f}},
    };
    for (const Case& c : cases) {
        initMixer(44100);
        startVoice(0, t.sample, c.whole, c.fraction);
        float out[12] = {};
        mixFrames(out, 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(out[2 * i], c.expected[i]) << "frame " << i << " step " << c.whole << "." << c.fraction;
            EXPECT_FLOAT_EQ(out[2 * i + 1], c.expected[i]);
        }
    }
}

TEST_F(Mixer, GainsWeightLeftAndRightAndVoicesAdd)
{
    TestSample t;
    makeSample(t, constant(100, 1000), LoopNone, 0, 0);
    MixVoice& a = startVoice(0, t.sample, 1, 0);
    a.leftTarget = a.leftGain = a.rampLeftTarget = 51;
    a.rightTarget = a.rightGain = a.rampRightTarget = 0;
    MixVoice& b = startVoice(5, t.sample, 1, 0);
    b.leftTarget = b.leftGain = b.rampLeftTarget = 0;
    b.rightTarget = b.rightGain = b.rampRightTarget = 102;
    // The output buffer starts nonzero to show that mixFrames adds to what it holds rather than
    // overwriting it.
    float out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mixFrames(out, 4);
    for (int i = 0; i < 4; ++i) {
        // Gain 51 of 255 is 0.2, so the constant 1000 adds 200 on the left; 102 of 255 is 0.4,
        // adding 400 on the right.
        EXPECT_NEAR(out[2 * i], 2 * i + 1 + 200.0f, 1e-3f);
        EXPECT_NEAR(out[2 * i + 1], 2 * i + 2 + 400.0f, 1e-3f);
    }
}

TEST_F(Mixer, GainRampFromZeroReachesFullScaleAfter128Frames)
{
    TestSample t;
    makeSample(t, constant(1000, 1000), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    v.leftGain = v.rightGain = 0;
    // The left gain and ramp target start at 0 against a target of 255, which starts a ramp up; a
    // right target of 0 keeps the right channel silent.
    v.rampLeftTarget = v.rampRightTarget = 0;
    v.rightTarget = 0;
    std::vector<float> out(2 * 200);
    mixFrames(out.data(), 200);
    for (int i = 0; i < 200; ++i) {
        // Frame i of the ramp plays at i/128 of full gain: frame 64 gives 500.
        const float gain = i < 128 ? float(i) / 128 : 1.0f;
        EXPECT_NEAR(out[size_t(2 * i)], 1000 * gain, 0.01f) << "frame " << i;
        EXPECT_EQ(out[size_t(2 * i + 1)], 0.0f);
    }
    EXPECT_EQ(v.leftGain, 255);
    EXPECT_EQ(v.rampFramesRemaining, 0);
}

TEST_F(Mixer, RampCarriesIntoTheNextBlockWithTheSameIncrements)
{
    TestSample t;
    makeSample(t, constant(1000, 1000), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    v.leftGain = v.rightGain = 0;
    v.rampLeftTarget = v.rampRightTarget = 0;
    std::vector<float> first(2 * 100), second(2 * 40);
    mixFrames(first.data(), 100);
    // 100 of the 128 ramp frames are used, leaving 28 for the next call.
    EXPECT_EQ(v.rampFramesRemaining, 28);
    const float step = v.leftGainStep;
    EXPECT_FLOAT_EQ(step, 1.0f / 128);
    // The gain in force is kept as a byte between calls.
    EXPECT_EQ(v.leftGain, uint8_t(std::lround(100.0 / 128 * 255)));
    // The second call continues from the stored byte gain with the kept step, not from the exact
    // float gain the ramp had reached.
    const float start = v.leftGain / 255.0f;
    mixFrames(second.data(), 40);
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR(second[size_t(2 * i)], 1000 * (start + float(i) * step), 0.01f) << "frame " << i;
    for (int i = 28; i < 40; ++i)
        EXPECT_NEAR(second[size_t(2 * i)], 1000.0f, 1e-3f) << "frame " << i;
    EXPECT_EQ(v.rampFramesRemaining, 0);
    EXPECT_EQ(v.leftGain, 255);
}

TEST_F(Mixer, TargetChangeDuringARampStartsANewRampFromTheGainInForce)
{
    TestSample t;
    makeSample(t, constant(1000, 1000), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    v.leftGain = v.rightGain = 0;
    v.rampLeftTarget = v.rampRightTarget = 0;
    float out[2 * 64] = {};
    mixFrames(out, 64);
    // After 64 of 128 frames the gain is 64/128·255 = 127.5, kept as 128.
    ASSERT_EQ(v.leftGain, 128);
    v.leftTarget = v.rightTarget = 0;
    mixFrames(out, 1);
    EXPECT_EQ(v.rampFramesRemaining, 127);
    // The new ramp runs from 128 down to 0 over 128 frames, a step of 128/255 of unit gain spread
    // over 128 frames; one frame of it has already played.
    EXPECT_FLOAT_EQ(v.leftGainStep, -128.0f / 255 / 128);
}

TEST_F(Mixer, TargetsSetBackToTheGainsInForceEndTheRunningRamp)
{
    TestSample t;
    makeSample(t, constant(1000, 1000), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    v.leftGain = v.rightGain = 0;
    v.rampLeftTarget = v.rampRightTarget = 0;
    float out[2 * 300] = {};
    mixFrames(out, 64);
    // Setting the targets to the gains in force after 64 frames stops the ramp at that level, so
    // the 300 frames after it stay flat.
    v.leftTarget = v.leftGain;
    v.rightTarget = v.rightGain;
    std::memset(out, 0, sizeof out);
    mixFrames(out, 300);
    EXPECT_EQ(v.rampFramesRemaining, 0);
    for (int i = 0; i < 300; ++i)
        EXPECT_NEAR(out[2 * i], 1000.0f * v.leftTarget / 255, 1e-2f) << "frame " << i;
}

// Position sequence of a voice, read back from a sample whose value is its index.
std::vector<float> positionsPlayed(const MixSample& sample, uint32_t start, int frames, int chunk)
{
    // The mixer is reset on each call, so the sequences from different chunk sizes all start
    // alike.
    initMixer(44100);
    MixVoice& v = startVoice(0, sample, 1, 0);
    // Callers use a ramp of scale 1, so each output value equals the index of the position read.
    v.positionWhole = start;
    std::vector<float> out(2 * size_t(frames));
    for (int done = 0; done < frames; done += chunk)
        mixFrames(out.data() + 2 * done, std::min(chunk, frames - done));
    std::vector<float> left;
    for (int i = 0; i < frames; ++i)
        left.push_back(out[size_t(2 * i)]);
    return left;
}

TEST_F(Mixer, ForwardLoopWrapsAtTheExactFrameWhateverTheChunking)
{
    TestSample t;
    makeSample(t, ramp(200, 1), LoopForward, 100, 50);
    // Chunk sizes around the loop length of 50 put the wrap at a call boundary, just before one
    // and just after one.
    for (int chunk : {1, 7, 49, 50, 51, 300}) {
        const std::vector<float> played = positionsPlayed(t.sample, 0, 300, chunk);
        for (int i = 0; i < 300; ++i) {
            // Frames 0..149 read straight through. From frame 150 the loop 100..149 repeats, so
            // frame 150 reads 100 and frame 200 reads 100 again.
            const int expected = i < 150 ? i : 100 + (i - 150) % 50;
            ASSERT_EQ(played[size_t(i)], float(expected)) << "frame " << i << " chunk " << chunk;
        }
    }
}

// The value a voice reads at a position, interpolated as the mixer does, from
// the sample's storage with its guard.
double valueAt(const TestSample& t, double position)
{
    const size_t whole = size_t(position);
    const double s0 = t.storage[whole];
    const double s1 = t.storage[whole + 1];
    // Linear interpolation between neighbouring stored frames, guard included: position 149.5 in
    // loop 100..149 reads halfway from 149 to the guard copy of 100.
    return s0 + (position - double(whole)) * (s1 - s0);
}

// Loops no longer than one step: a single step crosses the end, and may cross
// it several loop lengths over, or land exactly on it. Played one frame per call,
// the position after every frame is seen; the voice starts at 0, before the loop.
TEST_F(Mixer, LoopsShorterThanAStepWrapAtTheExactFrameAndKeepThePositionInside)
{
    TestSample t;
    const struct Case {
        uint8_t loopType;
        int32_t loopLength;
        uint32_t whole, fraction;
    } cases[] = {
        {LoopForward, 1, 3, 0},
        {LoopForward, 1, 8, 0x80000000u},
        {LoopForward, 1, 2, 0x40000000u},
        {LoopForward, 2, 2, 0x80000000u},
        {LoopForward, 2, 5, 0xC0000000u},
        {LoopForward, 2, 3, 0},
        {LoopBidirectional, 1, 3, 0},
        {LoopBidirectional, 1, 8, 0x80000000u},
        {LoopBidirectional, 1, 2, 0x40000000u},
        {LoopBidirectional, 2, 2, 0x80000000u},
        {LoopBidirectional, 2, 5, 0xC0000000u},
        {LoopBidirectional, 2, 3, 0},
    };
    constexpr int32_t loopStart = 4;
    constexpr int frames = 200;
    // One case per call, so that a case stopped by a failed check leaves the others to run.
    const auto play = [&](const Case& c) {
        // Values 100 apart let the interpolated reads tell fractional positions apart.
        makeSample(t, ramp(16, 100), c.loopType, loopStart, c.loopLength);
        const int32_t end = loopStart + c.loopLength;
        const bool forward = c.loopType == LoopForward;
        // The step as a single 32.32 value: whole 2 with fraction 0x80000000 is 2.5 frames.
        const uint64_t step = (uint64_t(c.whole) << 32) | c.fraction;
        const uint64_t startUnits = uint64_t(loopStart) << 32;
        const uint64_t lengthUnits = uint64_t(c.loopLength) << 32;
        const std::string name = std::string(forward ? "forward" : "bidirectional") + " loop of " +
                                 std::to_string(c.loopLength) + ", step " + std::to_string(double(step) / 4294967296.0);
        initMixer(44100);
        MixVoice& v = startVoice(0, t.sample, c.whole, c.fraction);
        std::vector<float> framed(2 * frames);
        for (int n = 0; n < frames; ++n) {
            mixFrames(framed.data() + 2 * n, 1);
            ASSERT_NE(v.sample, nullptr) << name;
            // Where the voice stands after n + 1 frames, as though the sample went
            // on without end, and where that puts it in the loop.
            const uint64_t unfolded = uint64_t(n + 1) * step;
            const uint64_t position = (uint64_t(v.positionWhole) << 32) | v.positionFraction;
            // The position must end strictly below the loop end at 4 plus the loop length.
            ASSERT_LT(v.positionWhole, uint32_t(end)) << name << ", frame " << n;
            if (unfolded >= startUnits) {
                ASSERT_GE(v.positionWhole, uint32_t(loopStart)) << name << ", frame " << n;
            }
            // Only the forward position has a closed form checked here; the bidirectional position
            // is checked through the value read below.
            if (forward) {
                const uint64_t expected =
                    unfolded < startUnits ? unfolded : startUnits + (unfolded - startUnits) % lengthUnits;
                ASSERT_EQ(position, expected) << name << ", frame " << n;
            }
            // Frame n reads where n steps lead: forward, taken round the loop;
            // bidirectional, folded back and forth across it.
            const double before = double(uint64_t(n) * step) / 4294967296.0;
            double read = before;
            if (before >= loopStart) {
                const double into = before - loopStart;
                if (forward) {
                    read = loopStart + std::fmod(into, double(c.loopLength));
                } else {
                    const double fold = std::fmod(into, 2.0 * c.loopLength);
                    // Folding, traced: with a loop of length 2 at 4, a step 3 into the loop gives
                    // fold 3. That is at least 2, so the read is 6 − (3 − 2) = 5.
                    read = fold < c.loopLength ? loopStart + fold : end - (fold - c.loopLength);
                }
            }
            ASSERT_NEAR(framed[size_t(2 * n)], valueAt(t, read), 0.01) << name << ", frame " << n;
        }
        // In one call the same frames come out, cut at the same boundaries.
        initMixer(44100);
        startVoice(0, t.sample, c.whole, c.fraction);
        std::vector<float> oneCall(2 * frames);
        mixFrames(oneCall.data(), frames);
        EXPECT_EQ(oneCall, framed) << name;
    };
    for (const Case& c : cases)
        play(c);
}

TEST_F(Mixer, LastFrameBeforeAForwardWrapInterpolatesTowardTheLoopStart)
{
    TestSample t;
    makeSample(t, ramp(200, 1), LoopForward, 100, 50);
    MixVoice& v = startVoice(0, t.sample, 0, 0x80000000u);
    v.positionWhole = 149;
    float out[4] = {};
    mixFrames(out, 2);
    EXPECT_FLOAT_EQ(out[0], 149.0f);
    EXPECT_FLOAT_EQ(out[2], 124.5f); // halfway from 149 to the guard copy of 100
    // Position 150 is the loop end and wraps back by the loop length, 150 − 50 = 100.
    EXPECT_EQ(v.positionWhole, 100u);
}

TEST_F(Mixer, BidirectionalLoopTurnsAtBothEnds)
{
    TestSample t;
    makeSample(t, ramp(60, 1), LoopBidirectional, 20, 10);
    initMixer(44100);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    // Loop 20..29, played from 25 at unit step. The expected steps show the position holding on 29
    // and on 20 for one frame as the direction turns.
    v.positionWhole = 25;
    struct Step {
        int frame;
        uint32_t whole;
        int32_t direction;
    } expected[] = {
        {4, 29, DirectionForward},  {5, 29, DirectionBackward}, {6, 28, DirectionBackward}, {14, 20, DirectionBackward},
        {15, 20, DirectionForward}, {16, 21, DirectionForward}, {24, 29, DirectionForward}, {25, 29, DirectionBackward},
    };
    int frame = 0;
    float out[2];
    for (const Step& s : expected) {
        while (frame < s.frame) {
            mixFrames(out, 1);
            ++frame;
        }
        EXPECT_EQ(v.positionWhole, s.whole) << "after " << frame << " frames";
        EXPECT_EQ(v.direction, s.direction) << "after " << frame << " frames";
    }
}

TEST_F(Mixer, BidirectionalLoopGivesTheSameFramesInOneCallAsFrameByFrame)
{
    TestSample t;
    makeSample(t, ramp(60, 100), LoopBidirectional, 20, 10);
    // A zero fraction and a long irregular one, so that turns fall both on and between frames.
    for (uint32_t fraction : {0u, 0x9E3779B9u}) {
        std::vector<float> reference;
        for (int chunk : {1, 13, 400}) {
            initMixer(44100);
            startVoice(0, t.sample, 2, fraction);
            std::vector<float> out(800);
            for (int done = 0; done < 400; done += chunk)
                mixFrames(out.data() + 2 * done, std::min(chunk, 400 - done));
            if (reference.empty())
                reference = out;
            else
                EXPECT_EQ(out, reference) << "chunk " << chunk;
        }
    }
}

// One frame per call takes the plain arithmetic; longer calls take the vector
// path where there is one. Both must give the same sums to the last bit, for
// any step, gain and sample, added onto what the accumulator already holds.
TEST_F(Mixer, SteadyFramesAddTheSameWhateverTheCallLength)
{
    // A linear congruential generator with a fixed seed gives the same 997 pseudo-random samples
    // each run; the upper 16 bits of each state become a sample.
    std::vector<int16_t> noise(997);
    uint32_t seed = 12345;
    for (int16_t& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = int16_t(seed >> 16);
    }
    TestSample t;
    // A forward loop from 100 to the end at 997, so the 884 frames at these steps wrap several
    // times.
    makeSample(t, noise, LoopForward, 100, 897);
    const struct {
        uint32_t whole, fraction;
        uint8_t left, right;
    } cases[] = {{0, 0x5EB851EBu, 37, 200}, {1, 0x9E3779B9u, 255, 1}, {3, 0xE6666666u, 128, 129}};
    for (const auto& c : cases) {
        std::vector<float> reference;
        // Chunks of 3, 4, 5 and 884 split the same 884 frames differently; all must match the
        // chunk-1 result bit for bit.
        for (int chunk : {1, 3, 4, 5, 884}) {
            initMixer(44100);
            MixVoice& v = startVoice(0, t.sample, c.whole, c.fraction);
            v.leftTarget = v.rampLeftTarget = v.leftGain = c.left;
            v.rightTarget = v.rampRightTarget = v.rightGain = c.right;
            std::vector<float> out(2 * 884);
            // A nonzero pattern from −0.9 to 0.9 repeating every 7 values, so the sums are checked
            // on top of existing content.
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = float(int(i % 7) - 3) * 0.3f;
            for (int done = 0; done < 884; done += chunk)
                mixFrames(out.data() + 2 * done, std::min(chunk, 884 - done));
            if (reference.empty())
                reference = out;
            else
                ASSERT_EQ(out, reference) << "step " << c.whole << " chunk " << chunk;
        }
    }
}

TEST_F(Mixer, UnloopedSampleEndsAfterItsLength)
{
    TestSample t;
    makeSample(t, constant(1000, 500), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    std::vector<float> out(2 * 1010);
    mixFrames(out.data(), 1010);
    // The last frame, 999, still plays; from frame 1000 the voice is silent, with its sample
    // cleared and its position reset.
    EXPECT_EQ(out[2 * 999], 500.0f);
    for (int i = 1000; i < 1010; ++i)
        EXPECT_EQ(out[size_t(2 * i)], 0.0f) << "frame " << i;
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.positionWhole, 0u);
}

TEST_F(Mixer, EmptySampleIsSilentAtOnceAndReadsNothing)
{
    // Length 0 and null data: the voice must drop at once without reading anything.
    MixSample empty{};
    MixVoice& v = startVoice(0, empty, 1, 0);
    float out[8] = {};
    mixFrames(out, 4);
    EXPECT_EQ(v.sample, nullptr);
    for (float x : out)
        EXPECT_EQ(x, 0.0f);
}

TEST_F(Mixer, NothingHappensForFrameCountsBelowOne)
{
    TestSample t;
    makeSample(t, constant(100, 100), LoopNone, 0, 0);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    float out[2] = {};
    // Zero and negative counts return before the voice moves or any output is touched.
    mixFrames(out, 0);
    mixFrames(out, -3);
    EXPECT_EQ(v.positionWhole, 0u);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(Mixer, ReflectionAtALoopStartOfZeroStaysInsideTheData)
{
    TestSample t;
    makeSample(t, ramp(16, 100), LoopBidirectional, 0, 10);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    // Whole steps down from 5 land exactly on 0, where the reflection would
    // leave the position 2^-32 below the data.
    v.direction = DirectionBackward;
    v.positionWhole = 5;
    float out[2];
    for (int i = 0; i < 60; ++i) {
        mixFrames(out, 1);
        // Read as signed, so a position wrapped below 0 shows as negative.
        ASSERT_GE(int32_t(v.positionWhole), 0) << "frame " << i;
        ASSERT_LT(v.positionWhole, 11u) << "frame " << i;
    }
}

TEST_F(Mixer, ForwardWrapShortOfTheEndStaysInsideTheSample)
{
    // 255 units before the end the 8.24 frame count is 0: the segment ends
    // short of the boundary and the wrap would fall below sample 0.
    TestSample t;
    makeSample(t, ramp(1000, 1), LoopForward, 0, 1000);
    MixVoice& v = startVoice(0, t.sample, 1, 0);
    v.positionWhole = 999;
    // 255 units of 2^-32 short of the loop end at 1000.
    v.positionFraction = 0xFFFFFFFFu - 254;
    float out[2] = {};
    mixFrames(out, 1);
    EXPECT_EQ(v.positionWhole, 1u);
    // Read at 999 plus nearly one frame, between 999 and the guard copy of sample 0, the frame
    // comes out within 1e-3 of 0.
    EXPECT_NEAR(out[0], 0.0f, 1e-3f);
}

TEST_F(Mixer, BackwardOvershootNeverReadsBeforeSampleZero)
{
    // A step whose low bits the 8.24 count drops: the count comes out one frame
    // long, and that frame would land just below a loop start of 0. Values
    // before the data are a sentinel that must never reach the output.
    std::vector<int16_t> storage(64 + 40, 0);
    // 32 frames of 30000 sit before the zeroed data, so any read below sample 0 would show in the
    // output.
    for (int i = 0; i < 32; ++i)
        storage[size_t(i)] = 30000;
    int16_t* data = storage.data() + 32;
    MixSample s{};
    s.data = data;
    s.length = 40;
    s.loopStart = 0;
    s.loopLength = 40;
    s.loopType = LoopBidirectional;
    // A step of 10 whole frames plus 255 units of 2^-32, moving backward.
    MixVoice& v = startVoice(0, s, 10, 255);
    v.direction = DirectionBackward;
    // 100 units short of 3 steps above 0: the exact count is 3, the 8.24 one 4.
    const uint64_t position = 3 * ((uint64_t(10) << 32) + 255) - 100;
    v.positionWhole = uint32_t(position >> 32);
    v.positionFraction = uint32_t(position);
    float out[2 * 8] = {};
    mixFrames(out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], 0.0f) << "frame " << i;
}

TEST(ConvertToPcm16, RoundsTiesToEvenAndClips)
{
    const float in[] = {2.5f, 3.5f, -2.5f, -3.5f, 0.49f, -0.51f, 32767.4f, 32767.6f, 40000.0f, -32768.6f, -1e9f, 1e9f};
    // Ties round to even (2.5 to 2, 3.5 to 4), and values beyond the 16-bit range clip to 32767 or
    // −32768.
    const int16_t expected[] = {2, 4, -2, -4, 0, -1, 32767, 32767, 32767, -32768, -32768, 32767};
    int16_t out[12] = {};
    // The count is in stereo frames: 6 frames convert all 12 values.
    convertToPcm16(out, in, 6);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << "value " << in[i];
}

TEST(ConvertToPcm16, IgnoresEmptyCountsAndNullPointers)
{
    const float in[2] = {5, 6};
    int16_t out[2] = {7, 7};
    convertToPcm16(out, in, 0);
    // A negative count or a null pointer must leave the output untouched, like a count of 0.
    convertToPcm16(out, in, -1);
    convertToPcm16(nullptr, in, 1);
    convertToPcm16(out, nullptr, 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
}

TEST_F(Mixer, TwoFullScaleVoicesInPhaseClip)
{
    TestSample high, low;
    makeSample(high, constant(50, 32767), LoopNone, 0, 0);
    makeSample(low, constant(50, -32768), LoopNone, 0, 0);
    startVoice(0, high.sample, 1, 0);
    // Two full-scale voices sum to 65534, beyond 16 bits, which conversion clips to 32767.
    startVoice(1, high.sample, 1, 0);
    float out[2 * 4] = {};
    mixFrames(out, 2);
    // The reset drops the high voices, so frames 2 and 3 hold only the two low voices, whose sum
    // of −65536 clips to −32768.
    initMixer(44100);
    startVoice(0, low.sample, 1, 0);
    startVoice(1, low.sample, 1, 0);
    mixFrames(out + 4, 2);
    int16_t pcm[8];
    convertToPcm16(pcm, out, 4);
    // pcm[0] and pcm[3] are frame 0 left and frame 1 right; pcm[4] and pcm[7] are frame 2 left and
    // frame 3 right.
    EXPECT_EQ(pcm[0], 32767);
    EXPECT_EQ(pcm[3], 32767);
    EXPECT_EQ(pcm[4], -32768);
    EXPECT_EQ(pcm[7], -32768);
}

} // namespace
