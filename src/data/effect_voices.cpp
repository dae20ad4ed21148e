/*
 * Holds the starting parameter words of the six sound-effect voices and expands them into
 * EffectVoice records. The table has one row per word: the word's byte offset, then the six
 * effects' values side by side. Routing words are themselves byte offsets; they are named once in
 * the unnamed namespace and checked against the layout at compile time. initialEffectVoices zeroes
 * each voice, then copies every row into the word its offset names, so a word the table leaves out
 * starts as zero.
 */
#include "data/effect_voices.h"

namespace {

// Routing values: the words that receive a module's result, by byte offset.
constexpr int32_t sink = effectSink;
// Oscillator 1 adds into the output accumulator in effects 0, 3, 4 and 5, and the echo does so in
// every effect but 4.
constexpr int32_t output = effectOutput;
// Envelope 0 sets this word in all six effects, so oscillator 0's cosine is set by the envelope
// rather than kept at its table value.
constexpr int32_t osc0Cosine = oscillatorWord(0, OscillatorCosine);
// Constant 0 sets this word in every effect with the same numbers as oscillator 0's own rate row,
// so an edit to one of those rows needs the same edit to the other.
constexpr int32_t osc0Rate = oscillatorWord(0, OscillatorRate);
// Constant 1 repeats this row's values in effects 0-3 and 5; in effect 4 envelope 1 sets it and
// constant 1 goes to the sink.
constexpr int32_t osc0Damping = oscillatorWord(0, OscillatorDamping);
constexpr int32_t osc1Cosine = oscillatorWord(1, OscillatorCosine);
// Constant 2 repeats oscillator 1's rate in effects 0-3 and 5; in effect 4 envelope 2 sets it.
constexpr int32_t osc1Rate = oscillatorWord(1, OscillatorRate);
// Constant 3 repeats oscillator 1's damping in effects 0-3 and 5; in effect 4 constant 2 does,
// with the row's own 814546944.
constexpr int32_t osc1Damping = oscillatorWord(1, OscillatorDamping);
constexpr int32_t osc1Amplitude = oscillatorWord(1, OscillatorAmplitude);
// Oscillator 1 sets this word in effects 0, 3 and 5 and adds into it in effects 1 and 2; in effect
// 4 oscillator 0 adds into it.
constexpr int32_t echoInput = echoWord(EchoInput);

// These tie the layout arithmetic to the offsets written at the ends of the table's rows. For
// example, 4 + 32 × 1 + 4 = 40 for osc1Cosine, and 292 + 32 × 2 + 28 = 384 for envelope 2's set
// target. A changed base offset or word enum then stops the build.
static_assert(osc1Cosine == 40 && echoInput == 452 && output == 484 && sink == 0);
static_assert(shaperWord(1, ShaperAddTarget) == 284 && envelopeWord(2, EnvelopeSetTarget) == 384);
static_assert(constantWord(3, ConstantSetTarget) == 448 && echoWord(EchoAddTarget) == 480);

} // namespace

