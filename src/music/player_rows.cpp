// The row tick: notes, instruments, the volume column and the first tick of
// every effect; note periods; effect steps shared with the later ticks.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "music/player.h"
#include "music/player_internal.h"

Channel channels[maxChannels];

namespace {

// Effect numbers as the pattern stores them.
enum EffectNumber : uint8_t {
    EffectArpeggio = 0x00,
    EffectPortaUp = 0x01,
    EffectPortaDown = 0x02,
    EffectTonePorta = 0x03,
    EffectVibrato = 0x04,
    EffectTonePortaVolumeSlide = 0x05,
    EffectVibratoVolumeSlide = 0x06,
    EffectTremolo = 0x07,
    EffectSetPanning = 0x08,
    EffectSampleOffset = 0x09,
    EffectVolumeSlide = 0x0A,
    EffectPositionJump = 0x0B,
    EffectSetVolume = 0x0C,
    EffectPatternBreak = 0x0D,
    EffectSetSpeed = 0x0F,
    EffectSetGlobalVolume = 0x10,
    EffectGlobalVolumeSlide = 0x11,
    EffectKeyOff = 0x14,
    EffectSetEnvelopePosition = 0x15,
    EffectPanningSlide = 0x19,
    EffectMultiRetrigger = 0x1B,
    EffectTremor = 0x1D,
    EffectExtraFinePorta = 0x21,
};

const PatternCell emptyRow[maxChannels] = {};

// Stores a non-zero parameter; zero keeps the one in force.
void remember(uint8_t& memory, uint8_t parameter)
{
    if (parameter != 0)
        memory = parameter;
}

// Amiga period of a note from the tracker's table formula: 13.375 * 2^((132 - k) / 12).
int32_t amigaNotePeriod(int32_t note)
{
    return int32_t(std::lround(13.375 * std::exp2((132 - note) / 12.0)));
}

void setEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t x)
{
    const EnvelopePoint* points = instrument.volumeEnvelope;
    const int32_t count = instrument.volumePointCount;
    EnvelopeState& envelope = channel.volumeEnvelope;
    for (int32_t j = 0; j + 1 < count; ++j) {
        if (x > points[j + 1].time)
            continue;
        const int32_t span = points[j + 1].time - points[j].time;
        const int32_t rise = points[j + 1].value - points[j].value;
        envelope.done = 0;
        envelope.tick = x;
        envelope.slope = span == 0 ? 0 : rise * 65536 / span;
        envelope.level = int32_t(int64_t(points[j].value) * 65536 + int64_t(x - points[j].time) * envelope.slope);
        envelope.point = j + 1;
        envelope.value = envelope.level >> 16;
        return;
    }
    if (count > 0)
        envelope.value = points[count - 1].value;
    envelope.done = 1;
}

