// The six sound effects: synthesised once from their parameter records
// (src/data/effect_voices) by a fixed-point modular synthesizer, kept as mono
// 16-bit PCM at 44100 Hz, and played through one buffer each on the sound
// device, by their SoundEffect index.
//
// The synthesizer works in signed 32-bit words with 64-bit products and
// arithmetic shifts; its output is bit-exact. The six voices run in index
// order over one shared, once-zeroed echo line, each for exactly its length,
// so every effect depends on those before it.
#pragma once

#include <cstdint>

#include "audio/sound_device.h"
#include "data/effect_voices.h"

// The effects by index, as the game plays them.
enum SoundEffect : int32_t {
    EffectNone = -1,    // plays nothing
    EffectHit = 0,      // the ball hits a paddle (re-pitched per wall: setHitPitch)
    EffectMiss = 1,     // a paddle is missed and a point is lost
    EffectGameOver = 2, // the last point is lost
    EffectMenu = 3,     // a menu key
    EffectResize = 4,   // the paddle-size power-up is caught
    EffectBonus = 5,    // another power-up is caught
};
static_assert(EffectBonus + 1 == effectCount);

// Samples per effect: 0.5, 0.635, 1.0, 0.25, 0.680 and 0.25 s at 44100 Hz.
extern const int effectLengths[effectCount];
constexpr int echoLineCells = 65536;
constexpr uint32_t effectRate = 44100; // samples per second of every effect

// Whether every routing field of the voice names a word of the record other
// than a routing field (so routing cannot change while the voice runs).
bool checkEffectVoice(const EffectVoice& voice);

// Writes samples samples of the voice to destination, moving the voice's state
// on and reading and writing echoLine (echoLineCells cells). The voice must
// have passed checkEffectVoice.
void synthesizeEffect(int16_t* destination, int samples, EffectVoice& voice, int32_t* echoLine);

// Checks all six voices, then runs them in order over a zeroed echo line into
// destinations[i] (effectLengths[i] samples each). A voice that fails the
// check is not run: its effect stays silent and the echo line is left as the
// voice before it left it. Returns whether all six passed.
bool synthesizeEffects(EffectVoice voices[effectCount], int16_t* const destinations[effectCount]);

// The shipped effects, synthesised from the initial voices on first use
// (thread-safe); effectLength(i) samples each. Null and 0 outside 0..5.
const int16_t* effectSamples(int effect);
int effectLength(int effect);

// Creates one mono buffer per effect on the device and fills it. Main thread,
// once, before any other thread plays effects. False (with the effects that
// could be made kept) when the device is null or refuses a buffer; an effect
// without a buffer stays silent.
bool createEffectBuffers(SoundDevice* device);

// Releases the buffers to the device they came from; call before that device
// goes away. Nothing plays afterwards until createEffectBuffers runs again.
void releaseEffectBuffers();

// Plays the effect once from its start, restarting it if it still sounds;
// -1 (EffectNone) or an effect without a buffer plays nothing. Game thread and
// main thread.
void playEffect(int effect);

// The hit effect plays at 44100 + 2000 × wall samples per second from now on
// (walls 0..5: 44100 to 54100 Hz, pitch and length change together).
void setHitPitch(int wall);
