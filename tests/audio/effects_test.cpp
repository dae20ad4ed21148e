/*
 * Tests the effect synthesizer and effect playback. The synthesizer tests pin the peaks, lengths,
 * echo-line lengths and a hash of every sample of all six effects. They then drive one EffectVoice
 * word by word through the Synth helper, checking envelopes, shapers and oscillators in isolation,
 * and check that routing fields aimed outside the record are refused. The playback fixture creates
 * the effect buffers on a software sound device before each test and releases them after. Its
 * tests mix and check what playEffect and setHitPitch put into the output, including from three
 * threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio.h"

namespace {

// Words a test can watch: nothing reads an oscillator's spare word.
constexpr int32_t watched = oscillatorWord(7, OscillatorSpare);

// One voice with its own echo line; each test starts from a value-initialized voice and sets only
// the words it needs.
struct Synth {
    EffectVoice voice{};
    std::unique_ptr<int32_t[]> echoLine = std::make_unique<int32_t[]>(echoLineCells);

    // Offsets are byte offsets into the voice's record, the form the routing words hold; dividing
    // by 4 picks the 32-bit word.
    int32_t& word(int32_t offset) { return voice.words[offset / 4]; }
    // Runs one sample and returns the watched word.
    int32_t step()
    {
        // The sample written here is not checked; what matters is the watched word, which the
        // voice's routing writes during this one sample.
        int16_t sample;
        synthesizeEffect(&sample, 1, voice, echoLine.get());
        return word(watched);
    }
};

TEST(EffectSynth, PeakOfEachEffect)
{
    // Expected largest magnitude of each effect's samples, indexed by effect number.
    const int peaks[effectCount] = {13443, 9486, 15824, 7793, 3142, 6158};
    for (int effect = 0; effect < effectCount; ++effect) {
        int peak = 0;
        for (int i = 0; i < effectLength(effect); ++i)
            peak = std::max(peak, std::abs(int(effectSamples(effect)[i])));
        EXPECT_EQ(peak, peaks[effect]) << "effect " << effect;
    }
}

TEST(EffectSynth, NoSampleReachesTheSixteenBitLimits)
{
    for (int effect = 0; effect < effectCount; ++effect) {
        // Every effect must exist before its samples are scanned; the bounds below are half the
        // 16-bit range.
        ASSERT_NE(effectSamples(effect), nullptr);
        for (int i = 0; i < effectLength(effect); ++i) {
            int16_t sample = effectSamples(effect)[i];
            ASSERT_GE(sample, -16384) << effect << " " << i;
            ASSERT_LE(sample, 16383) << effect << " " << i;
        }
    }
}

TEST(EffectSynth, OutputIsBitExact)
{
    // FNV-1a over the little-endian bytes of effects 0..5 in order, taken from
    // the output whose peaks, lengths and spectrograms were checked.
    uint64_t hash = 0xcbf29ce484222325u;
    // Each sample is hashed as two bytes, low byte first, so the result does not depend on the
    // host's byte order.
    for (int effect = 0; effect < effectCount; ++effect) {
        for (int i = 0; i < effectLength(effect); ++i) {
            uint16_t sample = uint16_t(effectSamples(effect)[i]);
            for (uint8_t byte : {uint8_t(sample & 0xFF), uint8_t(sample >> 8)}) {
                hash ^= byte;
                hash *= 0x100000001b3u;
            }
        }
    }
    // A change to any sample of any effect changes this value; the peak and length tests help
    // narrow down which effect moved.
    EXPECT_EQ(hash, 0x2959749e7bf7cd0fu);
}

TEST(EffectSynth, LengthsAndEchoLines)
{
    const int lengths[effectCount] = {22050, 28000, 44100, 11025, 30000, 11025};
    const uint32_t echoLengths[effectCount] = {384, 3436, 12772, 65535, 3584, 3360};
    EffectVoice voices[effectCount];
    initialEffectVoices(voices);
    for (int effect = 0; effect < effectCount; ++effect) {
        EXPECT_EQ(effectLength(effect), lengths[effect]);
        // The echo length is a 16-bit field in bits 14..29 of its word, taken out with a shift and
        // a mask.
        uint32_t field = uint32_t(voices[effect].words[echoWord(EchoLengthField) / 4]);
        EXPECT_EQ((field >> 14) & 0xFFFF, echoLengths[effect]);
        EXPECT_TRUE(checkEffectVoice(voices[effect])) << effect;
    }
    // Effect numbers outside 0..5 give no samples and a length of 0.
    EXPECT_EQ(effectSamples(-1), nullptr);
    EXPECT_EQ(effectSamples(6), nullptr);
    EXPECT_EQ(effectLength(6), 0);
}

// The voices only sound the same when run in order over one shared echo line.
TEST(EffectSynth, EachVoiceHearsTheEchoOfThoseBefore)
{
    EffectVoice voices[effectCount];
    initialEffectVoices(voices);
    std::vector<int16_t> alone(effectLengths[3]);
    auto echoLine = std::make_unique<int32_t[]>(echoLineCells);
    // Voice 3 runs alone on a fresh echo line, so voices 0..2 have not written into the line
    // first.
    synthesizeEffect(alone.data(), effectLengths[3], voices[3], echoLine.get());
    // The stored effect 3 differs from this lone run, so it depends on the earlier voices' echo.
    EXPECT_FALSE(std::equal(alone.begin(), alone.end(), effectSamples(3)));
}

TEST(EffectSynth, SinglePulseEnvelopeRepeatsAfterItsPeriod)
{
    Synth s;
    s.word(envelopeWord(0, EnvelopePeak)) = 1332477952;
    s.word(envelopeWord(0, EnvelopeAttack)) = 2;
    s.word(envelopeWord(0, EnvelopeRepeatPeriod)) = 32767;
    s.word(envelopeWord(0, EnvelopeSetTarget)) = watched;
    // The only nonzero value expected is the peak divided by 3 and shifted down 4 bits: 1332477952
    // / 3 = 444159317, and 444159317 >> 4 = 27759957.
    const int32_t pulse = (1332477952 / 3) >> 4;
    std::vector<int> nonZero;
    for (int n = 0; n < 2 * 32767 + 10; ++n) {
        int32_t e = s.step();
        if (e != 0) {
            EXPECT_EQ(e, pulse);
            nonZero.push_back(n);
        }
    }
    // Pulses fall at sample 0 and then one repeat period apart, 0, 32767 and 65534, all within the
    // 65544 samples run.
    EXPECT_EQ(nonZero, (std::vector<int>{0, 32767, 2 * 32767}));
}

TEST(EffectSynth, EnvelopeStartingLateWaitsForItsPeriod)
{
    Synth s;
    s.word(envelopeWord(0, EnvelopePeak)) = 473563136;
    // The clock starts at 22304 of a 24104-sample period, so the next pulse is due 24104 − 22304 =
    // 1800 samples later.
    s.word(envelopeWord(0, EnvelopeClock)) = 22304;
    s.word(envelopeWord(0, EnvelopeAttack)) = 2;
    s.word(envelopeWord(0, EnvelopeRepeatPeriod)) = 24104;
    s.word(envelopeWord(0, EnvelopeSetTarget)) = watched;
    for (int n = 0; n < 1800; ++n)
        ASSERT_EQ(s.step(), 0) << n;
    // Sample 1800 brings the pulse: 473563136 / 3 = 157854378, and 157854378 >> 4 = 9865898.
    EXPECT_EQ(s.step(), (473563136 / 3) >> 4);
    EXPECT_EQ(s.step(), 0);
}

TEST(EffectSynth, EnvelopeRisesFallsAndTruncatesTowardZero)
{
    struct Case {
        int32_t peak;
        std::vector<int32_t> values; // one per sample from clock 0
    } cases[] = {
        // attack 4, decay to 10 over (10 | 1): 17600·t/5 up, 17600·(14 − t)/11 down, then 0.
        {17600, {220, 440, 660, 1000, 900, 800, 700, 600, 500, 400, 0, 0}},
        // −17601·t/5 and −17601·(14 − t)/11 truncate to multiples of 16 (rounded down, each would lose one more).
        {-17601, {-220, -440, -660, -1000, -900, -800, -700, -600, -500, -400, 0, 0}},
    };
    for (const Case& c : cases) {
        Synth s;
        // Envelope 2 rather than 0, routed to the same watched word. Each value is the formula
        // shifted down 4 bits: at t = 1, 17600·1/5 = 3520, and 3520 >> 4 = 220. The repeat period
        // of 1000 keeps a second rise out of the 12 samples checked.
        s.word(envelopeWord(2, EnvelopePeak)) = c.peak;
        s.word(envelopeWord(2, EnvelopeAttack)) = 4;
        s.word(envelopeWord(2, EnvelopeDecayEnd)) = 10;
        s.word(envelopeWord(2, EnvelopeRepeatPeriod)) = 1000;
        s.word(envelopeWord(2, EnvelopeSetTarget)) = watched;
        for (size_t n = 0; n < c.values.size(); ++n)
            EXPECT_EQ(s.step(), c.values[n]) << c.peak << " " << n;
    }
}

TEST(EffectSynth, ShaperAddsItsAmplitudeBySignOfItsInput)
{
    // With its input still 0, the shaper adds its amplitude once per sample, so after n samples
    // the watched word holds n times the amplitude.
    Synth s;
    s.word(shaperWord(1, ShaperAmplitude)) = 1355200;
    s.word(shaperWord(1, ShaperAddTarget)) = watched;
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(s.step(), n * 1355200);
    // A constant (later in the sample) feeds a negative input from now on.
    s.word(constantWord(0, ConstantSetValue)) = -5;
    s.word(constantWord(0, ConstantSetTarget)) = shaperWord(1, ShaperInput);
    // The shaper runs before the constant within a sample, so this step still adds. From the next
    // step the negative input makes it subtract, giving 5 and then 4 times the amplitude.
    EXPECT_EQ(s.step(), 6 * 1355200);
    EXPECT_EQ(s.step(), 5 * 1355200);
    EXPECT_EQ(s.step(), 4 * 1355200);
}

TEST(EffectSynth, UndampedOscillatorHoldsItsPitch)
{
    for (double hertz : {220.0, 1000.0}) {
        Synth s;
        s.word(oscillatorWord(3, OscillatorCosine)) = 1 << 28;
        // The rate is the phase advance per sample, 2π·f/44100 radians scaled by 2^32; 1000 Hz
        // gives about 0.1425·2^32.
        s.word(oscillatorWord(3, OscillatorRate)) = int32_t(std::lround(2 * M_PI * hertz / 44100 * 4294967296.0));
        s.word(oscillatorWord(3, OscillatorDamping)) = 1 << 30;
        s.word(oscillatorWord(3, OscillatorAmplitude)) = 1 << 16;
        s.word(oscillatorWord(3, OscillatorSetTarget)) = watched;
        int crossings = 0;
        int32_t previous = s.step();
        int32_t loudest = 0;
        for (int n = 1; n < 44100; ++n) {
            int32_t value = s.step();
            crossings += (previous < 0) != (value < 0);
            loudest = std::max(loudest, value);
            previous = value;
        }
        // A tone of f Hz crosses zero about 2f times a second, and 44100 samples are one second:
        // 1000 Hz should give about 2000 crossings.
        EXPECT_NEAR(crossings, 2 * hertz, 2) << hertz;
        // The peak must stay within 2% of the starting cosine value, 1 << 28.
        EXPECT_NEAR(loudest, 1 << 28, (1 << 28) / 50) << hertz;
    }
}

TEST(EffectSynth, RoutingOutsideTheRecordIsRefused)
{
    struct Case {
        int32_t field;
        int32_t target;
    } cases[] = {
        {echoWord(EchoAddTarget), 488},
        {echoWord(EchoAddTarget), -4},
        {envelopeWord(0, EnvelopeSetTarget), 2},
        {oscillatorWord(5, OscillatorAddTarget), 1 << 20},
        {shaperWord(0, ShaperAddTarget), int32_t(0x80000000u)},
        // A routing field that could be rewritten while the voice runs.
        {constantWord(3, ConstantSetTarget), oscillatorWord(0, OscillatorAddTarget)},
    };
    // Each case corrupts one routing field of voice 3 only, so voices 0..2 are untouched.
    for (const Case& c : cases) {
        EffectVoice voices[effectCount];
        initialEffectVoices(voices);
        voices[3].words[c.field / 4] = c.target;
        EXPECT_FALSE(checkEffectVoice(voices[3])) << c.field << " " << c.target;

        std::vector<std::vector<int16_t>> pcm(effectCount);
        int16_t* destinations[effectCount];
        for (int i = 0; i < effectCount; ++i) {
            // Filled with 1 so that the zeros checked for voice 3 must have been written by
            // synthesizeEffects.
            pcm[i].assign(effectLengths[i], 1);
            destinations[i] = pcm[i].data();
        }
        // The set is refused, yet voices 0..2 are still rendered exactly and voice 3's buffer ends
        // all zero.
        EXPECT_FALSE(synthesizeEffects(voices, destinations));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::equal(pcm[i].begin(), pcm[i].end(), effectSamples(i))) << i;
        for (int16_t sample : pcm[3])
            ASSERT_EQ(sample, 0);
    }
}

// Effects played through a software sound device.
struct EffectPlayback : ::testing::Test {
    SoftwareSoundDevice device;
    // releaseEffectBuffers takes no device, so the buffers are held outside the fixture; TearDown
    // must free them before the next test creates them again.
    void SetUp() override { ASSERT_TRUE(createEffectBuffers(&device)); }
    void TearDown() override { releaseEffectBuffers(); }

    std::vector<int16_t> mix(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        mixSoundDevice(device, out.data(), frames);
        return out;
    }
    // Output frames mixed until the effect's buffer stops (the hit's buffer is the device's first).
    uint32_t framesUntilHitStops()
    {
        SoftwareSoundBuffer* hit = device.buffers[0];
        int16_t frame[2];
        uint32_t frames = 0;
        // The 100000-frame cap ends the loop if the buffer never stops.
        while (hit->playing && frames < 100000) {
            mixSoundDevice(device, frame, 1);
            ++frames;
        }
        return frames;
    }
};

TEST_F(EffectPlayback, PlayedEffectIsItsSamplesOnBothChannels)
{
    for (int effect = 0; effect < effectCount; ++effect) {
        playEffect(effect);
        // The 100 extra frames check that the output falls to silence once the effect ends.
        std::vector<int16_t> out = mix(uint32_t(effectLength(effect)) + 100);
        for (int i = 0; i < effectLength(effect); ++i) {
            ASSERT_EQ(out[2 * i], effectSamples(effect)[i]) << effect << " " << i;
            ASSERT_EQ(out[2 * i + 1], effectSamples(effect)[i]) << effect << " " << i;
        }
        for (size_t i = 2 * effectLength(effect); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0);
    }
}

TEST_F(EffectPlayback, NoneAndOutOfRangePlayNothing)
{
    for (int effect : {-1, 6, 1000})
        playEffect(effect);
    for (int16_t sample : mix(1000))
        ASSERT_EQ(sample, 0);
}

TEST_F(EffectPlayback, PlayingAgainRestartsFromTheStart)
{
    playEffect(EffectMenu);
    // After 3000 frames the second play must start again from sample 0, not carry on from sample
    // 3000.
    mix(3000);
    playEffect(EffectMenu);
    std::vector<int16_t> out = mix(500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(out[2 * i], effectSamples(EffectMenu)[i]) << i;
}

TEST_F(EffectPlayback, TwoEffectsSoundTogether)
{
    playEffect(EffectHit);
    playEffect(EffectBonus);
    std::vector<int16_t> out = mix(2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(out[2 * i], effectSamples(EffectHit)[i] + effectSamples(EffectBonus)[i]) << i;
}

TEST_F(EffectPlayback, HitPitchFollowsTheWall)
{
    for (int wall : {5, 0, 3}) {
        setHitPitch(wall);
        playEffect(EffectHit);
        // Each wall step raises the playback rate by 2000 Hz, so the hit's 22050 samples last
        // 22050·44100/rate output frames: wall 5 gives a rate of 54100 and about 17974 frames.
        double rate = 44100 + 2000 * wall;
        EXPECT_NEAR(framesUntilHitStops(), 22050 * 44100 / rate, 1.0) << wall;
    }
}

// The game thread and the main thread play effects while the audio thread mixes.
TEST_F(EffectPlayback, PlayedFromTwoThreadsWhileMixing)
{
    std::atomic<bool> done{false};
    // Mixes 512-frame blocks without pause until the other two threads have finished playing.
    std::thread mixer([&] {
        std::vector<int16_t> out(2 * 512);
        while (!done.load())
            mixSoundDevice(device, out.data(), 512);
    });
    std::thread game([] {
        for (int i = 0; i < 2000; ++i) {
            setHitPitch(i % 6);
            playEffect(i % 3 == 0 ? EffectHit : EffectMiss);
        }
    });
    for (int i = 0; i < 2000; ++i)
        playEffect(EffectMenu);
    game.join();
    done = true;
    mixer.join();
    // Afterwards each buffer still plays its effect from the start.
    for (int effect = 0; effect < effectCount; ++effect)
        device.buffers[effect]->stop();
    setHitPitch(0);
    playEffect(EffectHit);
    std::vector<int16_t> out = mix(1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[2 * i], effectSamples(EffectHit)[i]) << i;
}

TEST(EffectPlaybackWithoutDevice, DoesNothing)
{
    // Without a device, creation fails and the later calls must return without effect.
    EXPECT_FALSE(createEffectBuffers(nullptr));
    playEffect(EffectHit);
    setHitPitch(3);
    releaseEffectBuffers();
}

} // namespace
