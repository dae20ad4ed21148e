// The row tick: notes, instruments, the volume column and the first tick of
// every pattern effect.
#include <initializer_list>

#include "music/player_internal.h"

namespace {

// Stores a non-zero parameter; zero keeps the one in force.
void remember(uint8_t& memory, uint8_t parameter)
{
    // A zero parameter therefore repeats the last non-zero one, so effect 1 with parameter 0
    // slides at the speed an earlier parameter set.
    if (parameter != 0)
        memory = parameter;
}

// What an instrument number resets in a channel.
void resetFromInstrument(Channel& channel, const Sample& sample)
{
    channel.volume = sample.volume;
    channel.panning = sample.panning;
    // Both envelopes restart at point 0, tick 0; only a running envelope rewrites value, so the 64
    // and 32 set below hold while an envelope is off (a key-off still zeroes the volume one).
    for (EnvelopeState* envelope : {&channel.volumeEnvelope, &channel.panningEnvelope}) {
        envelope->tick = 0;
        envelope->point = 0;
        envelope->slope = 0;
        envelope->done = 0;
    }
    channel.volumeEnvelope.value = 64;
    channel.panningEnvelope.value = 32;
    // Clearing keyOff lets a sustain point hold again and stops the fadeout; fadeoutVolume returns
    // to 1.0 in 16.16.
    channel.keyOff = 0;
    channel.fadeoutVolume = fixed16_16One;
    channel.autoVibratoPosition = 0;
    channel.autoVibratoSweep = 0;
    channel.vibratoPosition = 0;
    channel.tremoloPosition = 0;
    channel.tremorCounter = 0;
    channel.updateFlags |= FlagVolume | FlagPanning;
}

// The first tick of the cell's pattern effect.
void startEffect(Channel& channel, const PatternCell& cell, const Instrument& instrument, const Sample& sample,
                 Song* song, bool& jumpSeen)
{
    const uint8_t p = cell.effectParam;
    const uint8_t hi = p >> 4;
    const uint8_t lo = p & 0x0F;
    switch (cell.effect) {
    // Only the speed is stored here; continueEffect performs the slide on the later ticks.
    case FxPortaUp:
        remember(channel.portaUpSpeed, p);
        break;
    case FxPortaDown:
        remember(channel.portaDownSpeed, p);
        break;
    case FxTonePorta:
        remember(channel.portaSpeed, p);
        // notePeriod is the period of this cell's note, or of the last note when the cell has
        // none; clearing both flags keeps the voice playing at its old pitch instead of
        // restarting, and processRow left channel.period alone.
        channel.portaTarget = channel.notePeriod;
        channel.updateFlags &= uint8_t(~(FlagFrequency | FlagTrigger));
        break;
    case FxVibrato:
        // A zero nibble keeps the earlier speed or depth; the first tick applies the offset but
        // does not advance the position.
        if (hi != 0)
            channel.vibratoSpeed = hi;
        if (lo != 0)
            channel.vibratoDepth = lo;
        vibratoOffset(channel);
        break;
    case FxTonePortaVolumeSlide:
        channel.portaTarget = channel.notePeriod;
        remember(channel.volumeSlide, p);
        channel.updateFlags &= uint8_t(~(FlagFrequency | FlagTrigger));
        break;
    case FxVibratoVolumeSlide:
        remember(channel.volumeSlide, p);
        vibratoOffset(channel);
        break;
    case FxTremolo:
        // The first tick only stores parameters; the tremolo offset starts on the next tick.
        if (hi != 0)
            channel.tremoloSpeed = hi;
        if (lo != 0)
            channel.tremoloDepth = lo;
        break;
    case FxSetPanning:
        channel.panning = p;
        channel.updateFlags |= FlagPanning;
        break;
    case FxSampleOffset:
        // The offset counts 256-frame units: parameter 0x10 starts at frame 4096. An offset at or
        // past the loop's end stops the note instead of triggering it.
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
    case FxVolumeSlide:
        remember(channel.volumeSlide, p);
        break;
    case FxPositionJump:
        // An order beyond the song falls back to 0; jumpSeen tells a pattern break on a later
        // channel of this row to keep this order.
        song->nextRow = 0;
        song->nextOrder = p >= song->songLength ? 0 : p;
        jumpSeen = true;
        break;
    case FxSetVolume:
        channel.volume = p;
        channel.updateFlags |= FlagVolume;
        break;
    case FxPatternBreak: {
        // The row is decimal: 0x25 means row 25, not 37. A jump on a later channel still rewrites
        // nextOrder and sets nextRow back to 0.
        const int32_t row = 10 * hi + lo;
        song->nextRow = row > 63 ? 0 : row;
        if (!jumpSeen)
            song->nextOrder = song->currentOrder + 1;
        if (song->nextOrder >= song->songLength)
            song->nextOrder = 0;
        break;
    }
    case FxSetSpeed:
        if (p < 32)
            song->speed = p;
        else
            setBpm(song, p);
        break;
    case FxSetGlobalVolume:
        song->globalVolume = p > 64 ? 64 : p;
        channel.updateFlags |= FlagVolume;
        break;
    case FxGlobalVolumeSlide:
        remember(song->globalVolumeSlide, p);
        break;
    case FxSetEnvelopePosition:
        // Only with the volume envelope on; this tick's step already ran in processRow, so the
        // position set here is next stepped on the following tick.
        if (instrument.volumeEnvelope.flags & EnvelopeOn)
            setEnvelopePosition(channel, instrument, p);
        break;
    case FxPanningSlide:
        remember(channel.panningSlide, p);
        if (p != 0)
            channel.updateFlags |= FlagPanning;
        break;
    case FxMultiRetrigger:
        if (p != 0) {
            // The high nibble picks a retriggerVolume code and the low one the interval in ticks;
            // a zero parameter keeps both.
            channel.retrigVolume = hi;
            channel.retrigInterval = lo;
        }
        break;
    case FxTremor:
        if (p != 0) {
            // Each nibble counts one tick more than it says: 0x23 plays 3 ticks and mutes 4, and
            // the first step runs on this tick.
            channel.tremorOn = uint8_t(hi + 1);
            channel.tremorOff = uint8_t(lo + 1);
        }
        tremorStep(channel);
        break;
    case FxExtraFinePorta:
        // Applied once, on the row tick only, by y units rather than the 4 * speed of effects 1
        // and 2; each direction keeps its own memory.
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

} // namespace

bool playerKnowsEffect(uint8_t effect, uint8_t parameter)
{
    // True for the effects this player acts on; X counts only as X1y and X2y, the two forms
    // startEffect handles, and key-off counts though it acts with the note.
    switch (effect) {
    case FxArpeggio:
    case FxPortaUp:
    case FxPortaDown:
    case FxTonePorta:
    case FxVibrato:
    case FxTonePortaVolumeSlide:
    case FxVibratoVolumeSlide:
    case FxTremolo:
    case FxSetPanning:
    case FxSampleOffset:
    case FxVolumeSlide:
    case FxPositionJump:
    case FxSetVolume:
    case FxPatternBreak:
    case FxSetSpeed:
    case FxSetGlobalVolume:
    case FxGlobalVolumeSlide:
    case FxKeyOff:
    case FxSetEnvelopePosition:
    case FxPanningSlide:
    case FxMultiRetrigger:
    case FxTremor:
        return true;
    case FxExtraFinePorta:
        return parameter >> 4 == 1 || parameter >> 4 == 2;
    default:
        return false;
    }
}

void processRow(Song* song)
{
    // -1 marks that no jump or break was seen; playerTick then picks the next row itself.
    song->nextOrder = -1;
    song->nextRow = -1;
    const PatternCell* cells = currentRowCells(song);
    const bool linear = song->songFlags & SongLinearFrequencies;
    bool jumpSeen = false;
    for (int32_t i = 0; i < song->channelCount; ++i) {
        Channel& channel = channels[i];
        const PatternCell& cell = cells[i];
        // On a tone portamento cell the instrument and note index stay as they were, but the
        // cell's note still sets the target period below.
        const bool portaCell = cell.effect == FxTonePorta || cell.effect == FxTonePortaVolumeSlide;
        // Notes above the eight octaves (only a damaged file holds them) count as no note.
        const bool hasNote = cell.note >= 1 && cell.note <= noteCount;

        if (cell.instrument != 0 && !portaCell)
            channel.instrument = uint8_t(cell.instrument - 1);
        if (hasNote && !portaCell)
            channel.note = uint8_t(cell.note - 1);
        const Instrument* instrument;
        const Sample* sample;
        // Looked up after the update so the sample belongs to the new note and instrument.
        lookUpInstrument(song, channel, instrument, sample);

        // When tremolo stops, its last offset is folded into the volume; this must come before
        // volumeOffset is cleared below.
        if (channel.lastEffect == FxTremolo && cell.effect != FxTremolo)
            channel.volume += channel.volumeOffset;
        channel.updateFlags = 0;
        channel.lastEffect = cell.effect;
        channel.volumeOffset = 0;

        if (hasNote) {
            // A negative relative note below the lowest note would wrap to the
            // top of the range; it plays the lowest note instead.
            const int32_t note = sample->relativeNote + cell.note - 1;
            channel.realNote = uint8_t(note < 0 ? 0 : note);
            channel.notePeriod = linear ? linearPeriod(channel.realNote, sample->finetune)
                                        : amigaPeriod(channel.realNote, sample->finetune);
            if (!portaCell)
                channel.period = channel.notePeriod;
            channel.updateFlags = FlagTrigger;
        }
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency | FlagVolume;
        // The reset comes before the volume column and the effect, so their volume and panning
        // settings override the sample's defaults.
        if (cell.instrument != 0)
            resetFromInstrument(channel, *sample);
        if (cell.volumeColumn != 0)
            applyVolumeColumn(channel, cell.volumeColumn);
        // Set after the reset, which clears keyOff, so an instrument and a key-off in one cell
        // still release the note.
        if (cell.note == NoteKeyOff || cell.effect == FxKeyOff)
            channel.keyOff = 1;
        // The envelopes step before the effect, so effect L overrides this tick's step;
        // auto-vibrato then adds to whatever period offset the effect left, and updateVoice reads
        // the final flags.
        stepEnvelopesAndFadeout(channel, *instrument);
        startEffect(channel, cell, *instrument, *sample, song, jumpSeen);
        autoVibrato(channel, *instrument);
        updateVoice(channel, *sample, song);
    }
}

void applyVolumeColumn(Channel& channel, uint8_t byte)
{
    if (byte >= columnSetVolumeFirst && byte <= columnSetVolumeLast) {
        channel.volume = byte - columnSetVolumeFirst;
        channel.updateFlags |= FlagVolume;
        return;
    }
    const int32_t y = byte & 0x0F;
    switch (byte >> 4) {
    // Normal and fine slides act alike on the row tick; only the normal ones repeat on later ticks
    // in continueVolumeColumn.
    case ColumnSlideDown:
    case ColumnFineSlideDown:
        channel.volume = slideDown(channel.volume, y, 0);
        channel.updateFlags |= FlagVolume;
        break;
    case ColumnSlideUp:
    case ColumnFineSlideUp:
        channel.volume = slideUp(channel.volume, y, 64);
        channel.updateFlags |= FlagVolume;
        break;
    // Unlike effect 4, a zero nibble sets zero rather than keeping the earlier value.
    case ColumnVibratoSpeed:
        channel.vibratoSpeed = uint8_t(y);
        break;
    case ColumnVibrato:
        channel.vibratoDepth = uint8_t(y);
        break;
    case ColumnSetPanning:
        channel.panning = 16 * y;
        channel.updateFlags |= FlagPanning;
        break;
    case ColumnPanningSlideLeft:
        channel.panning -= y;
        channel.updateFlags |= FlagPanning;
        break;
    case ColumnPanningSlideRight:
        channel.panning += y;
        channel.updateFlags |= FlagPanning;
        break;
    case ColumnTonePorta:
        // Byte 0xF2 gives speed 32, so 128 period units per tick; unlike effect 3, only
        // FlagTrigger is cleared.
        if (y != 0)
            channel.portaSpeed = uint8_t(16 * y);
        channel.portaTarget = channel.notePeriod;
        channel.updateFlags &= uint8_t(~FlagTrigger);
        break;
    default:
        break;
    }
}
