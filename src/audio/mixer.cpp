#include "audio/mixer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "music/song.h"

MixVoice mixVoices[mixVoiceCount];
int32_t rampFrames;
float rampFrameReciprocal;

namespace {

// Samples the allocation holds past a sample's length; reads stay below it.
constexpr uint32_t paddingSamples = 8;

// 32.32 position: the fraction's top 31 bits weight the next sample.
inline float interpolate(const int16_t* data, uint64_t position)
{
    const uint32_t whole = uint32_t(position >> 32);
    const float s0 = data[whole];
    const float s1 = data[size_t(whole) + 1];
    const float weight = float(uint32_t(position) >> 1) * (1.0f / 2147483648.0f);
    return s0 + weight * (s1 - s0);
}

// Frames at fixed gains. With SSE2 four frames share one pass of vector
// arithmetic; every float operation is the scalar one, element by element, so
// the sums are the same as the scalar loop's. Returns the position after them.
uint64_t mixSteady(float* out, const int16_t* data, uint64_t position, uint64_t step, int32_t frames,
                   float leftGain, float rightGain)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(leftGain, rightGain, leftGain, rightGain);
    const __m128 weightScale = _mm_set1_ps(1.0f / 2147483648.0f);
    // Fractions of the pass's four frames; 32-bit lanes wrap exactly as the low
    // half of the 64-bit position does.
    const uint32_t fraction = uint32_t(position);
    const uint32_t fractionStep = uint32_t(step);
    __m128i fractions = _mm_setr_epi32(int32_t(fraction), int32_t(fraction + fractionStep),
                                       int32_t(fraction + 2 * fractionStep), int32_t(fraction + 3 * fractionStep));
    const __m128i passStep = _mm_set1_epi32(int32_t(4 * fractionStep));
    for (; i + 4 <= frames; i += 4) {
        const uint64_t p1 = position + step;
        const uint64_t p2 = p1 + step;
        const uint64_t p3 = p2 + step;
        // Each frame's two neighbouring samples in one 32-bit lane, the first
        // in the low half.
        int32_t pairs[4];
        std::memcpy(&pairs[0], data + (position >> 32), 4);
        std::memcpy(&pairs[1], data + (p1 >> 32), 4);
        std::memcpy(&pairs[2], data + (p2 >> 32), 4);
        std::memcpy(&pairs[3], data + (p3 >> 32), 4);
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        const __m128 s0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(lanes, 16), 16));
        const __m128 s1 = _mm_cvtepi32_ps(_mm_srai_epi32(lanes, 16));
        const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), weightScale);
        const __m128 x = _mm_add_ps(s0, _mm_mul_ps(w, _mm_sub_ps(s1, s0)));
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(x, x), gains)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(x, x), gains)));
        out += 8;
        fractions = _mm_add_epi32(fractions, passStep);
        position = p3 + step;
    }
#endif
    for (; i < frames; ++i) {
        const float x = interpolate(data, position);
        position += step;
        out[0] += x * leftGain;
        out[1] += x * rightGain;
        out += 2;
    }
    return position;
}

// Frames during a gain ramp, one per pass; each frame uses the gains before
// its own increment.
uint64_t mixRamped(float* out, const int16_t* data, uint64_t position, uint64_t step, int32_t frames,
                   float& leftGain, float& rightGain, float leftStep, float rightStep)
{
    for (int32_t i = 0; i < frames; ++i) {
        const float x = interpolate(data, position);
        position += step;
        out[0] += x * leftGain;
        out[1] += x * rightGain;
        out += 2;
        leftGain += leftStep;
        rightGain += rightStep;
    }
    return position;
}

uint8_t gainByte(float gain)
{
    const long g = std::lround(gain * 255.0f);
    return uint8_t(g < 0 ? 0 : (g > 255 ? 255 : g));
}

