// The module player: one Channel per pattern channel, advanced tick by tick,
// and the block renderer that runs its ticks between mixer calls.
//
// playerTick is the song's tickCallback. On the first tick of a row it reads
// the row's cells (notes, instruments, volume column, pattern effects); on the
// other ticks it continues the effects. On every tick each channel steps its
// envelopes, fadeout and auto-vibrato and hands period, volume and panning to
// its MixVoice as a step, two gain targets and, when a note starts, a sample
// and a start position.
//
// Periods are integers: in linear mode (songFlags bit 0) one unit is 1/64
// semitone, higher is lower; in Amiga mode the period is inversely
// proportional to the frequency. Envelope levels and the fadeout volume are
// 16.16 fixed point (Fixed16_16). Every E sub-effect, and every effect number
// the player does not know, is ignored.
//
// Threads: everything here runs on one thread at a time: the music stream's
// mixing thread, between two mixer calls, or the thread that starts a song
// during its pre-fill. Starting a song stops the mixing thread first, so
// nothing locks.
#pragma once

#include <cstdint>

#include "audio/audio.h"
#include "data/fixed_point.h"
#include "music/song.h"

// updateFlags bits: what this tick's voice update must do.
enum UpdateFlag : uint8_t {
    FlagFrequency = 0x01, // recompute the voice's step from the period
    FlagVolume = 0x02,    // recompute the voice's volume
    FlagPanning = 0x04,   // recompute the voice's panning
    FlagTrigger = 0x08,   // start the sample from its start offset
    FlagStop = 0x20,      // silence the voice
};

// One envelope's running state in a channel.
struct EnvelopeState {
    int32_t tick;  // ticks since the envelope started (jumps back at a loop)
    int32_t point; // index of the next point
    Fixed16_16 level;
    int32_t value;    // output: level's whole part; volume 0..64, panning 0..64 around 32
    Fixed16_16 slope; // per tick
    uint8_t done;     // 1 once the last point is reached: no longer stepped
};

struct Channel {
    uint8_t note;         // 0..95, the cell's note - 1
    uint8_t updateFlags;  // UpdateFlag bits built during a tick
    MixVoice* voice;      // the channel's voice; null when not linked
    int32_t index;        // channel number
    int32_t period;       // before this tick's offset
    int32_t volume;       // 0..64 (set volume stores up to 255)
    int32_t panning;      // 0..255 at rest; volume-column slides may pass the bounds
    int32_t volumeOffset; // this tick's tremolo or tremor change
    int32_t periodOffset; // this tick's vibrato, arpeggio and auto-vibrato change
    EnvelopeState volumeEnvelope;
    EnvelopeState panningEnvelope;
    Fixed16_16 fadeoutVolume;    // fixed16_16One down to 0 after key-off
    int32_t autoVibratoPosition; // 0..255
    int32_t autoVibratoSweep;    // ticks so far, capped at the instrument's sweep
    uint8_t keyOff;              // 1 after a key-off, until the next instrument number
    uint8_t instrument;          // 0-based
    uint8_t realNote;            // note + sample's relativeNote
    int32_t notePeriod;          // period of the last note given: the tone portamento target
    uint8_t lastEffect;          // pattern effect of the previous row tick
    int32_t sampleOffset;        // memories of effect parameters from here on
    uint8_t portaDownSpeed;
    uint8_t portaUpSpeed;
    uint8_t fineDownSpeed;
    uint8_t fineUpSpeed;
    uint8_t volumeSlide; // A, 5 and 6
    uint8_t panningSlide;
    uint8_t retrigVolume; // multi retrigger volume code 0..15
    uint8_t retrigInterval;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPosition; // -32..31
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPosition; // -32..31
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCounter;
    uint8_t tremorOn;
    uint8_t tremorOff;
};

// Channel i drives mixVoices[i]; starting a song clears and links them.
extern Channel channels[maxChannels];

// Resets song to play from order-table position order at rate frames per
// second: global volume, speed, tempo and position, with the first tick a row
// tick at row 0; clears the first channelCount channels and links channel i to
// mixVoices[i]. The voices themselves keep sounding until the player reaches
// them. Only while no mixing thread runs.
void resetPlayback(Song* song, int32_t order, int32_t rate);

// The block renderer: runs song's ticks and the mixer for frames frames into
// region (2 floats a frame, cleared first). A tick falls whenever
// song->samplesUntilTick runs out, which is kept across calls, so ticks fall at
// fixed frame distances whatever the block boundaries.
void mixBlock(Song* song, float* region, int32_t frames);

// The tick routine stored in the song's tickCallback: one call per tick.
void playerTick(Song* song);

// Whether the player acts on a cell's pattern effect with this parameter:
// false for every E sub-effect, for X with a high nibble other than 1 or 2,
// and for every number it does not know. For tools that tell what of a module
// this player leaves out.
bool playerKnowsEffect(uint8_t effect, uint8_t parameter);
// Sets bpm and samplesPerTick from the song's outputRate (a bpm below 1 counts as 1).
void setBpm(Song* song, int32_t bpm);

int32_t linearPeriod(int32_t note, int32_t finetune);
int32_t amigaPeriod(int32_t note, int32_t finetune);

// One auto-vibrato step: adds the instrument's waveform to periodOffset.
void autoVibrato(Channel& channel, const Instrument& instrument);
// Hands the channel's pending changes (updateFlags) to its voice.
void updateVoice(Channel& channel, const Sample& sample, const Song* song);
