/*
 * Synthesises the six effects once and hands them to the sound device. A compile-time table lists
 * every routing field; checkEffectVoice tests a voice against it, and synthesizeEffect then steps
 * oscillators, shapers, envelopes, constants and the echo in that order for each sample, taking
 * the output word down to 16 bits. The shipped samples are built lazily in one heap object.
 * createEffectBuffers copies them into device buffers kept in file-level state, which playEffect,
 * setHitPitch and releaseEffectBuffers share, so it has to run before the others.
 */
#include "audio/effects.h"

#include <algorithm>
#include <memory>

#include "data/fixed_point.h"

const int effectLengths[effectCount] = {22050, 28000, 44100, 11025, 30000, 11025};

namespace {

// Every routing field of a voice, by byte offset.
struct RoutingFields {
    // Two routes per oscillator (add and set), one per shaper, envelope and constant, and one for
    // the echo.
    int32_t offsets[2 * effectOscillatorCount + effectShaperCount + effectEnvelopeCount + effectConstantCount + 1];
};

// Evaluated at compile time; the loops fill the slots in the same order that the array size counts
// them.
constexpr RoutingFields routingFields()
{
    RoutingFields fields{};
    int n = 0;
    for (int i = 0; i < effectOscillatorCount; ++i) {
        fields.offsets[n++] = oscillatorWord(i, OscillatorAddTarget);
        fields.offsets[n++] = oscillatorWord(i, OscillatorSetTarget);
    }
    for (int i = 0; i < effectShaperCount; ++i)
        fields.offsets[n++] = shaperWord(i, ShaperAddTarget);
    for (int i = 0; i < effectEnvelopeCount; ++i)
        fields.offsets[n++] = envelopeWord(i, EnvelopeSetTarget);
    for (int i = 0; i < effectConstantCount; ++i)
        fields.offsets[n++] = constantWord(i, ConstantSetTarget);
    fields.offsets[n++] = echoWord(EchoAddTarget);
    return fields;
}

constexpr RoutingFields routing = routingFields();

// Signed 32-bit arithmetic that wraps, as the synthesizer's sums do.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t wrapNegate(int32_t a)
{
    return int32_t(0u - uint32_t(a));
}

// Formats of the words that only one module uses, beside the shared ones of
// data/fixed_point.h.
constexpr int echoWetFractionBits = 22; // echo wet: 10.22
constexpr int echoFeedbackShift = 4;    // what the feedback product loses, on top of its 0.32 factor
constexpr int envelopeOutputShift = 4;  // an envelope's value is its ramp shifted down
constexpr int outputShift = 17;         // the output word to a 16-bit sample

// One voice being run: its words addressed by byte offset.
struct VoiceWords {
    int32_t* words;
    // Routing fields hold byte offsets, so v.at(v.at(field)) follows a route to the word it names.
    int32_t& at(int32_t byteOffset) const { return words[byteOffset / 4]; }
};

void stepOscillator(const VoiceWords& v, int i)
{
    int32_t& sine = v.at(oscillatorWord(i, OscillatorSine));
    int32_t& cosine = v.at(oscillatorWord(i, OscillatorCosine));
    int32_t rate = v.at(oscillatorWord(i, OscillatorRate));
    // The cosine update reads the sine just written, not the old one; the output is bit-exact, so
    // swapping these two lines would change every sample.
    sine = wrapAdd(sine, scaleByFixed(cosine, rate, fraction0_32Bits));
    cosine = wrapAdd(cosine, wrapNegate(scaleByFixed(sine, rate, fraction0_32Bits)));
    int32_t damping = v.at(oscillatorWord(i, OscillatorDamping));
    cosine = scaleByFixed(cosine, damping, fraction2_30Bits);
    sine = scaleByFixed(sine, damping, fraction2_30Bits);
    int32_t out = scaleByFixed(sine, v.at(oscillatorWord(i, OscillatorAmplitude)), fraction16_16Bits);
    // The set comes first and the add second, so when both routes name the same word it ends up
    // holding twice out.
    v.at(v.at(oscillatorWord(i, OscillatorSetTarget))) = out;
    int32_t& added = v.at(v.at(oscillatorWord(i, OscillatorAddTarget)));
    added = wrapAdd(added, out);
}

void stepShaper(const VoiceWords& v, int i)
{
    int32_t& input = v.at(shaperWord(i, ShaperInput));
    int32_t in = input;
    // Modules add into this word, so it is cleared once read and the next sample starts from zero;
    // the shaper outputs +amplitude or -amplitude by the input's sign.
    input = 0;
    int32_t amplitude = v.at(shaperWord(i, ShaperAmplitude));
    int32_t& added = v.at(v.at(shaperWord(i, ShaperAddTarget)));
    added = wrapAdd(added, in < 0 ? wrapNegate(amplitude) : amplitude);
}

void stepEffectEnvelope(const VoiceWords& v, int i)
{
    int32_t& clock = v.at(envelopeWord(i, EnvelopeClock));
    // The clock is advanced before it is read, so the first sample sees t = 1.
    clock = wrapAdd(clock, 1);
    // Counts compare as unsigned numbers.
    uint32_t t = uint32_t(clock);
    int64_t peak = v.at(envelopeWord(i, EnvelopePeak));
    uint32_t attack = uint32_t(v.at(envelopeWord(i, EnvelopeAttack)));
    uint32_t decayEnd = uint32_t(v.at(envelopeWord(i, EnvelopeDecayEnd)));
    int32_t e = 0;
    if (t < attack) {
        // attack + 1 is taken in 64 bits: never zero, and t < attack keeps |e| below |peak|.
        e = int32_t(peak * t / (int64_t(attack) + 1));
    } else if (t <= decayEnd) {
        // The decay runs from decayEnd at t = attack down to attack at t = decayEnd. With attack
        // 100, decayEnd 1001 and peak 1000, t = 100 gives 1000 and t = 1001 gives 99; the | 1
        // keeps the divisor from being zero.
        uint32_t remaining = decayEnd - t + attack;
        e = int32_t(peak * remaining / int64_t(decayEnd | 1u));
    }
    // This is checked after e is computed: at the period the output is zero and the clock
    // restarts, so the next sample sees t = 1 again. A period of 0 silences the envelope.
    if (t >= uint32_t(v.at(envelopeWord(i, EnvelopeRepeatPeriod)))) {
        e = 0;
        clock = 0;
    }
    v.at(v.at(envelopeWord(i, EnvelopeSetTarget))) = e >> envelopeOutputShift;
}

void stepConstant(const VoiceWords& v, int i)
{
    v.at(v.at(constantWord(i, ConstantSetTarget))) = v.at(constantWord(i, ConstantSetValue));
}

void stepEcho(const VoiceWords& v, int32_t* echoLine)
{
    // The line length is bits 14 to 29 of the field. With length 0 or 1, the cursor stays on cell
    // 0.
    uint32_t length = (uint32_t(v.at(echoWord(EchoLengthField))) >> 14) & 0xFFFF;
    int32_t& cursor = v.at(echoWord(EchoCursor));
    // Compared unsigned, so the cell index stays below length ≤ 65535.
    cursor = wrapAdd(cursor, 1);
    if (uint32_t(cursor) >= length)
        cursor = 0;
    int32_t& cell = echoLine[uint32_t(cursor)];
    int32_t& input = v.at(echoWord(EchoInput));
    int32_t old = cell;
    cell = input;
    // The cell keeps the new input plus the fed-back old contents; the output is the dry input
    // plus the wet-scaled feedback.
    int32_t fed = scaleByFixed(old, v.at(echoWord(EchoFeedback)), fraction0_32Bits) >> echoFeedbackShift;
    cell = wrapAdd(cell, fed);
    int32_t y = wrapAdd(input, scaleByFixed(fed, v.at(echoWord(EchoWet)), echoWetFractionBits));
    input = 0;
    int32_t& added = v.at(v.at(echoWord(EchoAddTarget)));
    added = wrapAdd(added, scaleByFixed(y, v.at(echoWord(EchoGain)), fraction16_16Bits));
}

} // namespace

