// The parameter records of the six sound effects and the layout of one record.
//
// An EffectVoice is 122 signed 32-bit words. Modules name the word that takes
// their result by its byte offset within the record (a routing field); offset 0
// is the sink, a word nothing reads. The layout below gives each module's base
// offset and the offsets of its words relative to that base.
#pragma once

#include <cstdint>

constexpr int effectCount = 6;
constexpr int effectVoiceWords = 122;
constexpr int effectVoiceBytes = 4 * effectVoiceWords; // 488

struct EffectVoice {
    int32_t words[effectVoiceWords];
};

// Base offsets of the modules, in bytes.
constexpr int32_t effectSink = 0;
constexpr int32_t effectOscillators = 4; // 8 oscillators of 32 bytes
constexpr int32_t effectShapers = 260;   // 2 shapers of 16 bytes
constexpr int32_t effectEnvelopes = 292; // 4 envelopes of 32 bytes
constexpr int32_t effectConstants = 420; // 4 constants of 8 bytes
constexpr int32_t effectEcho = 452;      // one echo of 32 bytes
constexpr int32_t effectOutput = 484;    // output accumulator
constexpr int effectOscillatorCount = 8;
constexpr int effectShaperCount = 2;
constexpr int effectEnvelopeCount = 4;
constexpr int effectConstantCount = 4;

// Words of an oscillator, a damped rotation of (sine, cosine).
enum OscillatorWord : int32_t {
    OscillatorSine = 0,
    OscillatorCosine = 4,
    OscillatorRate = 8,       // 0.32 coupling, about radians per sample
    OscillatorDamping = 12,   // 2.30 factor per sample
    OscillatorAmplitude = 16, // 16.16 output scale
    OscillatorSpare = 20,
    OscillatorAddTarget = 24,
    OscillatorSetTarget = 28,
};
// Words of a shaper, which turns the sign of its input into ±amplitude.
enum ShaperWord : int32_t {
    ShaperInput = 0,
    ShaperAmplitude = 4,
    ShaperAddTarget = 8,
    ShaperSpare = 12
};
// Words of an envelope: attack ramp, decay ramp, silence, repeat. Counts in samples.
enum EnvelopeWord : int32_t {
    EnvelopeSpare0 = 0,
    EnvelopePeak = 4,
    EnvelopeSpare8 = 8,
    EnvelopeClock = 12,
    EnvelopeAttack = 16,
    EnvelopeDecayEnd = 20,
    EnvelopeRepeatPeriod = 24,
    EnvelopeSetTarget = 28,
};
// Words of a constant, which writes its value every sample.
enum ConstantWord : int32_t {
    ConstantSetValue = 0,
    ConstantSetTarget = 4
};
// Words of the echo, a feedback delay over the shared echo line.
enum EchoWord : int32_t {
    EchoInput = 0,
    EchoFeedback = 4,
    EchoWet = 8,
    EchoLengthField = 12, // line length = (unsigned value >> 14) & 0xFFFF
    EchoCursor = 16,
    EchoSpare = 20,
    EchoGain = 24,
    EchoAddTarget = 28,
};

constexpr int32_t oscillatorWord(int i, OscillatorWord word)
{
    return effectOscillators + 32 * i + word;
}
constexpr int32_t shaperWord(int i, ShaperWord word)
{
    return effectShapers + 16 * i + word;
}
constexpr int32_t envelopeWord(int i, EnvelopeWord word)
{
    return effectEnvelopes + 32 * i + word;
}
constexpr int32_t constantWord(int i, ConstantWord word)
{
    return effectConstants + 8 * i + word;
}
constexpr int32_t echoWord(EchoWord word)
{
    return effectEcho + word;
}

// One line of the initial table: the word at byte offset `offset` holds
// values[effect] in each effect's voice.
struct EffectVoiceRow {
    int32_t offset;
    int32_t values[effectCount];
};

// Words not named in the table start as zero.
extern const EffectVoiceRow effectVoiceRows[];
extern const int effectVoiceRowCount;

// The six voices at start, built from effectVoiceRows.
void initialEffectVoices(EffectVoice voices[effectCount]);
