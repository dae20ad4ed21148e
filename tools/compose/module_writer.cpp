// Serialises a ModuleDraft in the Extended Module layout: little-endian fields, packed pattern cells,
// delta-coded sample data. The header sizes are the ones the original tracker writes (276, 263, 40).
#include "module_writer.h"

#include <cstring>
#include <stdexcept>

namespace compose {

namespace {

// 4 bytes of this size field, 16 bytes of eight 16-bit fields and 256 order bytes make 276; the
// name, marker, tracker name and version before it take 17 + 20 + 1 + 20 + 2 = 60 bytes.
constexpr int headerSize = 276;           // counted from offset 60: sizes, counts, flags and the order table
// writeModule pads each instrument header with zeros up to this size after the fields it writes.
constexpr int instrumentHeaderSize = 263; // with one or more samples
// Three 32-bit lengths, five single bytes and 23 name bytes make 40.
constexpr int sampleHeaderSize = 40;

// Appends little-endian values; u16 and u8 keep only the low bits, so a negative delta such as −1
// is written as FF FF.
struct Bytes {
    std::vector<uint8_t> data;
    void u8(int v) { data.push_back(static_cast<uint8_t>(v)); }
    void u16(int v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Truncates or zero-pads to exactly width bytes; a string that fills the width gets no
    // terminator.
    void text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < s.size() ? s[i] : 0);
    }
};

bool isEmpty(const Cell& c)
{
    return c.note == 0 && c.instrument == 0 && c.volumeColumn == 0 && c.effect == 0 && c.effectParam == 0;
}

// An all-empty pattern packs to zero bytes. Otherwise each cell is either five raw bytes or a mask
// byte with bit 7 set and bits 0..4 for the fields present, followed by those fields: note 49 with
// instrument 1 becomes 0x83 49 01, and an empty cell is the single byte 0x80.
std::vector<uint8_t> packCells(const Pattern& pattern)
{
    bool empty = true;
    for (const Cell& c : pattern.cells)
        empty = empty && isEmpty(c);
    Bytes out;
    if (empty)
        return out.data;
    for (const Cell& c : pattern.cells) {
        // The raw form is only used when every field is nonzero. It is told apart from a mask
        // because notes never exceed 97 and so never set bit 7.
        bool full = c.note && c.instrument && c.volumeColumn && c.effect && c.effectParam;
        if (full) { // all five fields: the unpacked form is one byte shorter
            out.u8(c.note);
            out.u8(c.instrument);
            out.u8(c.volumeColumn);
            out.u8(c.effect);
            out.u8(c.effectParam);
            continue;
        }
        int mask = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volumeColumn ? 4 : 0) | (c.effect ? 8 : 0) |
                   (c.effectParam ? 16 : 0);
        out.u8(mask);
        if (c.note)
            out.u8(c.note);
        if (c.instrument)
            out.u8(c.instrument);
        if (c.volumeColumn)
            out.u8(c.volumeColumn);
        if (c.effect)
            out.u8(c.effect);
        if (c.effectParam)
            out.u8(c.effectParam);
    }
    return out.data;
}

// Always writes 12 points (48 bytes); slots past the draft's points are zero.
void writeEnvelope(Bytes& out, const Envelope& e)
{
    for (int i = 0; i < 12; ++i) {
        bool used = i < static_cast<int>(e.points.size());
        out.u16(used ? e.points[i].time : 0);
        out.u16(used ? e.points[i].value : 0);
    }
}

// Bit 0 enables, bit 1 sustain, bit 2 loop; fewer than two points turns the envelope off whatever
// its sustain or loop say.
int envelopeFlags(const Envelope& e)
{
    if (e.points.size() < 2)
        return 0;
    return 1 | (e.sustain >= 0 ? 2 : 0) | (e.loopStart >= 0 ? 4 : 0);
}

// Delta coding: each value is the difference from the previous frame, starting from 0 and
// wrapping: frames 100, 300, 250 store 100, 200, −50. 8-bit samples code the high bytes only.
void writeSampleData(Bytes& out, const SampleDraft& s)
{
    if (s.sixteenBit) {
        int16_t previous = 0;
        for (int16_t v : s.frames) {
            out.u16(static_cast<uint16_t>(v - previous));
            previous = v;
        }
    } else {
        int8_t previous = 0;
        for (int16_t v : s.frames) {
            int8_t b = static_cast<int8_t>(v >> 8);
            out.u8(static_cast<uint8_t>(b - previous));
            previous = b;
        }
    }
}

} // namespace

// 9 = 4-byte header length + packing type byte + 2-byte row count + 2-byte packed size, as
// writeModule writes them.
int storedPatternSize(const Pattern& pattern)
{
    return 9 + static_cast<int>(packCells(pattern).size());
}