void startEffect(Channel& channel, const PatternCell& cell, const Instrument& instrument, const Sample& sample,
                 Song* song, bool& jumpSeen)
{
    const uint8_t p = cell.effectParam;
    const uint8_t hi = p >> 4;
    const uint8_t lo = p & 0x0F;
    switch (cell.effect) {
    case EffectPortaUp:
        remember(channel.portaUpSpeed, p);
        break;
    case EffectPortaDown:
        remember(channel.portaDownSpeed, p);
        break;
    case EffectTonePorta:
        remember(channel.portaSpeed, p);
        channel.portaTarget = channel.notePeriod;
        channel.updateFlags &= uint8_t(~(FlagFrequency | FlagTrigger));
        break;
    case EffectVibrato:
        if (hi != 0)
            channel.vibratoSpeed = hi;
        if (lo != 0)
            channel.vibratoDepth = lo;
        vibratoOffset(channel);
        break;
    case EffectTonePortaVolumeSlide:
        channel.portaTarget = channel.notePeriod;
        remember(channel.volumeSlide, p);
        channel.updateFlags &= uint8_t(~(FlagFrequency | FlagTrigger));
        break;
    case EffectVibratoVolumeSlide:
        remember(channel.volumeSlide, p);
        vibratoOffset(channel);
        break;
    case EffectTremolo:
        if (hi != 0)
            channel.tremoloSpeed = hi;
        if (lo != 0)
            channel.tremoloDepth = lo;
        break;
    case EffectSetPanning:
        channel.panning = p;
        channel.updateFlags |= FlagPanning;
        break;
    case EffectSampleOffset:
        if (p != 0)
            channel.sampleOffset = p;
        if (channel.voice != nullptr) {
            const uint32_t offset = uint32_t(channel.sampleOffset) * 256;
            if (offset >= uint32_t(sample.loopStart + sample.loopLength)) {
                channel.updateFlags &= uint8_t(~FlagTrigger);
                channel.updateFlags |= FlagStop;
            } else {
                channel.voice->startOffset = offset;
            }
        }
        break;
    case EffectVolumeSlide:
        remember(channel.volumeSlide, p);
        break;
    case EffectPositionJump:
        song->nextRow = 0;
        song->nextOrder = p >= song->songLength ? 0 : p;
        jumpSeen = true;
        break;
    case EffectSetVolume:
        channel.volume = p;
        channel.updateFlags |= FlagVolume;
        break;
    case EffectPatternBreak: {
        const int32_t row = 10 * hi + lo;
        song->nextRow = row > 63 ? 0 : row;
        if (!jumpSeen)
            song->nextOrder = song->currentOrder + 1;
        if (song->nextOrder >= song->songLength)
            song->nextOrder = 0;
        break;
    }
    case EffectSetSpeed:
        if (p < 32)
            song->speed = p;
        else
            setBpm(song, p);
        break;
    case EffectSetGlobalVolume:
        song->globalVolume = p > 64 ? 64 : p;
        channel.updateFlags |= FlagVolume;
        break;
    case EffectGlobalVolumeSlide:
        remember(song->globalVolumeSlide, p);
        break;
    case EffectSetEnvelopePosition:
        if (instrument.volumeEnvelopeFlags & EnvelopeOn)
            setEnvelopePosition(channel, instrument, p);
        break;
    case EffectPanningSlide:
        remember(channel.panningSlide, p);
        if (p != 0)
            channel.updateFlags |= FlagPanning;
        break;
    case EffectMultiRetrigger:
        if (p != 0) {
            channel.retrigVolume = hi;
            channel.retrigInterval = lo;
        }
        break;
    case EffectTremor:
        if (p != 0) {
            channel.tremorOn = uint8_t(hi + 1);
            channel.tremorOff = uint8_t(lo + 1);
        }
        tremorStep(channel);
        break;
    case EffectExtraFinePorta:
        if (hi == 1) {
            remember(channel.fineUpSpeed, lo);
            channel.period -= channel.fineUpSpeed;
        } else if (hi == 2) {
            remember(channel.fineDownSpeed, lo);
            channel.period += channel.fineDownSpeed;
        }
        break;
    default: // arpeggio, key off (handled with the note) and every ignored number
        break;
    }
}

void stepEnvelopesAndFadeout(Channel& channel, const Instrument& instrument)
{
    if ((instrument.volumeEnvelopeFlags & EnvelopeOn) && !channel.volumeEnvelope.done)
        stepEnvelope(channel, instrument.volumeEnvelope, instrument.volumePointCount, instrument.volumeEnvelopeFlags,
                     instrument.volumeSustain, instrument.volumeLoopStart, instrument.volumeLoopEnd,
                     channel.volumeEnvelope, FlagVolume);
    if (!(instrument.volumeEnvelopeFlags & EnvelopeOn) && channel.keyOff)
        channel.volumeEnvelope.value = 0;
    if ((instrument.panningEnvelopeFlags & EnvelopeOn) && !channel.panningEnvelope.done)
        stepEnvelope(channel, instrument.panningEnvelope, instrument.panningPointCount, instrument.panningEnvelopeFlags,
                     instrument.panningSustain, instrument.panningLoopStart, instrument.panningLoopEnd,
                     channel.panningEnvelope, FlagPanning);
    if (channel.keyOff) {
        channel.fadeoutVolume -= instrument.fadeout;
        if (channel.fadeoutVolume < 0)
            channel.fadeoutVolume = 0;
        channel.updateFlags |= FlagVolume;
    }
}

} // namespace

