/*
 * Writes XM module files byte by byte for loader tests, little-endian throughout. writeXm emits
 * the header, then each pattern's packed cells, then per instrument its header, sample headers and
 * sample data. Optional fields let a test override counts and sizes.
 */
#include "support/xm_writer.h"

#include <cstring>

namespace {

void put8(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
}
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    put8(out, value);
    put8(out, value >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value);
    put16(out, value >> 16);
}
void putText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    // Pads with zero bytes up to size and drops anything past it. The field has no terminator when
    // text fills it.
    size_t length = std::strlen(text);
    for (size_t i = 0; i < size; ++i)
        put8(out, i < length ? static_cast<uint8_t>(text[i]) : 0);
}
void putEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& envelope)
{
    for (uint16_t value : envelope.points)
        put16(out, value);
}

} // namespace

std::vector<uint8_t> packCells(const std::vector<XmCell>& cells)
{
    std::vector<uint8_t> out;
    for (const XmCell& cell : cells) {
        uint8_t fields[5] = {cell.note, cell.instrument, cell.volumeColumn, cell.effect, cell.effectParam};
        // Bit 7 marks a packed cell, and bits 0 to 4 flag which of note, instrument, volume,
        // effect and parameter follow. Note 49 with instrument 1 gives 0x83, 49, 1; an empty cell
        // gives the single byte 0x80.
        uint8_t mask = 0x80;
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0)
                mask |= static_cast<uint8_t>(1 << i);
        // With all five fields present, the raw five bytes are shorter than a mask plus five. This
        // form needs the note's top bit clear so the first byte is not read as a mask.
        if (mask == 0x9F && cell.note < 0x80) {
            out.insert(out.end(), fields, fields + 5);
            continue;
        }
        out.push_back(mask);
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0)
                out.push_back(fields[i]);
    }
    return out;
}

std::vector<uint8_t> deltaEncode8(const std::vector<int8_t>& frames)
{
    std::vector<uint8_t> out;
    uint8_t previous = 0;
    for (int8_t frame : frames) {
        // Each byte is the difference from the previous frame modulo 256: frames 10, 5, -3 give
        // 10, 251, 248.
        out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(frame) - previous));
        previous = static_cast<uint8_t>(frame);
    }
    return out;
}

std::vector<uint8_t> deltaEncode16(const std::vector<int16_t>& frames)
{
    std::vector<uint8_t> out;
    uint16_t previous = 0;
    for (int16_t frame : frames) {
        // Uses the same delta scheme on 16-bit values, each written low byte first.
        put16(out, static_cast<uint16_t>(static_cast<uint16_t>(frame) - previous));
        previous = static_cast<uint16_t>(frame);
    }
    return out;
}

XmInstrument oneSampleInstrument(const XmSample& sample)
{
    XmInstrument instrument;
    instrument.samples.push_back(sample);
    return instrument;
}

std::vector<uint8_t> writeXm(const XmSong& song)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, "test", 20);
    put8(out, 0x1A);
    putText(out, "bounzer tests", 20);
    put16(out, 0x0104);
    // The 60 bytes before this field are 17 + 20 + 1 + 20 + 2, and the header size counts from
    // here.
    put32(out, song.headerSize);
    put16(out, song.songLength);
    put16(out, song.restartPosition);
    put16(out, song.channels);
    put16(out, song.patternCount.value_or(static_cast<uint16_t>(song.patterns.size())));
    put16(out, song.instrumentCount.value_or(static_cast<uint16_t>(song.instruments.size())));
    put16(out, song.flags);
    put16(out, song.speed);
    put16(out, song.bpm);
    out.insert(out.end(), song.orders.begin(), song.orders.end());
    // Whatever the header size says, the patterns start where it points (a huge size just ends the file).
    constexpr uint32_t largestPaddedHeader = 1 << 16;
    // Pads or cuts to 60 + headerSize. The fields from headerSize to bpm take 20 bytes, so a size
    // of 20 keeps no orders and 276 keeps 256.
    if (song.headerSize <= largestPaddedHeader)
        out.resize(60 + song.headerSize, 0);

    for (const XmPattern& pattern : song.patterns) {
        std::vector<uint8_t> packed = pattern.packed ? *pattern.packed : packCells(pattern.cells);
        // The pattern header length: 4 + 1 + 2 + 2 bytes.
        put32(out, 9);
        put8(out, 0);
        put16(out, pattern.rows);
        put16(out, pattern.packedSize.value_or(static_cast<uint16_t>(packed.size())));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    for (const XmInstrument& instrument : song.instruments) {
        size_t start = out.size();
        uint16_t sampleCount = instrument.sampleCount.value_or(static_cast<uint16_t>(instrument.samples.size()));
        put32(out, instrument.headerSize);
        putText(out, "instrument", 22);
        put8(out, 0);
        put16(out, sampleCount);
        // The 29 bytes written so far are 4 + 22 + 1 + 2. The rest follows when there are samples
        // or the stated size leaves room for it.
        if (!instrument.samples.empty() || instrument.headerSize > 29) {
            // 40 is the length of each sample header below: 4 + 4 + 4 + six single bytes + 22.
            put32(out, 40);
            out.insert(out.end(), instrument.noteSamples.begin(), instrument.noteSamples.end());
            putEnvelopePoints(out, instrument.volume);
            putEnvelopePoints(out, instrument.panning);
            put8(out, instrument.volume.pointCount);
            put8(out, instrument.panning.pointCount);
            put8(out, instrument.volume.sustain);
            put8(out, instrument.volume.loopStart);
            put8(out, instrument.volume.loopEnd);
            put8(out, instrument.panning.sustain);
            put8(out, instrument.panning.loopStart);
            put8(out, instrument.panning.loopEnd);
            put8(out, instrument.volume.flags);
            put8(out, instrument.panning.flags);
            put8(out, instrument.vibratoType);
            put8(out, instrument.vibratoSweep);
            put8(out, instrument.vibratoDepth);
            put8(out, instrument.vibratoRate);
            put16(out, instrument.fadeout);
            put16(out, 0);
        }
        // Cuts or pads the instrument header to its stated size, so the sample headers start
        // exactly where headerSize points.
        out.resize(start + instrument.headerSize, 0);
        for (const XmSample& sample : instrument.samples) {
            put32(out, sample.length);
            put32(out, sample.loopStart);
            put32(out, sample.loopLength);
            put8(out, sample.volume);
            put8(out, static_cast<uint8_t>(sample.finetune));
            put8(out, sample.type);
            put8(out, sample.panning);
            put8(out, static_cast<uint8_t>(sample.relativeNote));
            put8(out, 0);
            putText(out, "sample", 22);
        }
        // All sample headers of an instrument come before any of its sample data.
        for (const XmSample& sample : instrument.samples)
            out.insert(out.end(), sample.data.begin(), sample.data.end());
    }
    return out;
}
