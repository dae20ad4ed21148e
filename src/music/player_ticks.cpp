// The tick routine, the later ticks of the effects, envelopes, auto-vibrato
// and the hand-over to the mixer voices.
#include <cmath>
#include <cstdlib>

#include "audio/stream.h"
#include "music/player.h"
#include "music/player_internal.h"

namespace {

// Multi retrigger volume codes 1..15 (0 never reaches here); 6, 7, 14 and 15
// scale instead of adding.
int32_t retriggerVolume(int32_t volume, uint8_t code)
{
    static const int8_t change[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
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

// Arpeggio offset of k semitones.
int32_t arpeggioOffset(const Channel& channel, const Sample& sample, const Song* song, int32_t k)
{
    if (song->songFlags & SongLinearFrequencies)
        return 64 * k;
    return amigaPeriod(channel.realNote + k, sample.finetune) - amigaPeriod(channel.realNote, sample.finetune);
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

void setBpm(Song* song, int32_t bpm)
{
    if (bpm < 1)
        bpm = 1;
    song->bpm = bpm;
    song->samplesPerTick = int32_t((5 * int64_t(outputRate) + bpm) / (2 * int64_t(bpm)));
}

void playerTick(Song* song)
{
    if (song->tick == 0) {
        if (song->nextOrder >= 0)
            song->currentOrder = song->nextOrder;
        if (song->nextRow >= 0)
            song->currentRow = song->nextRow;
        // A pattern break past the end of the next pattern starts that pattern.
        if (song->currentRow >= orderRowCount(song, song->currentOrder))
            song->currentRow = 0;
        processRow(song);
        if (song->nextRow == -1) {
            song->nextRow = song->currentRow + 1;
            if (song->nextRow >= orderRowCount(song, song->currentOrder)) {
                song->nextOrder = song->currentOrder + 1;
                if (song->nextOrder >= song->songLength) {
                    // A restart position outside the song restarts at the first order.
                    const bool inSong = song->restartPosition >= 0 && song->restartPosition < song->songLength;
                    song->nextOrder = inSong ? song->restartPosition : 0;
                }
                song->nextRow = 0;
            }
        }
    } else {
        processTick(song);
    }
    song->tick += 1;
    if (song->tick >= song->speed)
        song->tick = 0;
}

void continueVolumeColumn(Channel& channel, uint8_t byte)
{
    const int32_t y = byte & 0x0F;
    switch (byte >> 4) {
    case 0x6: case 0x7: case 0xD: case 0xE:
        applyVolumeColumn(channel, byte);
        break;
    case 0xB:
        channel.vibratoDepth = uint8_t(y);
        vibratoOffset(channel);
        advanceVibrato(channel);
        break;
    case 0xF:
        tonePortamentoStep(channel);
        break;
    default:
        break;
    }
}

void continueEffect(Channel& channel, const PatternCell& cell, const Sample& sample, Song* song)
{
    switch (cell.effect) {
    case 0x0: // arpeggio
        if (cell.effectParam != 0) {
            const int32_t phase = song->tick % 3;
            if (phase != 0) {
                const int32_t k = phase == 1 ? cell.effectParam >> 4 : cell.effectParam & 0x0F;
                channel.periodOffset = arpeggioOffset(channel, sample, song, k);
            }
            channel.updateFlags |= FlagFrequency;
        }
        break;
    case 0x1:
        channel.period -= 4 * channel.portaUpSpeed;
        if (channel.period < 56)
            channel.period = 56;
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency;
        break;
    case 0x2:
        channel.period += 4 * channel.portaDownSpeed;
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency;
        break;
    case 0x3:
        channel.periodOffset = 0;
        tonePortamentoStep(channel);
        break;
    case 0x4:
        vibratoOffset(channel);
        advanceVibrato(channel);
        break;
    case 0x5:
        channel.periodOffset = 0;
        tonePortamentoStep(channel);
        volumeSlideStep(channel);
        break;
    case 0x6:
        vibratoOffset(channel);
        advanceVibrato(channel);
        volumeSlideStep(channel);
        break;
    case 0x7:
        tremoloStep(channel);
        break;
    case 0xA:
        volumeSlideStep(channel);
        break;
    case 0x11: { // global volume slide, from the song's memory
        const int32_t up = song->globalVolumeSlide >> 4;
        const int32_t down = song->globalVolumeSlide & 0x0F;
        if (up != 0)
            song->globalVolume = song->globalVolume + up > 64 ? 64 : song->globalVolume + up;
        else if (down != 0)
            song->globalVolume = song->globalVolume - down < 0 ? 0 : song->globalVolume - down;
        break;
    }
    case 0x19: { // panning slide
        const int32_t right = channel.panningSlide >> 4;
        const int32_t left = channel.panningSlide & 0x0F;
        if (right != 0)
            channel.panning = channel.panning + right > 255 ? 255 : channel.panning + right;
        else if (left != 0)
            channel.panning = channel.panning - left < 0 ? 0 : channel.panning - left;
        channel.updateFlags |= FlagPanning;
        break;
    }
    case 0x1B: // multi retrigger
        if (channel.retrigInterval == 0 || song->tick % channel.retrigInterval != 0)
            break;
        if (channel.retrigVolume != 0) {
            const int32_t volume = retriggerVolume(channel.volume, channel.retrigVolume);
            channel.volume = volume < 0 ? 0 : (volume > 64 ? 64 : volume);
            channel.updateFlags |= FlagVolume;
        }
        channel.updateFlags |= FlagTrigger;
        break;
    case 0x1D:
        tremorStep(channel);
        break;
    default:
        break;
    }
}

void processTick(Song* song)
{
    const PatternCell* cells = currentRowCells(song);
    for (int32_t i = 0; i < song->channelCount; ++i) {
        Channel& channel = channels[i];
        const PatternCell& cell = cells[i];
        const Instrument* instrument;
        const Sample* sample;
        lookUpInstrument(song, channel, instrument, sample);
        channel.volumeOffset = 0;
        channel.periodOffset = 0;
        channel.updateFlags = 0;
        if ((instrument->volumeEnvelopeFlags & EnvelopeOn) && !channel.volumeEnvelope.done)
            stepEnvelope(channel, instrument->volumeEnvelope, instrument->volumePointCount,
                         instrument->volumeEnvelopeFlags, instrument->volumeSustain, instrument->volumeLoopStart,
                         instrument->volumeLoopEnd, channel.volumeEnvelope, FlagVolume);
        if ((instrument->panningEnvelopeFlags & EnvelopeOn) && !channel.panningEnvelope.done)
            stepEnvelope(channel, instrument->panningEnvelope, instrument->panningPointCount,
                         instrument->panningEnvelopeFlags, instrument->panningSustain, instrument->panningLoopStart,
                         instrument->panningLoopEnd, channel.panningEnvelope, FlagPanning);
        if (channel.keyOff) {
            channel.fadeoutVolume -= instrument->fadeout;
            if (channel.fadeoutVolume < 0)
                channel.fadeoutVolume = 0;
            channel.updateFlags |= FlagVolume;
        }
        continueVolumeColumn(channel, cell.volumeColumn);
        continueEffect(channel, cell, *sample, song);
        autoVibrato(channel, *instrument);
        updateVoice(channel, *sample, song);
    }
}

void stepEnvelope(Channel& channel, const EnvelopePoint* points, int32_t pointCount, uint8_t flags, uint8_t sustain,
                  uint8_t loopStart, uint8_t loopEnd, EnvelopeState& envelope, uint8_t flag)
{
    int32_t i = envelope.point;
    if (i < pointCount && envelope.tick == points[i].time) {
        if ((flags & EnvelopeLoop) && i == loopEnd) {
            envelope.point = loopStart;
            envelope.tick = points[loopStart].time;
            i = loopStart;
        }
        if (i == pointCount - 1) {
            envelope.value = points[i].value;
            envelope.done = 1;
            channel.updateFlags |= flag;
            return;
        }
        if ((flags & EnvelopeSustain) && i == sustain && !channel.keyOff) {
            envelope.value = points[i].value;
            channel.updateFlags |= flag;
            return;
        }
        const int32_t span = points[i + 1].time - points[i].time;
        const int32_t rise = points[i + 1].value - points[i].value;
        envelope.slope = span == 0 ? 0 : rise * 65536 / span;
        envelope.level = points[i].value * 65536;
        envelope.point = i + 1;
    } else if (i < pointCount) {
        envelope.level += envelope.slope;
    }
    envelope.value = envelope.level >> 16;
    envelope.tick += 1;
    channel.updateFlags |= flag;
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
        long v = std::lrint(product / 137438953472.0); // 2^37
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
    if (flags & FlagFrequency) {
        // The mixer's step must stay below 256 samples per frame.
        const int64_t highest = 256 * int64_t(outputRate) - 1;
        int64_t f;
        if (song->songFlags & SongLinearFrequencies) {
            const double exact = 8363.0 * std::exp2((4608 - channel.period + channel.periodOffset) / 768.0);
            f = exact >= double(highest) ? highest : std::llround(exact);
        } else {
            f = 14317056 / period;
        }
        if (f < 100)
            f = 100;
        if (f > highest)
            f = highest;
        if (outputRate > 0) {
            voice->stepWhole = int32_t(f / outputRate);
            voice->stepFraction = uint32_t(((f % outputRate) << 32) / outputRate);
        }
    }
    if (flags & FlagStop) {
        voice->positionWhole = 0;
        voice->positionFraction = 0;
        voice->sample = nullptr;
        voice->startOffset = 0;
    }
}

void resetPlayback(Song* song, int32_t order)
{
    song->globalVolume = song->initialGlobalVolume;
    song->currentRow = -1;
    song->speed = song->defaultSpeed;
    song->currentOrder = order;
    song->nextOrder = order;
    song->samplesUntilTick = 0;
    song->tick = 0;
    song->nextRow = 0;
    setBpm(song, song->defaultBpm);
    for (int32_t i = 0; i < song->channelCount && i < maxChannels; ++i) {
        channels[i] = Channel{};
        channels[i].voice = &mixVoices[i];
        channels[i].index = i;
    }
}
