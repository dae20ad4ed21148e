// The hand-over from a channel to its mixer voice, at the end of every tick.
#include <cmath>
#include <cstdlib>

#include "music/player_internal.h"

namespace {

// The volume product's full scale: volume, volume envelope and global volume
// at 64 each and the fadeout at one make 2^34 × 255, and this scale turns that
// into 255 / 8: the player's gains reach at most 32 of the mixer's 255.
constexpr double volumeProductScale = double(fixed16_16One) * 64 * 64 * 64 * 8; // 2^37

// Linear mode: 8363 Hz at period 4608, an octave per 768 periods.
double linearFrequency(int32_t period, int32_t periodOffset)
{
    return 8363.0 * std::exp2((4608 - period + periodOffset) / 768.0);
}

// Amiga mode: the clock divided by the period.
constexpr int64_t amigaClock = 14317056;

} // namespace

void updateVoice(Channel& channel, const Sample& sample, const Song* song)
{
    MixVoice* voice = channel.voice;
    if (voice == nullptr)
        return;
    const int32_t period = channel.period + channel.periodOffset;
    if (period == 0)
        channel.updateFlags &= uint8_t(~FlagFrequency);
    const uint8_t flags = channel.updateFlags;

    if (flags & FlagTrigger) {
        voice->sample = &sample;
        if (voice->startOffset >= uint32_t(sample.loopStart + sample.loopLength))
            voice->startOffset = 0;
        voice->positionWhole = voice->startOffset;
        voice->positionFraction = 0;
        voice->startOffset = 0;
        voice->direction = DirectionForward;
    }
    if (flags & FlagVolume) {
        const double product = double(channel.volume + channel.volumeOffset) * channel.volumeEnvelope.value *
                               channel.fadeoutVolume * song->globalVolume * 255.0;
        // Envelopes of a damaged file can run far outside 0..64; the gain stays on its scale.
        long v = std::lrint(product / volumeProductScale);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        voice->finalVolume = int32_t(v);
        voice->leftTarget = uint8_t(voice->finalPanning * v / 255);
        voice->rightTarget = uint8_t((255 - voice->finalPanning) * v / 255);
    }
    if (flags & FlagPanning) {
        const int32_t distance = std::abs(channel.panning - 128);
        int32_t q = (128 - distance) / 32 * (channel.panningEnvelope.value - 32) + channel.panning;
        q = q < 0 ? 0 : (q > 255 ? 255 : q);
        voice->finalPanning = q;
        voice->leftTarget = uint8_t(voice->finalVolume * q / 255);
        voice->rightTarget = uint8_t((255 - q) * voice->finalVolume / 255);
    }
    const int32_t rate = song->outputRate;
    if ((flags & FlagFrequency) && rate > 0) {
        // The mixer's step must stay below 256 samples per frame.
        const int64_t highest = 256 * int64_t(rate) - 1;
        int64_t f;
        if (song->songFlags & SongLinearFrequencies) {
            const double exact = linearFrequency(channel.period, channel.periodOffset);
            f = exact >= double(highest) ? highest : std::llround(exact);
        } else {
            f = amigaClock / period;
        }
        if (f < 100)
            f = 100;
        if (f > highest)
            f = highest;
        const Fixed32_32 step = ratioToFixed32_32(uint32_t(f), uint64_t(rate));
        voice->stepWhole = int32_t(wholePart(step));
        voice->stepFraction = fractionPart(step);
    }
    if (flags & FlagStop) {
        voice->positionWhole = 0;
        voice->positionFraction = 0;
        voice->sample = nullptr;
        voice->startOffset = 0;
    }
}
