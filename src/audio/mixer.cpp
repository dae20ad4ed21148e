#include "audio/mixer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/fixed_point.h"

MixVoice mixVoices[mixVoiceCount];
int32_t rampFrames;
float rampFrameReciprocal;

namespace {

// Frames to a loop boundary are counted in 32.24 units (a 32.32 number without
// its 8 lowest fraction bits), so that one 64-bit division finds them.
constexpr int boundaryDroppedBits = fixed32_32FractionBits - 24;
// A boundary this many samples away or more is left for a later segment.
constexpr uint32_t farBoundarySamples = 1u << 24;

inline float interpolate(const int16_t* data, Fixed32_32 position)
{
    const uint32_t whole = wholePart(position);
    const float s0 = data[whole];
    const float s1 = data[size_t(whole) + 1];
    return s0 + fractionWeight(fractionPart(position)) * (s1 - s0);
}

// Frames at fixed gains. With SSE2 four frames share one pass of vector
// arithmetic; every float operation is the scalar one, element by element, so
// the sums are the same as the scalar loop's. Returns the position after them.
Fixed32_32 mixSteady(float* out, const int16_t* data, Fixed32_32 position, Fixed32_32 step, int32_t frames,
                     float leftGain, float rightGain)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(leftGain, rightGain, leftGain, rightGain);
    const __m128 weightScale = _mm_set1_ps(fraction31Scale);
    // Fractions of the pass's four frames; 32-bit lanes wrap exactly as the low
    // half of the 64-bit position does.
    const uint32_t fraction = fractionPart(position);
    const uint32_t fractionStep = fractionPart(step);
    __m128i fractions = _mm_setr_epi32(int32_t(fraction), int32_t(fraction + fractionStep),
                                       int32_t(fraction + 2 * fractionStep), int32_t(fraction + 3 * fractionStep));
    const __m128i passStep = _mm_set1_epi32(int32_t(4 * fractionStep));
    for (; i + 4 <= frames; i += 4) {
        const Fixed32_32 p1 = position + step;
        const Fixed32_32 p2 = p1 + step;
        const Fixed32_32 p3 = p2 + step;
        // Each frame's two neighbouring samples in one 32-bit lane, the first
        // in the low half.
        int32_t pairs[4];
        std::memcpy(&pairs[0], data + wholePart(position), 4);
        std::memcpy(&pairs[1], data + wholePart(p1), 4);
        std::memcpy(&pairs[2], data + wholePart(p2), 4);
        std::memcpy(&pairs[3], data + wholePart(p3), 4);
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
Fixed32_32 mixRamped(float* out, const int16_t* data, Fixed32_32 position, Fixed32_32 step, int32_t frames,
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
    const long g = std::lround(gain * gainFull);
    return uint8_t(g < 0 ? 0 : (g > 255 ? 255 : g));
}

// Frames up to the loop end (forward) or loop start (backward), for the
// forward (positive) step, or -1 when the boundary lies farBoundarySamples or
// more away. The count comes from 32.24 figures, rounded up, and may be one
// frame more than the exact one.
int64_t framesToBoundary(Fixed32_32 forwardStep, Fixed32_32 position, uint32_t loopStart, uint32_t end, bool backward)
{
    const Fixed32_32 distance = backward ? position - wholeToFixed32_32(loopStart) : wholeToFixed32_32(end) - position;
    if (wholePart(distance) >= farBoundarySamples)
        return -1;
    const uint64_t step = forwardStep >> boundaryDroppedBits;
    if (step == 0)
        return -1;
    return int64_t(((distance >> boundaryDroppedBits) + step - 1) / step);
}

// The one frame that a rounded-up count adds may lie past the boundary by up to a
// step; at high steps it would read before sample 0 or past the zeroed guard
// samples. That frame is then left to the next segment, after the wrap.
int32_t trimOutOfBoundsFrame(int32_t frames, Fixed32_32 position, Fixed32_32 step, const MixSample& sample,
                             bool backward)
{
    if (frames < 1)
        return frames;
    const Fixed32_32 travel = uint64_t(frames - 1) * step;
    if (backward)
        return travel > position ? frames - 1 : frames;
    const uint64_t lastWhole = wholePart(position + travel);
    return lastWhole + 1 >= uint64_t(uint32_t(sample.length)) + sampleGuardFrames ? frames - 1 : frames;
}

// Wrap, reflect or end the voice at its boundary. Returns the new position.
Fixed32_32 crossBoundary(MixVoice& voice, Fixed32_32 position, uint32_t loopStart, uint32_t loopLength, uint32_t end)
{
    const uint8_t loopType = voice.sample->loopType;
    if (loopType & LoopForward) {
        const Fixed32_32 length = wholeToFixed32_32(loopLength);
        // A count truncated short of the end would wrap below sample 0 when the
        // loop starts at 0; the position then starts the loop.
        position = position >= length ? position - length : wholeToFixed32_32(loopStart);
        while (wholePart(position) >= end)
            position -= length;
        return position;
    }
    if (loopType & LoopBidirectional) {
        // Mirrored at a boundary b: 2b - position, less the smallest unit so
        // that a position exactly at b lands inside the loop.
        const auto reflectAtEnd = [&] {
            position = wholeToFixed32_32(2 * uint64_t(end)) - position - 1;
            voice.direction = DirectionBackward;
        };
        const auto reflectAtStart = [&] {
            position = wholeToFixed32_32(2 * uint64_t(loopStart)) - position - 1;
            voice.direction = DirectionForward;
        };
        if (voice.direction == DirectionBackward)
            reflectAtStart();
        else
            reflectAtEnd();
        for (;;) {
            const int32_t whole = int32_t(wholePart(position));
            if (voice.direction == DirectionBackward && whole < int32_t(loopStart))
                reflectAtStart();
            else if (voice.direction != DirectionBackward && whole >= int32_t(end))
                reflectAtEnd();
            else
                break;
        }
        // Reflecting exactly at a loop start of 0 lands 2^-32 before the data,
        // where no guard sample is; start the loop at 0 instead.
        if (int32_t(wholePart(position)) < 0)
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

namespace {

// Mixes frames of one voice into out.
void mixVoice(MixVoice& voice, float* out, int32_t frames)
{
    Fixed32_32 position = toFixed32_32(voice.positionWhole, voice.positionFraction);
    while (frames > 0 && voice.sample != nullptr) {
        const MixSample& sample = *voice.sample;
        const uint32_t loopStart = uint32_t(sample.loopStart);
        const uint32_t loopLength = uint32_t(sample.loopLength);
        const uint32_t end = loopStart + loopLength;
        const bool backward = voice.direction == DirectionBackward;
        const Fixed32_32 forwardStep = toFixed32_32(uint32_t(voice.stepWhole), voice.stepFraction);
        const Fixed32_32 step = backward ? ~forwardStep + 1 : forwardStep;

        int32_t count = frames;
        bool atBoundary = false;
        const int64_t toBoundary = framesToBoundary(forwardStep, position, loopStart, end, backward);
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
                leftStep = float(int(voice.leftTarget) - int(voice.leftGain)) * (1.0f / gainFull) * rampFrameReciprocal;
            if (voice.rightTarget != voice.rightGain)
                rightStep =
                    float(int(voice.rightTarget) - int(voice.rightGain)) * (1.0f / gainFull) * rampFrameReciprocal;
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
            position = mixSteady(out, sample.data, position, step, count, voice.leftTarget / gainFull,
                                 voice.rightTarget / gainFull);
        } else {
            float leftGain = voice.leftGain / gainFull;
            float rightGain = voice.rightGain / gainFull;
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
    voice.positionWhole = wholePart(position);
    voice.positionFraction = fractionPart(position);
}

} // namespace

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
