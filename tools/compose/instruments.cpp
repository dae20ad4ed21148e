// Sample synthesis: sine sweeps and filtered noise for the drums, band-limited single-cycle waves for the
// tonal instruments (a cycle of N frames sounds C-4 when the sample plays at N × 261.63 Hz), and the
// envelopes that shape them. Everything is computed from the constants here; nothing is recorded.
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace compose {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double middleC = 261.6255653; // Hz of C-4

// A small deterministic noise source (xorshift32), so the generator's output never changes between runs.
struct Noise {
    uint32_t state = 0x1234567u;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Transposition so that C-4 plays the sample at `rate` frames per second (the format plays C-4 at 8363 Hz).
void tuneTo(SampleDraft& s, double rate)
{
    double semitones = 12.0 * std::log2(rate / 8363.0);
    int whole = static_cast<int>(std::floor(semitones + 0.5));
    int fine = static_cast<int>(std::lround((semitones - whole) * 128.0));
    s.relativeNote = static_cast<int8_t>(whole);
    s.finetune = static_cast<int8_t>(std::clamp(fine, -128, 127));
}

// Scales to a peak of `peak` (of 32767) and stores; 8-bit samples keep only the high byte, rounded.
void store(SampleDraft& s, const std::vector<double>& wave, double peak)
{
    double largest = 1e-9;
    for (double v : wave)
        largest = std::max(largest, std::fabs(v));
    s.frames.clear();
    for (double v : wave) {
        double scaled = v / largest * peak * 32767.0;
        if (!s.sixteenBit)
            scaled = std::round(scaled / 256.0) * 256.0;
        s.frames.push_back(static_cast<int16_t>(std::clamp(std::lround(scaled), -32768L, 32767L)));
    }
}

// One cycle of a band-limited wave from harmonic amplitudes (index 1 = fundamental), starting at phase 0.
double harmonicSum(const std::vector<double>& amplitudes, double phase)
{
    double sum = 0;
    for (size_t h = 1; h < amplitudes.size(); ++h)
        sum += amplitudes[h] * std::sin(2 * pi * h * phase);
    return sum;
}

Envelope envelope(std::vector<EnvelopePoint> points, int sustain, int loopStart = -1, int loopEnd = -1)
{
    Envelope e;
    e.points = std::move(points);
    e.sustain = sustain;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    return e;
}

// Kick: a sine falling from 150 Hz to 48 Hz with a short click, saturated for punch. 11025 Hz, 8-bit.
InstrumentDraft kick()
{
    InstrumentDraft ins;
    ins.name = "kick";
    ins.sample.sixteenBit = false;
    const double rate = 11025;
    const int frames = 1700;
    std::vector<double> w(frames);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = i / rate;
        double frequency = 48 + 102 * std::exp(-t / 0.025);
        phase += frequency / rate;
        double body = std::sin(2 * pi * phase) * std::exp(-t / 0.3);
        double click = (i < 40) ? (1 - i / 40.0) * 0.5 * std::sin(2 * pi * phase * 3) : 0;
        double fadeEnd = std::min(1.0, (frames - i) / 200.0);
        w[i] = std::tanh(2.6 * (body + click)) * fadeEnd;
    }
    store(ins.sample, w, 1.0);
    tuneTo(ins.sample, rate);
    ins.volumeEnvelope = envelope({{0, 64}, {8, 60}, {16, 0}}, -1);
    return ins;
}

// Snare: two damped tones (185 Hz, 330 Hz) under low-passed noise, saturated. 16726 Hz, 8-bit.
InstrumentDraft snare()
{
    InstrumentDraft ins;
    ins.name = "snare";
    ins.sample.sixteenBit = false;
    ins.sample.panning = 140;
    const double rate = 16726;
    const int frames = 2200;
    std::vector<double> w(frames);
    Noise noise;
    double low = 0;
    for (int i = 0; i < frames; ++i) {
        double t = i / rate;
        double tone = (std::sin(2 * pi * 185 * t) + 0.5 * std::sin(2 * pi * 330 * t)) * std::exp(-t / 0.05);
        double n = noise.next();
        low += 0.55 * (n - low); // one-pole low-pass near 4 kHz; subtracting some raw noise thins the bottom
        double hiss = (low - 0.3 * n) * std::exp(-t / 0.12);
        double fadeEnd = std::min(1.0, (frames - i) / 300.0);
        w[i] = std::tanh(2.4 * (0.8 * tone + 1.1 * hiss)) * fadeEnd;
    }
    store(ins.sample, w, 1.0);
    tuneTo(ins.sample, rate);
    ins.volumeEnvelope = envelope({{0, 64}, {8, 56}, {20, 0}}, -1);
    return ins;
}

// Closed hi-hat: high-passed noise with a 30 ms decay. 22050 Hz, 8-bit.
InstrumentDraft hat()
{
    InstrumentDraft ins;
    ins.name = "hat";
    ins.sample.sixteenBit = false;
    ins.sample.panning = 168;
    ins.sample.volume = 56;
    const double rate = 22050;
    const int frames = 1000;
    std::vector<double> w(frames);
    Noise noise;
    noise.state = 0x9E3779B9u;
    double previous = 0;
    for (int i = 0; i < frames; ++i) {
        double t = i / rate;
        double n = noise.next();
        double highPassed = n - previous;
        previous = n;
        double fadeEnd = std::min(1.0, (frames - i) / 100.0);
        w[i] = std::tanh(1.5 * highPassed) * std::exp(-t / 0.03) * fadeEnd;
    }
    store(ins.sample, w, 1.0);
    tuneTo(ins.sample, rate);
    ins.volumeEnvelope = envelope({{0, 64}, {2, 48}, {6, 0}}, -1);
    return ins;
}

// Bass: nine cycles of 64 frames whose brightness falls from a buzzy saw-square mix to a round tone; the
// last cycle loops forward, so every note starts with a short bright pluck. 16-bit.
InstrumentDraft bass()
{
    InstrumentDraft ins;
    ins.name = "bass";
    const int cycle = 64, cycles = 9;
    std::vector<double> w;
    for (int k = 0; k < cycles; ++k) {
        double cutoff = 14.0 * std::pow(0.72, k) + 2.5;
        std::vector<double> a(24);
        for (int h = 1; h < 24; ++h) {
            double saw = 1.0 / h, square = (h % 2) ? 1.0 / h : 0.0;
            a[h] = (0.55 * saw + 0.45 * square) / (1.0 + std::pow(h / cutoff, 2.0));
        }
        for (int i = 0; i < cycle; ++i)
            w.push_back(std::tanh(2.6 * harmonicSum(a, i / double(cycle))));
    }
    ins.sample.loop = LoopForward;
    ins.sample.loopStart = (cycles - 1) * cycle;
    ins.sample.loopLength = cycle;
    store(ins.sample, w, 0.97);
    tuneTo(ins.sample, cycle * middleC);
    ins.volumeEnvelope = envelope({{0, 64}, {3, 64}, {12, 60}, {16, 0}}, 2);
    ins.panningEnvelope = envelope({{0, 30}, {40, 34}, {80, 30}}, -1, 0, 2);
    ins.fadeout = 0x400;
    return ins;
}

// Pad: three band-limited saws detuned by ±7 cents over 1024 frames of 32-frame cycles. The loop runs
// back and forth over the whole sample, so the beating of the three voices sweeps to and fro. 16-bit.
InstrumentDraft pad()
{
    InstrumentDraft ins;
    ins.name = "pad";
    const int cycle = 32, frames = 1024;
    std::vector<double> w(frames);
    const double detune[3] = {1.0, std::pow(2.0, 7.0 / 1200), std::pow(2.0, -7.0 / 1200)};
    for (int i = 0; i < frames; ++i) {
        double sum = 0;
        for (double d : detune) {
            for (int h = 1; h <= 12; ++h) {
                double soft = 1.0 / (1.0 + std::pow(h / 6.0, 2.0));
                sum += soft / h * std::sin(2 * pi * h * d * i / cycle);
            }
        }
        w[i] = std::tanh(2.2 * sum);
    }
    ins.sample.loop = LoopBidirectional;
    ins.sample.loopStart = 0;
    ins.sample.loopLength = frames;
    store(ins.sample, w, 0.97);
    tuneTo(ins.sample, cycle * middleC);
    ins.volumeEnvelope = envelope({{0, 16}, {5, 64}, {14, 60}, {34, 0}}, 2);
    ins.panningEnvelope = envelope({{0, 2}, {48, 62}, {96, 2}}, -1, 0, 2);
    ins.vibratoType = 0;
    ins.vibratoSweep = 30;
    ins.vibratoDepth = 2;
    ins.vibratoRate = 5;
    ins.fadeout = 0x300;
    return ins;
}

// Lead: one 128-frame cycle of a saw and 30 % pulse mix, band-limited to 24 harmonics, looping forward;
// a delayed auto-vibrato makes long notes sing. 8-bit.
InstrumentDraft lead()
{
    InstrumentDraft ins;
    ins.name = "lead";
    ins.sample.sixteenBit = false;
    ins.sample.panning = 120;
    const int cycle = 128;
    std::vector<double> a(25);
    for (int h = 1; h <= 24; ++h) {
        double saw = 1.0 / h;
        double pulse = 2.0 * std::sin(pi * h * 0.3) / (pi * h);
        a[h] = (0.5 * saw + 0.6 * pulse) / (1.0 + std::pow(h / 14.0, 2.0));
    }
    std::vector<double> w(cycle);
    for (int i = 0; i < cycle; ++i)
        w[i] = std::tanh(2.2 * harmonicSum(a, i / double(cycle)));
    ins.sample.loop = LoopForward;
    ins.sample.loopStart = 0;
    ins.sample.loopLength = cycle;
    store(ins.sample, w, 0.97);
    tuneTo(ins.sample, cycle * middleC);
    ins.volumeEnvelope = envelope({{0, 64}, {4, 62}, {10, 58}, {22, 0}}, 2);
    ins.panningEnvelope = envelope({{0, 26}, {30, 38}, {60, 26}}, -1, 0, 2);
    ins.vibratoType = 0;
    ins.vibratoSweep = 48;
    ins.vibratoDepth = 6;
    ins.vibratoRate = 12;
    ins.fadeout = 0x200;
    return ins;
}

// Bell: a two-operator FM tone (modulator at twice the carrier) whose index falls over 17 cycles of 64
// frames; the last cycle loops forward under a decaying envelope. 8-bit.
InstrumentDraft bell()
{
    InstrumentDraft ins;
    ins.name = "bell";
    ins.sample.sixteenBit = false;
    ins.sample.panning = 150;
    const int cycle = 64, cycles = 17;
    std::vector<double> w;
    for (int k = 0; k < cycles; ++k) {
        double index = 2.4 * std::exp(-k / 4.0) + 0.35;
        for (int i = 0; i < cycle; ++i) {
            double phase = 2 * pi * i / cycle;
            w.push_back(std::sin(phase + index * std::sin(2 * phase)));
        }
    }
    ins.sample.loop = LoopForward;
    ins.sample.loopStart = (cycles - 1) * cycle;
    ins.sample.loopLength = cycle;
    store(ins.sample, w, 0.97);
    tuneTo(ins.sample, cycle * middleC);
    ins.volumeEnvelope = envelope({{0, 64}, {3, 44}, {12, 26}, {40, 12}, {80, 0}}, -1); // dies away: no sustain
    ins.panningEnvelope = envelope({{0, 14}, {24, 50}, {48, 14}}, -1, 0, 2);
    ins.fadeout = 0x180;
    return ins;
}

// Cymbal: high-passed noise looping forward; the envelope decides between a short open hat (with a
// key-off) and a long crash. 33075 Hz, 8-bit.
InstrumentDraft cymbal(int frames)
{
    InstrumentDraft ins;
    ins.name = "cymbal";
    ins.sample.sixteenBit = false;
    ins.sample.panning = 104;
    std::vector<double> w(frames);
    Noise noise;
    noise.state = 0xC0FFEE11u;
    double previous = 0, smooth = 0;
    for (int i = 0; i < frames; ++i) {
        double n = noise.next();
        smooth += 0.7 * (n - smooth);
        w[i] = smooth - previous;
        previous = smooth;
    }
    ins.sample.loop = LoopForward;
    ins.sample.loopStart = 0;
    ins.sample.loopLength = frames;
    store(ins.sample, w, 1.0);
    tuneTo(ins.sample, 33075);
    ins.volumeEnvelope = envelope({{0, 64}, {4, 46}, {24, 22}, {70, 8}, {120, 0}}, -1);
    ins.fadeout = 0x800;
    return ins;
}

} // namespace

std::vector<InstrumentDraft> makeInstruments(int noiseFrames)
{
    return {kick(), snare(), hat(), bass(), pad(), lead(), bell(), cymbal(noiseFrames)};
}

} // namespace compose