// One instrument header, one sample header and the sample data, matching writeModule's output per
// instrument.
int storedInstrumentSize(const InstrumentDraft& instrument)
{
    int bytesPerFrame = instrument.sample.sixteenBit ? 2 : 1;
    return instrumentHeaderSize + sampleHeaderSize + bytesPerFrame * static_cast<int>(instrument.sample.frames.size());
}

// Lays out the header, then every pattern in order, then each instrument as header, sample header
// and delta data. Throws if a pattern's cells do not match rowCount × channelCount.
std::vector<uint8_t> writeModule(const ModuleDraft& module)
{
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(module.name, 20);
    out.u8(0x1A);
    out.text("bounzer-compose", 20);
    // Stored little-endian as 04 01.
    out.u16(0x0104);
    out.u32(headerSize);
    out.u16(static_cast<int>(module.orders.size()));
    out.u16(module.restartPosition);
    out.u16(channelCount);
    out.u16(static_cast<int>(module.patterns.size()));
    out.u16(static_cast<int>(module.instruments.size()));
    out.u16(1); // linear frequency table
    out.u16(module.speed);
    out.u16(module.bpm);
    // Unused order slots are written as zero.
    for (int i = 0; i < 256; ++i)
        out.u8(i < static_cast<int>(module.orders.size()) ? module.orders[i] : 0);

    for (const Pattern& p : module.patterns) {
        if (static_cast<int>(p.cells.size()) != p.rowCount * channelCount)
            throw std::runtime_error("pattern size");
        std::vector<uint8_t> packed = packCells(p);
        out.u32(9);
        out.u8(0);
        out.u16(p.rowCount);
        out.u16(static_cast<int>(packed.size()));
        out.data.insert(out.data.end(), packed.begin(), packed.end());
    }

    for (const InstrumentDraft& ins : module.instruments) {
        const SampleDraft& s = ins.sample;
        // Marks the instrument's start so the padding loop can bring its header to exactly 263
        // bytes.
        size_t start = out.data.size();
        out.u32(instrumentHeaderSize);
        out.text(ins.name, 22);
        out.u8(0);
        out.u16(1);
        out.u32(sampleHeaderSize);
        // All 96 notes map to sample 0, the instrument's one sample.
        for (int i = 0; i < 96; ++i)
            out.u8(0);
        writeEnvelope(out, ins.volumeEnvelope);
        writeEnvelope(out, ins.panningEnvelope);
        out.u8(static_cast<int>(ins.volumeEnvelope.points.size()));
        out.u8(static_cast<int>(ins.panningEnvelope.points.size()));
        // An index of −1 is stored as 0; the flag bytes below decide whether the reader uses it.
        out.u8(ins.volumeEnvelope.sustain < 0 ? 0 : ins.volumeEnvelope.sustain);
        out.u8(ins.volumeEnvelope.loopStart < 0 ? 0 : ins.volumeEnvelope.loopStart);
        out.u8(ins.volumeEnvelope.loopEnd < 0 ? 0 : ins.volumeEnvelope.loopEnd);
        out.u8(ins.panningEnvelope.sustain < 0 ? 0 : ins.panningEnvelope.sustain);
        out.u8(ins.panningEnvelope.loopStart < 0 ? 0 : ins.panningEnvelope.loopStart);
        out.u8(ins.panningEnvelope.loopEnd < 0 ? 0 : ins.panningEnvelope.loopEnd);
        out.u8(envelopeFlags(ins.volumeEnvelope));
        out.u8(envelopeFlags(ins.panningEnvelope));
        out.u8(ins.vibratoType);
        out.u8(ins.vibratoSweep);
        out.u8(ins.vibratoDepth);
        out.u8(ins.vibratoRate);
        out.u16(ins.fadeout);
        while (out.data.size() < start + instrumentHeaderSize)
            out.u8(0);

        int bytesPerFrame = s.sixteenBit ? 2 : 1;
        int length = static_cast<int>(s.frames.size());
        bool looped = s.loop != LoopNone;
        // Lengths and loop points are in bytes, so 16-bit frame counts double: the bass's 576
        // frames become 1152 bytes and its loop start of 512 frames becomes 1024.
        out.u32(length * bytesPerFrame);
        out.u32(looped ? s.loopStart * bytesPerFrame : 0);
        out.u32(looped ? s.loopLength * bytesPerFrame : 0);
        out.u8(s.volume);
        out.u8(static_cast<uint8_t>(s.finetune));
        // Low bits give the loop kind (1 forward, 2 back and forth); 0x10 marks 16-bit data.
        out.u8((s.loop == LoopForward ? 1 : s.loop == LoopBidirectional ? 2 : 0) | (s.sixteenBit ? 0x10 : 0));
        out.u8(s.panning);
        out.u8(static_cast<uint8_t>(s.relativeNote));
        // 23 zero bytes: a reserved byte and an empty 22-byte sample name.
        out.text("", 23);
        writeSampleData(out, s);
    }
    return out.data;
}

} // namespace compose