// Frames up to the loop end (forward) or loop start (backward), or -1 when the
// boundary lies 2^24 samples or more away. The count comes from 8.24 figures
// and may be one frame more than the exact one.
int64_t framesToBoundary(const MixVoice& voice, uint64_t position, uint32_t loopStart, uint32_t end, bool backward)
{
    const uint64_t distance = backward ? position - (uint64_t(loopStart) << 32) : (uint64_t(end) << 32) - position;
    if ((distance >> 32) >= (1u << 24))
        return -1;
    const uint64_t step824 = (uint64_t(uint32_t(voice.stepWhole)) << 24) + (voice.stepFraction >> 8);
    if (step824 == 0)
        return -1;
    return int64_t(((distance >> 8) + step824 - 1) / step824);
}

// The one frame that a rounded-up count adds may lie past the boundary by up to a
// step; at high steps it would read before sample 0 or past the 8 zeroed
// samples. That frame is then left to the next segment, after the wrap.
int32_t trimOutOfBoundsFrame(int32_t frames, uint64_t position, uint64_t step, const Sample& sample, bool backward)
{
    if (frames < 1)
        return frames;
    const uint64_t travel = uint64_t(frames - 1) * step;
    if (backward)
        return travel > position ? frames - 1 : frames;
    const uint64_t lastWhole = (position + travel) >> 32;
    return lastWhole + 1 >= uint64_t(uint32_t(sample.length)) + paddingSamples ? frames - 1 : frames;
}

// Wrap, reflect or end the voice at its boundary. Returns the new position.
uint64_t crossBoundary(MixVoice& voice, uint64_t position, uint32_t loopStart, uint32_t loopLength, uint32_t end)
{
    const uint8_t loopType = voice.sample->loopType;
    if (loopType & LoopForward) {
        const uint64_t length = uint64_t(loopLength) << 32;
        // A count truncated short of the end would wrap below sample 0 when the
        // loop starts at 0; the position then starts the loop.
        position = position >= length ? position - length : uint64_t(loopStart) << 32;
        while (uint32_t(position >> 32) >= end)
            position -= length;
        return position;
    }
    if (loopType & LoopBidirectional) {
        const auto reflectAtEnd = [&] {
            position = (uint64_t(end) << 33) - position - 1;
            voice.direction = DirectionBackward;
        };
        const auto reflectAtStart = [&] {
            position = (uint64_t(loopStart) << 33) - position - 1;
            voice.direction = DirectionForward;
        };
        if (voice.direction == DirectionBackward)
            reflectAtStart();
        else
            reflectAtEnd();
        for (;;) {
            const int32_t whole = int32_t(position >> 32);
            if (voice.direction == DirectionBackward && whole < int32_t(loopStart))
                reflectAtStart();
            else if (voice.direction != DirectionBackward && whole >= int32_t(end))
                reflectAtEnd();
            else
                break;
        }
        // Reflecting exactly at a loop start of 0 lands 2^-32 before the data,
        // where no guard sample is; start the loop at 0 instead.
        if (int32_t(position >> 32) < 0)
            position = 0;
        return position;
    }
    voice.sample = nullptr;
    return 0;
}

} // namespace

void initMixer(int32_t rate)
{
    rampFrames = rate * 128 / 44100;
    if (rampFrames < 1)
        rampFrames = 1;
    rampFrameReciprocal = 1.0f / float(rampFrames);
    std::memset(mixVoices, 0, sizeof mixVoices);
    for (MixVoice& voice : mixVoices)
        voice.stepWhole = 1;
}