bool checkEffectVoice(const EffectVoice& voice)
{
    for (int32_t field : routing.offsets) {
        // A target must be a word-aligned offset inside the record and must not be a routing field
        // itself, so no module can rewrite a route.
        int32_t target = voice.words[field / 4];
        if (target < 0 || target >= effectVoiceBytes || target % 4 != 0)
            return false;
        if (std::find(std::begin(routing.offsets), std::end(routing.offsets), target) != std::end(routing.offsets))
            return false;
    }
    return true;
}

void synthesizeEffect(int16_t* destination, int samples, EffectVoice& voice, int32_t* echoLine)
{
    const VoiceWords v{voice.words};
    // The output word sums the add targets routed to it during one sample.
    int32_t& output = v.at(effectOutput);
    for (int n = 0; n < samples; ++n) {
        for (int i = 0; i < effectOscillatorCount; ++i)
            stepOscillator(v, i);
        for (int i = 0; i < effectShaperCount; ++i)
            stepShaper(v, i);
        for (int i = 0; i < effectEnvelopeCount; ++i)
            stepEffectEnvelope(v, i);
        for (int i = 0; i < effectConstantCount; ++i)
            stepConstant(v, i);
        stepEcho(v, echoLine);
        // A 32-bit word shifted down by 17 always fits in 16 bits.
        destination[n] = int16_t(output >> outputShift);
        output = 0;
    }
}

