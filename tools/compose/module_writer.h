// The records of a module draft and their serialisation as an Extended Module (XM) file.
// Limits: one sample per instrument, every pattern has channelCount channels, no sample names.
// Used only by the generator at build time; nothing here runs in the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compose {

constexpr int channelCount = 16;
constexpr uint8_t noteKeyOff = 97;

struct Cell {
    uint8_t note = 0;         // 0 none, 1..96 (C-0 is 1), 97 key-off
    uint8_t instrument = 0;   // 0 none, 1..8
    uint8_t volumeColumn = 0; // 0 none, 0x10..0x50 volume, others as the file format defines
    uint8_t effect = 0;
    uint8_t effectParam = 0;
};

struct Pattern {
    int rowCount = 64;
    std::vector<Cell> cells; // rowCount × channelCount, row by row
    Cell& at(int row, int channel) { return cells[row * channelCount + channel]; }
};

struct EnvelopePoint {
    uint16_t time;  // ticks
    uint16_t value; // 0..64 (panning: 32 is the centre)
};

struct Envelope {
    std::vector<EnvelopePoint> points; // at most 12
    int sustain = -1;                  // point index, -1 none
    int loopStart = -1, loopEnd = -1;  // point indices, -1 no loop
};

enum LoopKind {
    LoopNone,
    LoopForward,
    LoopBidirectional
};

struct SampleDraft {
    std::vector<int16_t> frames; // for 8-bit samples only the high byte is stored
    bool sixteenBit = true;
    LoopKind loop = LoopNone;
    int loopStart = 0, loopLength = 0; // frames
    uint8_t volume = 64;
    int8_t finetune = 0;     // 1/128 semitone
    int8_t relativeNote = 0; // semitones
    uint8_t panning = 128;
};

struct InstrumentDraft {
    std::string name;
    Envelope volumeEnvelope, panningEnvelope;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
    SampleDraft sample;
};

struct ModuleDraft {
    std::string name;
    std::vector<Pattern> patterns;
    std::vector<InstrumentDraft> instruments;
    std::vector<uint8_t> orders;
    int restartPosition = 0;
    int speed = 6, bpm = 125;
};

// Size in bytes of one pattern as writeModule stores it (header included).
int storedPatternSize(const Pattern& pattern);
// Size in bytes of everything writeModule stores for one instrument (headers and sample data).
int storedInstrumentSize(const InstrumentDraft& instrument);
std::vector<uint8_t> writeModule(const ModuleDraft& module);

} // namespace compose
