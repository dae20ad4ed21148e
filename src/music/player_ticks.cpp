// The tick routine and the block renderer that calls it, the later ticks of
// the pattern effects and the volume column, and the start of play.
#include <cstring>

#include "music/player_internal.h"

// Per-channel state shared by the row and tick code, rebuilt by resetPlayback.
Channel channels[maxChannels];

namespace {

// All-zero cells read as no note, no instrument, no volume column and an arpeggio with parameter
// 0, which does nothing.
const PatternCell emptyRow[maxChannels] = {};

// The later ticks of the cell's pattern effect.
void continueEffect(Channel& channel, const PatternCell& cell, const Sample& sample, Song* song)
{
    switch (cell.effect) {
    case FxArpeggio:
        if (cell.effectParam != 0) {
            // The row tick never arpeggiates; later ticks cycle high nibble, low nibble, base:
            // 0x47 at speed 6 plays +4, +7, 0, +4, +7 semitones on ticks 1 to 5.
            const int32_t phase = song->tick % 3;
            if (phase != 0) {
                const int32_t k = phase == 1 ? cell.effectParam >> 4 : cell.effectParam & 0x0F;
                channel.periodOffset = arpeggioOffset(channel, sample, song, k);
            }
            channel.updateFlags |= FlagFrequency;
        }
        break;
    case FxPortaUp:
        // A lower period is a higher pitch; the slide stops at period 56. Zeroing the offset also
        // drops any volume-column vibrato set earlier this tick.
        channel.period = slideDown(channel.period, 4 * channel.portaUpSpeed, 56);
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency;
        break;
    case FxPortaDown:
        channel.period += 4 * channel.portaDownSpeed;
        channel.periodOffset = 0;
        channel.updateFlags |= FlagFrequency;
        break;
    case FxTonePorta:
        channel.periodOffset = 0;
        tonePortamentoStep(channel);
        break;
    case FxVibrato:
        vibratoOffset(channel);
        advanceVibrato(channel);
        break;
    case FxTonePortaVolumeSlide:
        channel.periodOffset = 0;
        tonePortamentoStep(channel);
        volumeSlideStep(channel);
        break;
    case FxVibratoVolumeSlide:
        vibratoOffset(channel);
        advanceVibrato(channel);
        volumeSlideStep(channel);
        break;
    case FxTremolo:
        tremoloStep(channel);
        break;
    case FxVolumeSlide:
        volumeSlideStep(channel);
        break;
    case FxGlobalVolumeSlide: // from the song's memory; the voices hear it at their next volume update
        song->globalVolume = slideByNibbles(song->globalVolume, song->globalVolumeSlide, 0, 64);
        break;
    case FxPanningSlide:
        channel.panning = slideByNibbles(channel.panning, channel.panningSlide, 0, 255);
        channel.updateFlags |= FlagPanning;
        break;
    case FxMultiRetrigger:
        // Fires on ticks that are multiples of the interval: interval 3 at speed 6 fires on tick 3
        // only, since tick 0 is the row tick. Interval 0 never fires.
        if (channel.retrigInterval == 0 || song->tick % channel.retrigInterval != 0)
            break;
        if (channel.retrigVolume != 0) {
            const int32_t volume = retriggerVolume(channel.volume, channel.retrigVolume);
            channel.volume = volume < 0 ? 0 : (volume > 64 ? 64 : volume);
            channel.updateFlags |= FlagVolume;
        }
        // The same flag a new note sets on the row tick.
        channel.updateFlags |= FlagTrigger;
        break;
    case FxTremor:
        tremorStep(channel);
        break;
    default: // the effects of the first tick only, and every ignored number
        break;
    }
}

// Rows of the pattern at an order; 1 for an order that names no pattern.
int32_t orderRowCount(const Song* song, int32_t order)
{
    // An order without a pattern counts one row, matching the single empty row currentRowCells
    // returns for it.
    if (order < 0 || order >= maxOrders || song->orderTable[order] >= song->patternCount)
        return 1;
    return song->patterns[song->orderTable[order]].rowCount;
}

// The later-tick action of a volume-column byte.
void continueVolumeColumn(Channel& channel, uint8_t byte)
{
    const int32_t y = byte & 0x0F;
    // Only the normal volume and panning slides repeat, through applyVolumeColumn; fine slides and
    // set commands act on the row tick only, and set-volume bytes fall to default.
    switch (byte >> 4) {
    case ColumnSlideDown:
    case ColumnSlideUp:
    case ColumnPanningSlideLeft:
    case ColumnPanningSlideRight:
        applyVolumeColumn(channel, byte);
        break;
    case ColumnVibrato:
        // The depth is reset from the byte every tick; the speed is whichever one is in force.
        channel.vibratoDepth = uint8_t(y);
        vibratoOffset(channel);
        advanceVibrato(channel);
        break;
    case ColumnTonePorta:
        // Speed and target come from the row tick's handling of the same byte.
        tonePortamentoStep(channel);
        break;
    default:
        break;
    }
}

// The later-tick processing of all channels.
void processTick(Song* song)
{
    const PatternCell* cells = currentRowCells(song);
    for (int32_t i = 0; i < song->channelCount; ++i) {
        Channel& channel = channels[i];
        const PatternCell& cell = cells[i];
        const Instrument* instrument;
        const Sample* sample;
        lookUpInstrument(song, channel, instrument, sample);
        // Offsets and flags start from zero each tick so a stopped effect leaves nothing behind;
        // the steps then run in the row tick's order.
        channel.volumeOffset = 0;
        channel.periodOffset = 0;
        channel.updateFlags = 0;
        stepEnvelopesAndFadeout(channel, *instrument);
        continueVolumeColumn(channel, cell.volumeColumn);
        continueEffect(channel, cell, *sample, song);
        autoVibrato(channel, *instrument);
        updateVoice(channel, *sample, song);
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
    // Row-major: row 3 of an 8-channel song starts at cell 24.
    return pattern.cells + size_t(song->currentRow) * size_t(song->channelCount);
}

void lookUpInstrument(const Song* song, const Channel& channel, const Instrument*& instrument, const Sample*& sample)
{
    // The fallbacks give callers usable references even for an instrument number beyond the song.
    if (channel.instrument >= song->instrumentCount) {
        instrument = &emptyInstrument;
        sample = &emptySample;
        return;
    }
    instrument = &song->instruments[channel.instrument];
    // A note index out of range reads the slot of note 0.
    const uint8_t slot = instrument->noteSamples[channel.note < noteCount ? channel.note : 0];
    sample = slot < maxSamplesPerInstrument && instrument->samples[slot] != nullptr ? instrument->samples[slot]
                                                                                    : &emptySample;
}

void playerTick(Song* song)
{
    if (song->tick == 0) {
        // Row tick: first apply the jump, break or advance decided on the previous row. After
        // resetPlayback, currentRow -1 and nextRow 0 make this row 0 of the start order.
        if (song->nextOrder >= 0)
            song->currentOrder = song->nextOrder;
        if (song->nextRow >= 0)
            song->currentRow = song->nextRow;
        // A pattern break past the end of the next pattern starts that pattern.
        if (song->currentRow >= orderRowCount(song, song->currentOrder))
            song->currentRow = 0;
        processRow(song);
        // No jump or break: move on one row, and past the last row to row 0 of the next order; row
        // 63 of a 64-row pattern goes to the next order.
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

void setBpm(Song* song, int32_t bpm)
{
    // The floor of 1 keeps the division below from dividing by zero.
    if (bpm < 1)
        bpm = 1;
    song->bpm = bpm;
    // 2.5 × rate ÷ bpm frames, rounded half up.
    song->samplesPerTick = int32_t((5 * int64_t(song->outputRate) + bpm) / (2 * int64_t(bpm)));
}

void resetPlayback(Song* song, int32_t order, int32_t rate)
{
    song->outputRate = rate;
    song->globalVolume = song->initialGlobalVolume;
    song->currentRow = -1;
    song->speed = song->defaultSpeed;
    song->currentOrder = order;
    song->nextOrder = order;
    // samplesUntilTick 0 makes the first mixBlock run a tick before mixing any frame.
    song->samplesUntilTick = 0;
    song->tick = 0;
    song->nextRow = 0;
    setBpm(song, song->defaultBpm);
    // Each channel gets the mix voice with its own index; the loop never passes maxChannels.
    for (int32_t i = 0; i < song->channelCount && i < maxChannels; ++i) {
        channels[i] = Channel{};
        channels[i].voice = &mixVoices[i];
        channels[i].index = i;
    }
}

void mixBlock(Song* song, float* region, int32_t frames)
{
    // Two floats per frame; a negative frame count clears nothing and mixes nothing.
    std::memset(region, 0, sizeof(float) * 2 * size_t(frames > 0 ? frames : 0));
    // The frames left until the next tick carry over between calls, so ticks keep their spacing
    // across blocks.
    int32_t left = song->samplesUntilTick;
    int32_t done = 0;
    while (done < frames) {
        if (left <= 0) {
            if (song->tickCallback != nullptr)
                song->tickCallback(song);
            // Read after the tick: a tempo change applies to the tick that made it.
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        // With 882 frames per tick and a 1024-frame block starting on a tick: tick, 882 frames,
        // tick, 142 frames, and 740 carried to the next call.
        const int32_t chunk = left < frames - done ? left : frames - done;
        mixFrames(region + 2 * size_t(done), chunk);
        done += chunk;
        left -= chunk;
    }
    song->samplesUntilTick = left;
}
