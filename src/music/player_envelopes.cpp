// Instrument envelopes, fadeout and auto-vibrato: what every tick does to a
// channel whatever its row says.
#include <cmath>

#include "music/player_internal.h"

namespace {

// Slope from point i to point i + 1 in 16.16 per tick; 0 when both share a time.
Fixed16_16 slopeAfter(const EnvelopePoint* points, int32_t i)
{
    const int32_t span = points[i + 1].time - points[i].time;
    const int32_t rise = points[i + 1].value - points[i].value;
    return span == 0 ? 0 : toFixed16_16(rise) / span;
}

// One step of one envelope. Reaching a point starts the line to the next one,
// unless the point ends the envelope or holds it (sustain before a key-off);
// between points the level moves on by the slope.
void stepEnvelope(const Envelope& envelope, EnvelopeState& state, bool keyOff)
{
    const EnvelopePoint* points = envelope.points;
    int32_t i = state.point;
    if (i < envelope.pointCount && state.tick == points[i].time) {
        if ((envelope.flags & EnvelopeLoop) && i == envelope.loopEnd) {
            state.point = envelope.loopStart;
            state.tick = points[envelope.loopStart].time;
            i = envelope.loopStart;
        }
        if (i == envelope.pointCount - 1) {
            state.value = points[i].value;
            state.done = 1;
            return;
        }
        if ((envelope.flags & EnvelopeSustain) && i == envelope.sustain && !keyOff) {
            state.value = points[i].value;
            return;
        }
        state.slope = slopeAfter(points, i);
        state.level = toFixed16_16(points[i].value);
        state.point = i + 1;
    } else if (i < envelope.pointCount) {
        state.level += state.slope;
    }
    state.value = wholePart16_16(state.level);
    state.tick += 1;
}

bool envelopeRuns(const Envelope& envelope, const EnvelopeState& state)
{
    return (envelope.flags & EnvelopeOn) && !state.done;
}

// Auto-vibrato waveform at position 0..255: sine, square, ramp down, ramp up.
int32_t autoVibratoWave(uint8_t type, int32_t position)
{
    switch (type) {
    case 0:
        return int32_t(std::lround(std::sin(2 * 3.14159265358979323846 * position / 256.0) * 64.0));
    case 1:
        return position < 128 ? 64 : -64;
    case 2:
        return (128 - ((position + 128) % 256)) >> 1;
    case 3:
        return (128 - ((384 - position) % 256)) >> 1;
    default: // not in the format
        return 0;
    }
}

} // namespace

void stepEnvelopesAndFadeout(Channel& channel, const Instrument& instrument)
{
    if (envelopeRuns(instrument.volumeEnvelope, channel.volumeEnvelope)) {
        stepEnvelope(instrument.volumeEnvelope, channel.volumeEnvelope, channel.keyOff);
        channel.updateFlags |= FlagVolume;
    }
    // Without a volume envelope a key-off cuts the note. (Only a row tick can
    // bring the key-off, so on later ticks this finds the value 0 already.)
    if (!(instrument.volumeEnvelope.flags & EnvelopeOn) && channel.keyOff)
        channel.volumeEnvelope.value = 0;
    if (envelopeRuns(instrument.panningEnvelope, channel.panningEnvelope)) {
        stepEnvelope(instrument.panningEnvelope, channel.panningEnvelope, channel.keyOff);
        channel.updateFlags |= FlagPanning;
    }
    if (channel.keyOff) {
        channel.fadeoutVolume = slideDown(channel.fadeoutVolume, instrument.fadeout, 0);
        channel.updateFlags |= FlagVolume;
    }
}

void setEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t x)
{
    const Envelope& envelope = instrument.volumeEnvelope;
    const EnvelopePoint* points = envelope.points;
    const int32_t count = envelope.pointCount;
    EnvelopeState& state = channel.volumeEnvelope;
    for (int32_t j = 0; j + 1 < count; ++j) {
        if (x > points[j + 1].time)
            continue;
        state.done = 0;
        state.tick = x;
        state.slope = slopeAfter(points, j);
        // In 64 bits: the sum may pass 32 bits before it is cut back to them.
        state.level = Fixed16_16(int64_t(points[j].value) * fixed16_16One + int64_t(x - points[j].time) * state.slope);
        state.point = j + 1;
        state.value = wholePart16_16(state.level);
        return;
    }
    if (count > 0)
        state.value = points[count - 1].value;
    state.done = 1;
}

void autoVibrato(Channel& channel, const Instrument& instrument)
{
    int32_t x = autoVibratoWave(instrument.vibratoType, channel.autoVibratoPosition) * instrument.vibratoDepth;
    if (instrument.vibratoSweep != 0)
        x = channel.autoVibratoSweep * x / instrument.vibratoSweep;
    channel.periodOffset += x >> 6;
    if (channel.autoVibratoSweep < instrument.vibratoSweep)
        channel.autoVibratoSweep += 1;
    channel.autoVibratoPosition += instrument.vibratoRate;
    if (channel.autoVibratoPosition > 255)
        channel.autoVibratoPosition -= 256;
    channel.updateFlags |= FlagFrequency;
}
