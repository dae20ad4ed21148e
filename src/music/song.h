#pragma once
// The loaded module: patterns, instruments and 16-bit samples, plus the player's running state.
//
// The loader (xm_loader.h) fills everything up to `orderTable`; the rest is the player's (player.h).
// Everything is allocated zero-filled; what the file does not give stays 0. After loading, patterns,
// instruments and samples are read-only; only the playback fields change, and only on the thread that runs
// the ticks (the music stream's mixing thread, or the caller of startSong during its pre-fill).
//
// Guarantees of a loaded song (the player and mixer rely on them):
// - 0 <= channelCount <= maxChannels, 0 <= songLength <= maxOrders;
// - every order entry below songLength names a pattern below patternCount;
// - every pattern has 1..maxRows rows and rowCount * channelCount cells;
// - envelope point counts are at most maxEnvelopePoints; for an envelope that is on, the sustain and loop
//   indices its flags use lie below its point count;
// - every sample's loop lies inside the sample, and data holds length + sampleGuardFrames frames with the
//   guard frame at loopStart + loopLength (audio/mixer.h: MixSample).
// Order entries at or beyond songLength, and restartPosition, are not checked: they may name patterns
// beyond the table.
#include <cstdint>

#include "audio/audio.h"

constexpr int maxChannels = 32; // the player's channel table and the mixer's voices
constexpr int maxOrders = 256;  // entries of the order table
constexpr int maxRows = 256;    // rows of one pattern in the format
constexpr int maxSamplesPerInstrument = 16;
constexpr int noteCount = 96; // notes 1..96: eight octaves
constexpr int maxEnvelopePoints = 12;

// Cell note values.
constexpr uint8_t NoteNone = 0;
constexpr uint8_t NoteKeyOff = 0xFF;

// Envelope flag bits (Envelope::flags).
enum EnvelopeFlag : uint8_t {
    EnvelopeOn = 1,
    EnvelopeSustain = 2,
    EnvelopeLoop = 4,
};

// songFlags bit 0: linear frequency table; clear: Amiga periods.
constexpr uint16_t SongLinearFrequencies = 1;

struct PatternCell {
    uint8_t note;       // 0 none, 1..96 notes, NoteKeyOff
    uint8_t instrument; // 0 none, 1..128
    uint8_t volumeColumn;
    uint8_t effect;
    uint8_t effectParam;
};
static_assert(sizeof(PatternCell) == 5);

struct Pattern {
    int32_t rowCount;
    PatternCell* cells; // rowCount * channelCount cells, row by row, channel by channel; owned
};

struct EnvelopePoint {
    uint16_t time;  // ticks from the envelope's start
    uint16_t value; // volume 0..64; panning 0..64 with 32 the centre
};

// An instrument's volume or panning envelope.
struct Envelope {
    EnvelopePoint points[maxEnvelopePoints];
    uint8_t pointCount; // points in use
    uint8_t sustain;    // point indices
    uint8_t loopStart;
    uint8_t loopEnd;
    uint8_t flags; // EnvelopeFlag bits; 0 when the envelope has fewer than 2 points
};

// A sample as the mixer plays it (data, length and loop, in frames: data owned, loopType a LoopType), with
// what the player reads of it.
struct Sample : MixSample {
    uint8_t volume;      // 0..64
    int8_t finetune;     // 1/128 semitone
    int32_t panning;     // 0..255
    uint8_t bits;        // 8 or 16 as stored in the file; 16 once loaded
    int8_t relativeNote; // semitones
    uint8_t storedBits;  // 8 or 16: the depth the file stored (bits is 16 once loaded); for inspection tools
};

struct Instrument {
    int32_t sampleCount;                            // 0..16
    const Sample* samples[maxSamplesPerInstrument]; // first sampleCount owned; the rest point at emptySample
    uint8_t noteSamples[noteCount];                 // sample slot for each note (may be 16 or more: emptySample)
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    uint8_t vibratoType;  // auto-vibrato: 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibratoSweep; // ticks to full depth
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout; // twice the file's value; taken per tick after key-off from the 16.16 fadeout volume
};

struct Song;
using TickCallback = void (*)(Song* song);

struct Song {
    Pattern* patterns;              // patternCount entries; owned
    Instrument* instruments;        // instrumentCount entries; owned
    int32_t samplesUntilTick;       // output frames left before the next tick (0 after a start)
    int32_t samplesPerTick;         // output frames per tick, from outputRate and bpm
    int16_t songLength;             // order-table entries in use
    int16_t restartPosition;        // order at which play continues after the last order
    int16_t channelCount;           // pattern channels
    int32_t referencedPatternCount; // highest pattern among the first songLength orders + 1; 0 with no orders
    int32_t patternCount;           // max(file's pattern count, referencedPatternCount)
    int16_t instrumentCount;
    uint16_t songFlags;            // SongLinearFrequencies
    int16_t defaultSpeed;          // ticks per row at the start of play
    int16_t defaultBpm;            // beats per minute at the start of play
    uint8_t orderTable[maxOrders]; // pattern number of each order
    uint8_t initialGlobalVolume;   // 64
    int32_t globalVolume;          // 0..64
    uint8_t globalVolumeSlide;     // last non-zero global volume slide parameter
    int32_t tick;                  // tick within the row; 0 is the row tick
    int32_t speed;                 // ticks per row
    int32_t bpm;                   // beats per minute
    int32_t currentRow;
    int32_t currentOrder;
    int32_t nextRow;           // -1 while undecided
    int32_t nextOrder;         // -1 to stay
    TickCallback tickCallback; // the player's tick routine, called once per tick by the block renderer
    int32_t outputRate;        // frames per second the song is rendered at; set when play starts
};

// Shared all-zero records: the sample slots beyond an instrument's sampleCount point at emptySample, and
// the player plays emptyInstrument/emptySample for instrument numbers beyond the song's. Never released.
extern const Sample emptySample;
extern const Instrument emptyInstrument;
