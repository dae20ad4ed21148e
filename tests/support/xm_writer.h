#pragma once
// Builds small XM files in memory for tests. Every field is written little-endian at its place in the
// format; sizes default to what the tracker writes and can be overridden to build broken files.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct XmCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volumeColumn = 0;
    uint8_t effect = 0;
    uint8_t effectParam = 0;
};

struct XmPattern {
    uint16_t rows = 64;
    std::vector<XmCell> cells;                  // rows * channels, row by row; empty: packed size 0
    std::optional<std::vector<uint8_t>> packed; // written as the packed data instead of packing cells
    std::optional<uint16_t> packedSize;         // overrides the packed data size field
};

struct XmSample {
    uint32_t length = 0;     // bytes, as in the file
    uint32_t loopStart = 0;  // bytes
    uint32_t loopLength = 0; // bytes
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0; // bits 0-1 loop kind, bit 4 16-bit
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::vector<uint8_t> data; // stored bytes (delta-coded), written after the headers
};

struct XmEnvelope {
    std::array<uint16_t, 24> points{}; // time, value pairs
    uint8_t pointCount = 0;
    uint8_t sustain = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t flags = 0;
};

struct XmInstrument {
    uint32_t headerSize = 263;           // 29 is what trackers write for an instrument without samples
    std::optional<uint16_t> sampleCount; // overrides samples.size()
    std::array<uint8_t, 96> noteSamples{};
    XmEnvelope volume;
    XmEnvelope panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
    std::vector<XmSample> samples;
};

struct XmSong {
    uint32_t headerSize = 276;
    uint16_t songLength = 1;
    uint16_t restartPosition = 0;
    uint16_t channels = 2;
    std::optional<uint16_t> patternCount;    // overrides patterns.size()
    std::optional<uint16_t> instrumentCount; // overrides instruments.size()
    uint16_t flags = 1;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::array<uint8_t, 256> orders{};
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The whole file.
std::vector<uint8_t> writeXm(const XmSong& song);

// Packs cells the way the tracker does: a mask byte for any cell that is not complete.
std::vector<uint8_t> packCells(const std::vector<XmCell>& cells);

// Delta-codes PCM as the file stores it.
std::vector<uint8_t> deltaEncode8(const std::vector<int8_t>& frames);
std::vector<uint8_t> deltaEncode16(const std::vector<int16_t>& frames);

// One instrument with one sample holding these stored bytes; note samples all 0.
XmInstrument oneSampleInstrument(const XmSample& sample);