const PatternCell* currentRowCells(const Song* song)
{
    const int32_t order = song->currentOrder;
    if (order < 0 || order >= maxOrders)
        return emptyRow;
    const int32_t number = song->orderTable[order];
    if (number >= song->patternCount)
        return emptyRow;
    const Pattern& pattern = song->patterns[number];
    if (song->currentRow < 0 || song->currentRow >= pattern.rowCount || pattern.cells == nullptr)
        return emptyRow;
    return pattern.cells + size_t(song->currentRow) * size_t(song->channelCount);
}

int32_t orderRowCount(const Song* song, int32_t order)
{
    if (order < 0 || order >= maxOrders || song->orderTable[order] >= song->patternCount)
        return 1;
    return song->patterns[song->orderTable[order]].rowCount;
}

void lookUpInstrument(const Song* song, const Channel& channel, const Instrument*& instrument, const Sample*& sample)
{
    if (channel.instrument >= song->instrumentCount) {
        instrument = &emptyInstrument;
        sample = &emptySample;
        return;
    }
    instrument = &song->instruments[channel.instrument];
    const uint8_t slot = instrument->noteSamples[channel.note < noteCount ? channel.note : 0];
    sample = slot < maxSamplesPerInstrument && instrument->samples[slot] != nullptr ? instrument->samples[slot]
                                                                                    : &emptySample;
}

void volumeSlideStep(Channel& channel)
{
    const int32_t up = channel.volumeSlide >> 4;
    const int32_t down = channel.volumeSlide & 0x0F;
    if (up != 0)
        channel.volume = channel.volume + up > 64 ? 64 : channel.volume + up;
    else if (down != 0)
        channel.volume = channel.volume - down < 0 ? 0 : channel.volume - down;
    channel.updateFlags |= FlagVolume;
}

void processRow(Song* song)
{
    song->nextOrder = -1;
    song->nextRow = -1;
    const PatternCell* cells = currentRowCells(song);
    const bool linear = song->songFlags & SongLinearFrequencies;
    bool jumpSeen = false;
    for (int32_t i = 0; i < song->channelCount; ++i) {
        Channel& channel = channels[i];
        const PatternCell& cell = cells[i];
        const bool portaCell = cell.effect == EffectTonePorta || cell.effect == EffectTonePortaVolumeSlide;
        // Notes above the eight octaves (only a damaged file holds them) count as no note.
        const bool hasNote = cell.note >= 1 && cell.note <= noteCount;

        if (cell.instrument != 0 && !portaCell)
            channel.instrument = uint8_t(cell.instrument - 1);
        if (hasNote && !portaCell)
            channel.note = uint8_t(cell.note - 1);
        const Instrument* instrument;
        const Sample* sample;
        lookUpInstrument(song, channel, instrument, sample);

        if (channel.lastEffect == EffectTremolo && cell.effect != EffectTremolo)
            channel.volume += channel.volumeOffset;
        channel.updateFlags = 0;
        channel.lastEffect = cell.effect;
        channel.volumeOffset = 0;

        if (hasNote) {
            // A negative relative note below the lowest note would wrap to the
            // top of the range; it plays the lowest note instead.
            const int32_t note = sample->relativeNote + cell.note - 1;
            channel.realNote = uint8_t(note < 0 ? 0 : note);
            channel.notePeriod =
                linear ? linearPeriod(channel.realNote, sample->finetune) : amigaPeriod(channel.realNote, sample->finetune);
            if (!portaCell)
                channel.period = channel.notePeriod;
            channel.updateFlags = FlagTrigger;
        }
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency | FlagVolume;
        if (cell.instrument != 0)
            resetFromInstrument(channel, *sample);
        if (cell.volumeColumn != 0)
            applyVolumeColumn(channel, cell.volumeColumn);
        if (cell.note == NoteKeyOff || cell.effect == EffectKeyOff)
            channel.keyOff = 1;
        stepEnvelopesAndFadeout(channel, *instrument);
        startEffect(channel, cell, *instrument, *sample, song, jumpSeen);
        autoVibrato(channel, *instrument);
        updateVoice(channel, *sample, song);
    }
}

