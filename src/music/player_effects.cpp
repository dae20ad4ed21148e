// Note periods and the effect steps that the row tick and the later ticks
// share: portamento, vibrato, tremolo, tremor, volume slide, arpeggio and the
// multi retrigger's volume change.
#include <cmath>

#include "music/player_internal.h"

namespace {

// Amiga period of a note from the tracker's table formula: 13.375 * 2^((132 - k) / 12).
int32_t amigaNotePeriod(int32_t note)
{
    // Twelve notes down doubles the period: note 48 gives 13.375 * 2^7 = 1712.
    return int32_t(std::lround(13.375 * std::exp2((132 - note) / 12.0)));
}

// |sin(pi * position / 32)| * 256, rounded: the vibrato and tremolo waveform.
int32_t sineMagnitude(int32_t position)
{
    // Position 16 gives the peak 256; p and -p give the same value, so callers take the sign from
    // the position.
    return int32_t(std::lround(std::fabs(std::sin(3.14159265358979323846 * position / 32.0)) * 256.0));
}

// A vibrato or tremolo position moved on by speed, within -32..31.
int8_t advancePosition(int32_t position, int32_t speed)
{
    position += speed;
    // Position 30 with speed 5 becomes 35, then -29.
    if (position > 31)
        position -= 64;
    return int8_t(position);
}

} // namespace

int32_t linearPeriod(int32_t note, int32_t finetune)
{
    // Note 48 with finetune 0 gives 7680 - 3072 = 4608; finetune -128 adds 64, one note lower.
    return 7680 - 64 * note - finetune / 2;
}

int32_t amigaPeriod(int32_t note, int32_t finetune)
{
    const int32_t period = amigaNotePeriod(note);
    // Finetune moves the period finetune/128 of the way toward a neighbouring note: note 48 (1712)
    // with finetune 64 gives 1712 + (1712 - 1616) * 64 / -128 = 1664. Note 0 has no lower
    // neighbour, so a negative finetune scales the gap to note 1 instead.
    if (finetune < 0 && note != 0)
        return period + (period - amigaNotePeriod(note - 1)) * -finetune / -128;
    return period + (period - amigaNotePeriod(note + 1)) * finetune / -128;
}

void tonePortamentoStep(Channel& channel)
{
    // slideUp and slideDown stop at portaTarget, so the period never overshoots it.
    const int32_t speed = 4 * channel.portaSpeed;
    if (channel.period < channel.portaTarget)
        channel.period = slideUp(channel.period, speed, channel.portaTarget);
    else if (channel.period > channel.portaTarget)
        channel.period = slideDown(channel.period, speed, channel.portaTarget);
    channel.updateFlags |= FlagFrequency;
}

void vibratoOffset(Channel& channel)
{
    // Depth 8 at position 16 gives 256 * 8 >> 5 = 64; the & ~3 keeps offsets multiples of 4.
    const int32_t d = ((sineMagnitude(channel.vibratoPosition) * channel.vibratoDepth) >> 5) & ~3;
    // Non-negative positions shorten the period, negative ones lengthen it.
    channel.periodOffset = channel.vibratoPosition >= 0 ? -d : d;
    channel.updateFlags |= FlagFrequency;
}

void advanceVibrato(Channel& channel)
{
    // Kept apart from vibratoOffset so the row tick can apply the offset without moving the
    // position.
    channel.vibratoPosition = advancePosition(channel.vibratoPosition, channel.vibratoSpeed);
}

void tremoloStep(Channel& channel)
{
    // Depth 15 at position 16 gives 60; the clamps keep volume + volumeOffset within 0..64, so
    // volume 40 gets +24.
    const int32_t d = (sineMagnitude(channel.tremoloPosition) * channel.tremoloDepth) >> 6;
    if (channel.tremoloPosition >= 0)
        channel.volumeOffset = channel.volume + d > 64 ? 64 - channel.volume : d;
    else
        channel.volumeOffset = channel.volume - d < 0 ? -channel.volume : -d;
    channel.tremoloPosition = advancePosition(channel.tremoloPosition, channel.tremoloSpeed);
    channel.updateFlags |= FlagVolume;
}

void tremorStep(Channel& channel)
{
    if (channel.tremorCounter >= channel.tremorOn)
        channel.volumeOffset = -channel.volume;
    // With tremorOn 2 and tremorOff 3, counts 0..1 play and 2..4 mute through the offset, leaving
    // volume itself untouched.
    channel.tremorCounter = uint8_t(channel.tremorCounter + 1);
    if (channel.tremorCounter >= channel.tremorOn + channel.tremorOff)
        channel.tremorCounter = 0;
    channel.updateFlags |= FlagVolume;
}

void volumeSlideStep(Channel& channel)
{
    channel.volume = slideByNibbles(channel.volume, channel.volumeSlide, 0, 64);
    channel.updateFlags |= FlagVolume;
}

int32_t arpeggioOffset(const Channel& channel, const Sample& sample, const Song* song, int32_t k)
{
    // 64 per semitone, as in linearPeriod; Amiga offsets are negative since higher notes have
    // shorter periods.
    if (song->songFlags & SongLinearFrequencies)
        return 64 * k;
    return amigaPeriod(channel.realNote + k, sample.finetune) - amigaPeriod(channel.realNote, sample.finetune);
}

int32_t retriggerVolume(int32_t volume, uint8_t code)
{
    // Codes 6, 7, 14 and 15 scale instead of adding.
    static const int8_t change[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    // Not clamped here; continueEffect clamps to 0..64. Volume 40 gives 26 with code 6 and 60 with
    // code 14.
    switch (code) {
    case 6:
        return volume * 2 / 3;
    case 7:
        return volume >> 1;
    case 14:
        return volume * 3 / 2;
    case 15:
        return volume * 2;
    default:
        return volume + change[code & 0x0F];
    }
}