bool synthesizeEffects(EffectVoice voices[effectCount], int16_t* const destinations[effectCount])
{
    bool accepted[effectCount];
    bool all = true;
    // Every voice is checked before any of them runs.
    for (int i = 0; i < effectCount; ++i)
        all &= accepted[i] = checkEffectVoice(voices[i]);
    // make_unique of an array value-initialises it, so the echo line starts zeroed and carries
    // over from each voice to the next.
    auto echoLine = std::make_unique<int32_t[]>(echoLineCells);
    for (int i = 0; i < effectCount; ++i) {
        if (accepted[i])
            synthesizeEffect(destinations[i], effectLengths[i], voices[i], echoLine.get());
        else
            std::fill(destinations[i], destinations[i] + effectLengths[i], int16_t(0));
    }
    return all;
}

namespace {

struct ShippedEffects {
    // The sizes equal effectLengths; samples points into these arrays in SoundEffect order.
    int16_t hit[22050], miss[28000], gameOver[44100], menu[11025], resize[30000], bonus[11025];
    int16_t* samples[effectCount] = {hit, miss, gameOver, menu, resize, bonus};

    ShippedEffects()
    {
        EffectVoice voices[effectCount];
        initialEffectVoices(voices);
        // The result is not kept: a voice that fails the check leaves its array zeroed.
        synthesizeEffects(voices, samples);
    }
};

const ShippedEffects& shippedEffects()
{
    // A function-local static is built once, even when threads race on it. The 146200 samples
    // (292400 bytes) live on the heap.
    static const auto effects = std::make_unique<ShippedEffects>();
    return *effects;
}

SoundDevice* effectDevice = nullptr;
SoundBuffer* effectBuffers[effectCount] = {};

SoundBuffer* bufferOf(int effect)
{
    // An index out of range gives null, which playEffect treats as nothing to play.
    return effect >= 0 && effect < effectCount ? effectBuffers[effect] : nullptr;
}

} // namespace

const int16_t* effectSamples(int effect)
{
    return effect >= 0 && effect < effectCount ? shippedEffects().samples[effect] : nullptr;
}

int effectLength(int effect)
{
    return effect >= 0 && effect < effectCount ? effectLengths[effect] : 0;
}

bool createEffectBuffers(SoundDevice* device)
{
    if (!device)
        return false;
    effectDevice = device;
    const PcmFormat effectFormat{1, effectRate, 16};
    bool all = true;
    for (int i = 0; i < effectCount; ++i) {
        // The size is in bytes, two per mono 16-bit sample; the hit effect's buffer takes 44100.
        SoundBuffer* buffer = device->createBuffer(effectFormat, uint32_t(2 * effectLengths[i]));
        void *region1, *region2;
        uint32_t size1, size2;
        if (buffer && buffer->lock(0, 0, &region1, &size1, &region2, &size2)) {
            // Copies no more than the first locked region holds, counted in samples.
            uint32_t samples = std::min<uint32_t>(size1 / 2, uint32_t(effectLengths[i]));
            std::copy(effectSamples(i), effectSamples(i) + samples, static_cast<int16_t*>(region1));
            buffer->unlock(region1, size1, region2, size2);
        } else {
            // A buffer that cannot be filled would play silence or noise; drop it.
            if (buffer)
                device->releaseBuffer(buffer);
            buffer = nullptr;
        }
        effectBuffers[i] = buffer;
        all &= buffer != nullptr;
    }
    return all;
}

void releaseEffectBuffers()
{
    for (SoundBuffer*& buffer : effectBuffers) {
        if (buffer)
            effectDevice->releaseBuffer(buffer);
        buffer = nullptr;
    }
    effectDevice = nullptr;
}

void playEffect(int effect)
{
    SoundBuffer* buffer = bufferOf(effect);
    if (!buffer)
        return;
    // Rewinding first makes an effect that is still sounding start over.
    buffer->setCurrentPosition(0);
    buffer->play(false);
}

void setHitPitch(int wall)
{
    SoundBuffer* buffer = effectBuffers[EffectHit];
    // For wall 3 the rate is 44100 + 6000 = 50100 samples per second.
    if (buffer)
        buffer->setFrequency(effectRate + uint32_t(2000 * wall));
}
