// The player's own parts, shared by its files: the row tick (player_rows),
// the later ticks (player_ticks), the effect steps both use (player_effects),
// the envelopes (player_envelopes) and the voice update (player_voice).
#pragma once

#include <cstdint>

#include "music/player.h"

// Pattern effects by the number a cell's effect byte holds (letters count on
// from A = 10). Every other number does nothing.
enum PatternEffect : uint8_t {
    FxArpeggio = 0x00,
    FxPortaUp = 0x01,
    FxPortaDown = 0x02,
    FxTonePorta = 0x03,
    FxVibrato = 0x04,
    FxTonePortaVolumeSlide = 0x05,
    FxVibratoVolumeSlide = 0x06,
    FxTremolo = 0x07,
    FxSetPanning = 0x08,
    FxSampleOffset = 0x09,
    FxVolumeSlide = 0x0A,
    FxPositionJump = 0x0B,
    FxSetVolume = 0x0C,
    FxPatternBreak = 0x0D,
    FxSetSpeed = 0x0F,
    FxSetGlobalVolume = 0x10,     // G
    FxGlobalVolumeSlide = 0x11,   // H
    FxKeyOff = 0x14,              // K
    FxSetEnvelopePosition = 0x15, // L
    FxPanningSlide = 0x19,        // P
    FxMultiRetrigger = 0x1B,      // R
    FxTremor = 0x1D,              // T
    FxExtraFinePorta = 0x21,      // X
};

// Volume-column commands by the byte's high nibble; the low nibble is the
// parameter. Bytes 0x10..0x50 set the volume to byte - 0x10 instead.
enum VolumeColumnCommand : uint8_t {
    ColumnSlideDown = 0x6,
    ColumnSlideUp = 0x7,
    ColumnFineSlideDown = 0x8,
    ColumnFineSlideUp = 0x9,
    ColumnVibratoSpeed = 0xA,
    ColumnVibrato = 0xB,
    ColumnSetPanning = 0xC,
    ColumnPanningSlideLeft = 0xD,
    ColumnPanningSlideRight = 0xE,
    ColumnTonePorta = 0xF,
};
constexpr uint8_t columnSetVolumeFirst = 0x10;
constexpr uint8_t columnSetVolumeLast = 0x50;

// value moved up by amount, stopping at high.
inline int32_t slideUp(int32_t value, int32_t amount, int32_t high)
{
    return value + amount > high ? high : value + amount;
}
// value moved down by amount, stopping at low.
inline int32_t slideDown(int32_t value, int32_t amount, int32_t low)
{
    return value - amount < low ? low : value - amount;
}
// The slides whose parameter byte holds two speeds: up by the high nibble, or,
// when that is 0, down by the low nibble. Only the bound in the direction of
// travel applies: a value already beyond the other one is not pulled in.
inline int32_t slideByNibbles(int32_t value, uint8_t parameter, int32_t low, int32_t high)
{
    if (parameter >> 4)
        return slideUp(value, parameter >> 4, high);
    if (parameter & 0x0F)
        return slideDown(value, parameter & 0x0F, low);
    return value;
}

// The cells of the current row, channelCount of them. An order that names no
// pattern of the song, or a row past the pattern's end, reads as empty cells.
const PatternCell* currentRowCells(const Song* song);
// The channel's instrument and, for its note, the sample; emptyInstrument and
// emptySample when the song has no such instrument or slot.
void lookUpInstrument(const Song* song, const Channel& channel, const Instrument*& instrument, const Sample*& sample);

// The row tick of all channels.
void processRow(Song* song);

// The first-tick action of a volume-column byte (some act on later ticks too).
void applyVolumeColumn(Channel& channel, uint8_t byte);

// Effect steps shared by the first and the later ticks (player_effects).
void tonePortamentoStep(Channel& channel);
void vibratoOffset(Channel& channel);
void advanceVibrato(Channel& channel);
void tremoloStep(Channel& channel);
void tremorStep(Channel& channel);
void volumeSlideStep(Channel& channel);
// Period offset of an arpeggio note k semitones above the channel's note.
int32_t arpeggioOffset(const Channel& channel, const Sample& sample, const Song* song, int32_t k);
// Volume after a multi retrigger with volume code 1..15.
int32_t retriggerVolume(int32_t volume, uint8_t code);

// Every tick's envelope and fadeout step of a channel (player_envelopes): both
// envelopes that are on and not done, the cut of a key-off without a volume
// envelope, and the fadeout after a key-off.
void stepEnvelopesAndFadeout(Channel& channel, const Instrument& instrument);
// Effect L: moves the volume envelope to tick x.
void setEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t x);