void mixVoice(MixVoice& voice, float* out, int32_t frames)
{
    uint64_t position = (uint64_t(voice.positionWhole) << 32) | voice.positionFraction;
    while (frames > 0 && voice.sample != nullptr) {
        const Sample& sample = *voice.sample;
        const uint32_t loopStart = uint32_t(sample.loopStart);
        const uint32_t loopLength = uint32_t(sample.loopLength);
        const uint32_t end = loopStart + loopLength;
        const bool backward = voice.direction == DirectionBackward;
        const uint64_t forwardStep = (uint64_t(uint32_t(voice.stepWhole)) << 32) | voice.stepFraction;
        const uint64_t step = backward ? ~forwardStep + 1 : forwardStep;

        int32_t count = frames;
        bool atBoundary = false;
        const int64_t toBoundary = framesToBoundary(voice, position, loopStart, end, backward);
        if (toBoundary >= 0 && toBoundary <= count) {
            count = trimOutOfBoundsFrame(int32_t(toBoundary), position, forwardStep, sample, backward);
            atBoundary = true;
        }

        int32_t ramp = 0;
        float leftStep = 0.0f;
        float rightStep = 0.0f;
        if (voice.rampFramesRemaining != 0 && voice.leftTarget == voice.rampLeftTarget &&
            voice.rightTarget == voice.rampRightTarget) {
            ramp = voice.rampFramesRemaining;
            leftStep = voice.leftGainStep;
            rightStep = voice.rightGainStep;
        } else {
            voice.rampLeftTarget = voice.leftTarget;
            voice.rampRightTarget = voice.rightTarget;
            if (voice.leftTarget != voice.leftGain)
                leftStep = float(int(voice.leftTarget) - int(voice.leftGain)) * (1.0f / 255.0f) * rampFrameReciprocal;
            if (voice.rightTarget != voice.rightGain)
                rightStep =
                    float(int(voice.rightTarget) - int(voice.rightGain)) * (1.0f / 255.0f) * rampFrameReciprocal;
            if (leftStep != 0.0f || rightStep != 0.0f) {
                ramp = rampFrames;
                voice.leftGainStep = leftStep;
                voice.rightGainStep = rightStep;
            } else {
                // Targets changed back to the gains in force: a ramp left
                // running would carry them away again.
                voice.rampFramesRemaining = 0;
            }
        }
        bool cutByRamp = false;
        if (ramp != 0) {
            voice.rampFramesRemaining = ramp;
            if (count > ramp) {
                count = ramp;
                atBoundary = false;
                cutByRamp = true;
            }
        }

        if (ramp == 0) {
            position = mixSteady(out, sample.data, position, step, count, voice.leftTarget / 255.0f,
                                 voice.rightTarget / 255.0f);
        } else {
            float leftGain = voice.leftGain / 255.0f;
            float rightGain = voice.rightGain / 255.0f;
            position = mixRamped(out, sample.data, position, step, count, leftGain, rightGain, leftStep, rightStep);
            if (count > 0) {
                voice.leftGain = gainByte(leftGain);
                voice.rightGain = gainByte(rightGain);
            }
            voice.rampFramesRemaining = ramp - count;
        }
        out += 2 * size_t(count);
        frames -= count;
        if (cutByRamp && voice.rampFramesRemaining == 0)
            continue;
        if (atBoundary)
            position = crossBoundary(voice, position, loopStart, loopLength, end);
    }
    voice.positionWhole = uint32_t(position >> 32);
    voice.positionFraction = uint32_t(position);
}

void mixFrames(float* destination, int32_t frames)
{
    if (frames < 1)
        return;
    for (MixVoice& voice : mixVoices)
        if (voice.sample != nullptr)
            mixVoice(voice, destination, frames);
}

void convertToPcm16(int16_t* destination, const float* source, int32_t frames)
{
    if (frames < 1 || destination == nullptr || source == nullptr)
        return;
    const int32_t count = frames * 2;
    int32_t i = 0;
#if defined(__SSE2__)
    // Clamped first, then rounded in the default mode (to nearest, ties to
    // even) and packed; the same values as the scalar loop below.
    const __m128 highest = _mm_set1_ps(32767.0f);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i), lowest), highest);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i + 4), lowest), highest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < count; ++i) {
        float x = source[i];
        x = x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x);
        destination[i] = int16_t(std::lrint(x));
    }
}