// The effects' sound design as shipped: effects 0..5 in columns, byte offset of each row at its end.
// clang-format off
const EffectVoiceRow effectVoiceRows[] = {
    {oscillatorWord(0, OscillatorSine), {0, -1580687556, 692334654, 0, 853968, 0}}, // 4
    {oscillatorWord(0, OscillatorCosine), {0, 105140224, 118829056, 0, 72945359, 0}}, // 8
    {oscillatorWord(0, OscillatorRate), {786432, 666435584, 666435584, 851968, 1678442496, 851968}}, // 12
    {oscillatorWord(0, OscillatorDamping), {248905728, 1073479680, 1073479680, 289275904, 31269967, 289275904}}, // 16
    {oscillatorWord(0, OscillatorAmplitude), {589824, 1278410752, 2147418112, 589824, 2424832, 589824}}, // 20
    {oscillatorWord(0, OscillatorAddTarget), {osc1Cosine, osc1Cosine, osc1Cosine, osc1Cosine, echoInput, osc1Cosine}}, // 28
    {oscillatorWord(0, OscillatorSetTarget), {sink, sink, sink, sink, sink, sink}}, // 32
    {oscillatorWord(1, OscillatorSine), {0, 50659713, 433233747, 0, 18327514, 0}}, // 36
    {oscillatorWord(1, OscillatorCosine), {0, -550158537, 2117042941, 0, 1429147403, 0}}, // 40
    {oscillatorWord(1, OscillatorRate), {51445760, 197459968, 197459968, 222167040, 17944576, 432013312}}, // 44
    {oscillatorWord(1, OscillatorDamping), {1073348608, 1066532864, 1058603008, 1073479680, 814546944, 1073479680}}, // 48
    {oscillatorWord(1, OscillatorAmplitude), {456785920, 3605, 4023, 456785920, 131072, 456785920}}, // 52
    {oscillatorWord(1, OscillatorAddTarget), {output, echoInput, echoInput, output, output, output}}, // 60
    {oscillatorWord(1, OscillatorSetTarget), {echoInput, sink, sink, echoInput, sink, echoInput}}, // 64
    {shaperWord(0, ShaperAmplitude), {0, 0, 0, 0, 245104640, 0}}, // 264
    {shaperWord(0, ShaperAddTarget), {sink, sink, sink, sink, sink, sink}}, // 268
    {shaperWord(1, ShaperAmplitude), {1355200, 0, 0, 1355200, 0, 1355200}}, // 280
    {shaperWord(1, ShaperAddTarget), {sink, sink, sink, sink, sink, sink}}, // 284
    {envelopeWord(0, EnvelopePeak), {1332477952, 2147418112, 2147418112, 473563136, 1442643968, 121110528}}, // 296
    {envelopeWord(0, EnvelopeClock), {0, 12371, 9029, 22304, 610, 0}}, // 304
    {envelopeWord(0, EnvelopeAttack), {2, 5273, 5273, 2, 753, 9}}, // 308
    {envelopeWord(0, EnvelopeDecayEnd), {0, 32767, 32767, 0, 377, 0}}, // 312
    {envelopeWord(0, EnvelopeRepeatPeriod), {32767, 32767, 32767, 24104, 626, 32767}}, // 316
    {envelopeWord(0, EnvelopeSetTarget), {osc0Cosine, osc0Cosine, osc0Cosine, osc0Cosine, osc0Cosine, osc0Cosine}}, // 320
    {envelopeWord(1, EnvelopePeak), {0, 65536, 65536, 0, 1376518144, 0}}, // 328
    {envelopeWord(1, EnvelopeClock), {0, 3921, 579, 0, 6302, 0}}, // 336
    {envelopeWord(1, EnvelopeAttack), {0, 0, 0, 0, 1507, 0}}, // 340
    {envelopeWord(1, EnvelopeDecayEnd), {0, 32767, 32767, 0, 7533, 0}}, // 344
    {envelopeWord(1, EnvelopeRepeatPeriod), {0, 32767, 32767, 0, 6779, 0}}, // 348
    {envelopeWord(1, EnvelopeSetTarget), {sink, osc1Amplitude, osc1Amplitude, sink, osc0Damping, sink}}, // 352
    {envelopeWord(2, EnvelopePeak), {0, 0, 0, 0, 2147418112, 0}}, // 360
    {envelopeWord(2, EnvelopeClock), {0, 0, 0, 0, 29139, 0}}, // 368
    {envelopeWord(2, EnvelopeAttack), {0, 0, 0, 0, 753, 0}}, // 372
    {envelopeWord(2, EnvelopeDecayEnd), {0, 0, 0, 0, 32767, 0}}, // 376
    {envelopeWord(2, EnvelopeRepeatPeriod), {0, 0, 0, 0, 32767, 0}}, // 380
    {envelopeWord(2, EnvelopeSetTarget), {sink, sink, sink, sink, osc1Rate, sink}}, // 384
    {constantWord(0, ConstantSetValue), {786432, 666435584, 666435584, 851968, 1678442496, 851968}}, // 420
    {constantWord(0, ConstantSetTarget), {osc0Rate, osc0Rate, osc0Rate, osc0Rate, osc0Rate, osc0Rate}}, // 424
    {constantWord(1, ConstantSetValue), {248905728, 1073479680, 1073479680, 289275904, 468975616, 289275904}}, // 428
    {constantWord(1, ConstantSetTarget), {osc0Damping, osc0Damping, osc0Damping, osc0Damping, sink, osc0Damping}}, // 432
    {constantWord(2, ConstantSetValue), {51445760, 197459968, 197459968, 222167040, 814546944, 432013312}}, // 436
    {constantWord(2, ConstantSetTarget), {osc1Rate, osc1Rate, osc1Rate, osc1Rate, osc1Damping, osc1Rate}}, // 440
    {constantWord(3, ConstantSetValue), {1073348608, 1066532864, 1058603008, 1073479680, 0, 1073479680}}, // 444
    {constantWord(3, ConstantSetTarget), {osc1Damping, osc1Damping, osc1Damping, osc1Damping, sink, osc1Damping}}, // 448
    {echoWord(EchoFeedback), {792920064, 881000448, 1563754496, 154206208, 2147418112, 396427264}}, // 456
    {echoWord(EchoWet), {991100928, 2147418112, 2147418112, 176226304, 2147418112, 528613376}}, // 460
    {echoWord(EchoLengthField), {6291456, 56295424, 209256448, -216, 58720256, 55050240}}, // 464
    // echo line lengths, derived from lengthField: 384, 3436, 12772, 65535, 3584, 3360
    {echoWord(EchoCursor), {308, 3236, 9986, 55632, 2596, 1256}}, // 468
    {echoWord(EchoGain), {458752, 196608, 196608, 1441792, 65536, 327680}}, // 476
    {echoWord(EchoAddTarget), {output, output, output, output, osc1Cosine, output}}, // 480
};
// clang-format on

const int effectVoiceRowCount = int(sizeof effectVoiceRows / sizeof effectVoiceRows[0]);

// voices must hold at least effectCount records, and every one of them is overwritten.
void initialEffectVoices(EffectVoice voices[effectCount])
{
    // Zeroing first gives oscillators 2-7, envelope 3, every spare word, the echo input and the
    // output accumulator their start value of 0.
    for (int effect = 0; effect < effectCount; ++effect)
        voices[effect] = EffectVoice{};
    // offset / 4 turns a byte offset into a word index. For example, the echo length row at 464
    // fills words[116], where effect 3's -216 reads as (4294967080 >> 14) & 0xFFFF = 65535. Rows
    // are written in table order, and each offset is taken to be a multiple of 4 below 488.
    for (const EffectVoiceRow& row : effectVoiceRows)
        for (int effect = 0; effect < effectCount; ++effect)
            voices[effect].words[row.offset / 4] = row.values[effect];
}