void resetFromInstrument(Channel& channel, const Sample& sample)
{
    channel.volume = sample.volume;
    channel.panning = sample.panning;
    for (EnvelopeState* envelope : {&channel.volumeEnvelope, &channel.panningEnvelope}) {
        envelope->tick = 0;
        envelope->point = 0;
        envelope->slope = 0;
        envelope->done = 0;
    }
    channel.volumeEnvelope.value = 64;
    channel.panningEnvelope.value = 32;
    channel.keyOff = 0;
    channel.fadeoutVolume = 65536;
    channel.autoVibratoPosition = 0;
    channel.autoVibratoSweep = 0;
    channel.vibratoPosition = 0;
    channel.tremoloPosition = 0;
    channel.tremorCounter = 0;
    channel.updateFlags |= FlagVolume | FlagPanning;
}

void applyVolumeColumn(Channel& channel, uint8_t byte)
{
    const int32_t y = byte & 0x0F;
    switch (byte >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4:
        channel.volume = byte - 0x10;
        channel.updateFlags |= FlagVolume;
        break;
    case 0x5:
        if (byte == 0x50) {
            channel.volume = 64;
            channel.updateFlags |= FlagVolume;
        }
        break;
    case 0x6: case 0x8:
        channel.volume = channel.volume - y < 0 ? 0 : channel.volume - y;
        channel.updateFlags |= FlagVolume;
        break;
    case 0x7: case 0x9:
        channel.volume = channel.volume + y > 64 ? 64 : channel.volume + y;
        channel.updateFlags |= FlagVolume;
        break;
    case 0xA:
        channel.vibratoSpeed = uint8_t(y);
        break;
    case 0xB:
        channel.vibratoDepth = uint8_t(y);
        break;
    case 0xC:
        channel.panning = 16 * y;
        channel.updateFlags |= FlagPanning;
        break;
    case 0xD:
        channel.panning -= y;
        channel.updateFlags |= FlagPanning;
        break;
    case 0xE:
        channel.panning += y;
        channel.updateFlags |= FlagPanning;
        break;
    case 0xF:
        if (y != 0)
            channel.portaSpeed = uint8_t(16 * y);
        channel.portaTarget = channel.notePeriod;
        channel.updateFlags &= uint8_t(~FlagTrigger);
        break;
    default:
        break;
    }
}

int32_t linearPeriod(int32_t note, int32_t finetune)
{
    return 7680 - 64 * note - finetune / 2;
}

int32_t amigaPeriod(int32_t note, int32_t finetune)
{
    const int32_t period = amigaNotePeriod(note);
    if (finetune < 0 && note != 0)
        return period + (period - amigaNotePeriod(note - 1)) * -finetune / -128;
    return period + (period - amigaNotePeriod(note + 1)) * finetune / -128;
}

void tonePortamentoStep(Channel& channel)
{
    const int32_t speed = 4 * channel.portaSpeed;
    if (channel.period < channel.portaTarget)
        channel.period = channel.period + speed > channel.portaTarget ? channel.portaTarget : channel.period + speed;
    else if (channel.period > channel.portaTarget)
        channel.period = channel.period - speed < channel.portaTarget ? channel.portaTarget : channel.period - speed;
    channel.updateFlags |= FlagFrequency;
}

namespace {

// |sin(pi * position / 32)| * 256, rounded: the vibrato and tremolo waveform.
int32_t sineMagnitude(int32_t position)
{
    return int32_t(std::lround(std::fabs(std::sin(3.14159265358979323846 * position / 32.0)) * 256.0));
}

int8_t advancePosition(int32_t position, int32_t speed)
{
    position += speed;
    if (position > 31)
        position -= 64;
    return int8_t(position);
}

} // namespace

void vibratoOffset(Channel& channel)
{
    const int32_t d = ((sineMagnitude(channel.vibratoPosition) * channel.vibratoDepth) >> 5) & ~3;
    channel.periodOffset = channel.vibratoPosition >= 0 ? -d : d;
    channel.updateFlags |= FlagFrequency;
}

void advanceVibrato(Channel& channel)
{
    channel.vibratoPosition = advancePosition(channel.vibratoPosition, channel.vibratoSpeed);
}

void tremoloStep(Channel& channel)
{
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
    channel.tremorCounter = uint8_t(channel.tremorCounter + 1);
    if (channel.tremorCounter >= channel.tremorOn + channel.tremorOff)
        channel.tremorCounter = 0;
    channel.updateFlags |= FlagVolume;
}
