/*
 * Tests the XM loader. Modules are written with the XmSong writer or read from test data files,
 * then loaded through load, which owns the result in a SongPointer that calls freeSong and returns
 * the refusal reason as a string. Cases check header fields, pattern counts and filler patterns,
 * packed cells, sample length and loop conversion, delta decoding with guard frames, and
 * instrument fields. Truncated and malformed files must be refused with an exact reason. The last
 * test walks the embedded module's bytes on its own and compares each of its samples with what
 * createSong(0) loaded.
 */
#include "music/music.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/module_data.h"
#include "support/xm_writer.h"

namespace {

// Lets unique_ptr release songs through freeSong, so a song is still freed when an assertion ends
// the test early.
struct SongDeleter {
    void operator()(Song* song) const { freeSong(song); }
};
using SongPointer = std::unique_ptr<Song, SongDeleter>;

// Returns a null pointer on refusal. If a reason is asked for, it gets the loader's text, or an
// empty string when the loader gave none, so tests can compare it directly.
SongPointer load(const std::vector<uint8_t>& bytes, std::string* reason = nullptr)
{
    const char* why = nullptr;
    Song* song = loadSongFromMemory(bytes.data(), bytes.size(), &why);
    if (reason != nullptr)
        *reason = why != nullptr ? why : "";
    return SongPointer(song);
}

// Two channels, one 4-row pattern, no instruments.
XmSong smallSong()
{
    XmSong song;
    song.channels = 2;
    XmPattern pattern;
    pattern.rows = 4;
    pattern.cells.resize(8);
    pattern.cells[0] = {49, 1, 0x40, 0x0F, 3};
    song.patterns.push_back(pattern);
    return song;
}

// One instrument holding the given sample, added after smallSong's pattern.
XmSong songWithSample(const XmSample& sample)
{
    XmSong song = smallSong();
    song.instruments.push_back(oneSampleInstrument(sample));
    return song;
}

// Order 3 names pattern 9 but lies past the song length of 3. It is kept in orderTable but not
// counted, so referencedPatternCount stays 1, the highest referenced pattern plus one.
TEST(XmLoader, ReadsTheHeader)
{
    XmSong file = smallSong();
    file.songLength = 3;
    file.restartPosition = 1;
    file.flags = 0;
    file.speed = 4;
    file.bpm = 150;
    file.orders[0] = 0;
    file.orders[1] = 0;
    file.orders[2] = 0;
    file.orders[3] = 9; // beyond the song length: not a referenced pattern
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->songLength, 3);
    EXPECT_EQ(song->restartPosition, 1);
    EXPECT_EQ(song->channelCount, 2);
    EXPECT_EQ(song->songFlags, 0);
    EXPECT_EQ(song->defaultSpeed, 4);
    EXPECT_EQ(song->defaultBpm, 150);
    EXPECT_EQ(song->orderTable[3], 9);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_EQ(song->tickCallback, &playerTick);
    EXPECT_EQ(song->referencedPatternCount, 1);
    EXPECT_EQ(song->patternCount, 1);
    EXPECT_EQ(song->instrumentCount, 0);
    ASSERT_EQ(song->patterns[0].rowCount, 4);
    const PatternCell& cell = song->patterns[0].cells[0];
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.volumeColumn, 0x40);
    EXPECT_EQ(cell.effect, 0x0F);
    EXPECT_EQ(cell.effectParam, 3);
}

// The file holds patterns 0 to 31, all of note 1, while order 0 names pattern 40, so 41 patterns
// are referenced. Patterns 32 to 40 are created as empty 64-row patterns of 3 * 64 cells, and file
// pattern 31 keeps its data.
TEST(XmLoader, MissingPatternsPlayAsEmpty64RowPatterns)
{
    XmSong file = smallSong();
    file.channels = 3;
    file.patterns.assign(32, XmPattern{});
    for (XmPattern& pattern : file.patterns)
        pattern.cells.assign(64 * 3, XmCell{1, 1, 0, 0, 0});
    file.songLength = 2;
    file.orders[0] = 40;
    file.orders[1] = 3;
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->referencedPatternCount, 41);
    EXPECT_EQ(song->patternCount, 41);
    EXPECT_EQ(song->patterns[31].cells[0].note, 1);
    for (int p = 32; p <= 40; ++p) {
        ASSERT_EQ(song->patterns[p].rowCount, 64) << p;
        ASSERT_NE(song->patterns[p].cells, nullptr);
        for (int c = 0; c < 64 * 3; ++c)
            ASSERT_EQ(song->patterns[p].cells[c].note, 0);
    }
}

// The file has three patterns but references only pattern 0, so patternCount takes the larger
// figure, 3.
TEST(XmLoader, FilePatternCountWinsWhenLarger)
{
    XmSong file = smallSong();
    file.patterns.resize(3, XmPattern{});
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->referencedPatternCount, 1);
    EXPECT_EQ(song->patternCount, 3);
}

// A default XmPattern has 64 rows and no packed data, and loads as 128 empty cells for two
// channels. XmSample fields run length, loop start, loop length, volume, finetune, type, panning,
// relative note, data.
TEST(XmLoader, PatternOfPackedSizeZeroIsEmpty)
{
    XmSong file = smallSong();
    file.patterns[0] = XmPattern{}; // 64 rows, no data
    file.instruments.push_back(oneSampleInstrument(XmSample{4, 0, 0, 33, 0, 0, 128, 0, {1, 2, 3, 4}}));
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    ASSERT_EQ(song->patterns[0].rowCount, 64);
    for (int c = 0; c < 128; ++c) {
        const PatternCell& cell = song->patterns[0].cells[c];
        ASSERT_EQ(cell.note | cell.instrument | cell.volumeColumn | cell.effect | cell.effectParam, 0);
    }
    // Reading went on right after the pattern header.
    EXPECT_EQ(song->instruments[0].samples[0]->volume, 33);
}

// A first byte with bit 7 set is a mask of the fields that follow: bit 0 note, 1 instrument, 2
// volume column, 3 effect, 4 parameter. So 0x83 carries a note and an instrument, and 0x9C carries
// the last three fields. A byte without bit 7 starts a full five-byte cell. Note 97 becomes 0xFF,
// and instruments above 128 read as 0 while 128 is kept.
TEST(XmLoader, UnpacksCells)
{
    struct Case {
        std::vector<uint8_t> packed;
        PatternCell expected;
    };
    const Case cases[] = {
        {{0x83, 12, 5}, {12, 5, 0, 0, 0}},
        {{0x9C, 0x30, 0x0A, 0x12}, {0, 0, 0x30, 0x0A, 0x12}},
        {{0x80}, {0, 0, 0, 0, 0}},
        {{0x81, 97}, {0xFF, 0, 0, 0, 0}},
        {{97, 3, 0, 0, 0}, {0xFF, 3, 0, 0, 0}},
        {{0x82, 200}, {0, 0, 0, 0, 0}},
        {{0x82, 128}, {0, 128, 0, 0, 0}},
        {{0, 2, 0x10, 4, 5}, {0, 2, 0x10, 4, 5}},
        {{96, 129, 0xFF, 0x21, 0x15}, {96, 0, 0xFF, 0x21, 0x15}},
    };
    for (const Case& c : cases) {
        XmSong file = smallSong();
        file.channels = 1;
        file.patterns[0].rows = 2;
        std::vector<uint8_t> packed = c.packed;
        // A second cell holding note 60 shows the first cell used exactly its own bytes.
        packed.insert(packed.end(), {0x81, 60}); // second cell shows where reading went on
        file.patterns[0].packed = packed;
        SongPointer song = load(writeXm(file));
        ASSERT_TRUE(song);
        const PatternCell& cell = song->patterns[0].cells[0];
        EXPECT_EQ(cell.note, c.expected.note);
        EXPECT_EQ(cell.instrument, c.expected.instrument);
        EXPECT_EQ(cell.volumeColumn, c.expected.volumeColumn);
        EXPECT_EQ(cell.effect, c.expected.effect);
        EXPECT_EQ(cell.effectParam, c.expected.effectParam);
        EXPECT_EQ(song->patterns[0].cells[1].note, 60);
    }
}

// Lengths and loops are in bytes, halved into frames for 16-bit samples (1000 bytes give 500
// frames). Type bit 0 is a forward loop and bit 1 bidirectional; bit 1 wins when both are set. No
// loop type, or a loop length of 0, gives LoopNone spanning the whole sample. A loop running past
// the end is cut (60 + 80 against 100 leaves 40), and one starting at the end is dropped.
// Non-empty samples load as 16-bit whatever their stored width, and data is null only for an empty
// sample.
TEST(XmLoader, ConvertsSampleLengthsAndLoops)
{
    struct Case {
        const char* name;
        uint32_t length, loopStart, loopLength;
        uint8_t type;
        int32_t expectedLength, expectedLoopStart, expectedLoopLength;
        uint8_t expectedLoopType;
    };
    const Case cases[] = {
        {"16-bit forward", 1000, 200, 400, 0x11, 500, 100, 200, LoopForward},
        {"8-bit forward", 1000, 200, 400, 0x01, 1000, 200, 400, LoopForward},
        {"forward without loop length", 1000, 200, 0, 0x01, 1000, 0, 1000, LoopNone},
        {"unlooped ignores loop fields", 1000, 200, 400, 0x00, 1000, 0, 1000, LoopNone},
        {"bidirectional", 1000, 10, 20, 0x02, 1000, 10, 20, LoopBidirectional},
        {"both loop bits read as bidirectional", 1000, 10, 20, 0x03, 1000, 10, 20, LoopBidirectional},
        {"16-bit unlooped", 64, 0, 0, 0x10, 32, 0, 32, LoopNone},
        {"loop past the end is cut", 100, 60, 80, 0x01, 100, 60, 40, LoopForward},
        {"loop starting past the end is dropped", 100, 100, 8, 0x02, 100, 0, 100, LoopNone},
        {"empty sample", 0, 0, 0, 0x01, 0, 0, 0, LoopNone},
    };
    for (const Case& c : cases) {
        XmSample sample{c.length, c.loopStart, c.loopLength, 64, 0, c.type, 128, 0, {}};
        sample.data.assign(c.length, 0);
        SongPointer song = load(writeXm(songWithSample(sample)));
        ASSERT_TRUE(song) << c.name;
        const Sample& loaded = *song->instruments[0].samples[0];
        EXPECT_EQ(loaded.length, c.expectedLength) << c.name;
        EXPECT_EQ(loaded.loopStart, c.expectedLoopStart) << c.name;
        EXPECT_EQ(loaded.loopLength, c.expectedLoopLength) << c.name;
        EXPECT_EQ(loaded.loopType, c.expectedLoopType) << c.name;
        EXPECT_EQ(loaded.bits, c.length == 0 ? ((c.type & 0x10) ? 16 : 8) : 16) << c.name;
        EXPECT_EQ(loaded.storedBits, (c.type & 0x10) ? 16 : 8) << c.name;
        EXPECT_EQ(loaded.data == nullptr, c.expectedLength == 0) << c.name;
    }
}

// 8-bit deltas are summed with 8-bit wrap and moved to the high byte: 10, then 10 + 246 = 256
// wrapping to 0, then 5, give 2560, 0 and 1280. The frame at loopStart + loopLength is a guard: a
// forward loop copies its start frame there, a bidirectional loop its last frame, and an unlooped
// sample gets 0. With frames 256, 512, 768, 1024 and a forward loop from 1 of length 2, frame 3
// becomes 512.
TEST(XmLoader, DecodesDeltasAndPlacesGuardFrames)
{
    struct Case {
        const char* name;
        bool sixteenBit;
        std::vector<uint8_t> stored;
        uint8_t type;
        uint32_t loopStart, loopLength; // bytes
        std::vector<int16_t> expected;  // frames 0..length: the guard frame sits at the loop's end
    };
    const Case cases[] = {
        {"8-bit deltas, unlooped", false, {10, 246, 5}, 0x00, 0, 0, {2560, 0, 1280, 0}},
        {"8-bit wraps like 8-bit deltas", false, {0x7F, 0x02, 0xFF}, 0x00, 0, 0, {32512, -32512, -32768, 0}},
        {"forward loop copies its start", false, {1, 1, 1, 1}, 0x01, 1, 2, {256, 512, 768, 512, 0}},
        {"forward loop to the end", false, {1, 1, 1, 1}, 0x01, 2, 2, {256, 512, 768, 1024, 768}},
        {"bidirectional copies its last frame", false, {1, 1, 1, 1}, 0x02, 1, 2, {256, 512, 768, 768, 0}},
        {"bidirectional to the end", false, {1, 1, 1, 1}, 0x03, 0, 4, {256, 512, 768, 1024, 1024}},
        {"16-bit deltas", true, {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x80}, 0x10, 0, 0, {16, 0, -32768, 0}},
        {"16-bit forward loop", true, deltaEncode16({100, 200, 300, 400}), 0x11, 2, 4, {100, 200, 300, 200, 0}},
        {"16-bit bidirectional loop", true, deltaEncode16({100, -200, 300, 400}), 0x12, 0, 6, {100, -200, 300, 300, 0}},
    };
    for (const Case& c : cases) {
        XmSample sample{
            static_cast<uint32_t>(c.stored.size()), c.loopStart, c.loopLength, 64, 0, c.type, 128, 0, c.stored};
        SongPointer song = load(writeXm(songWithSample(sample)));
        ASSERT_TRUE(song) << c.name;
        const Sample& loaded = *song->instruments[0].samples[0];
        int32_t frames = static_cast<int32_t>(c.stored.size() / (c.sixteenBit ? 2 : 1));
        ASSERT_EQ(loaded.length, frames) << c.name;
        ASSERT_EQ(static_cast<int32_t>(c.expected.size()), frames + 1) << c.name;
        for (int32_t i = 0; i <= frames; ++i)
            EXPECT_EQ(loaded.data[i], c.expected[i]) << c.name << " frame " << i;
        // Frames past the guard, up to sampleGuardFrames, must stay 0.
        for (int32_t i = frames + 1; i < frames + sampleGuardFrames; ++i)
            EXPECT_EQ(loaded.data[i], 0) << c.name << " " << i;
    }
}

// Envelope points are written as time and value pairs, so point 2 is time 20, value 48. A panning
// envelope of one point keeps its points but loads with its flags cleared. Two bytes of 16-bit
// data give a length of 1 frame, and slots 1 to 15 point at the shared emptySample.
TEST(XmLoader, ReadsInstrumentSettingsAndEnvelopes)
{
    XmSample sample{2, 0, 0, 40, -16, 0x10, 200, -12, {0, 0}};
    XmInstrument instrument = oneSampleInstrument(sample);
    instrument.noteSamples[0] = 0;
    instrument.noteSamples[95] = 7;
    instrument.volume = {{0, 64, 10, 32, 20, 48, 30, 0}, 4, 1, 1, 3, EnvelopeOn | EnvelopeSustain | EnvelopeLoop};
    instrument.panning = {{0, 32, 5, 0}, 1, 0, 0, 0, EnvelopeOn}; // one point: switched off
    instrument.vibratoType = 1;
    instrument.vibratoSweep = 2;
    instrument.vibratoDepth = 3;
    instrument.vibratoRate = 4;
    instrument.fadeout = 0x9000;
    XmSong file = smallSong();
    file.instruments.push_back(instrument);
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.sampleCount, 1);
    EXPECT_EQ(loaded.noteSamples[95], 7);
    EXPECT_EQ(loaded.volumeEnvelope.pointCount, 4);
    EXPECT_EQ(loaded.volumeEnvelope.points[2].time, 20);
    EXPECT_EQ(loaded.volumeEnvelope.points[2].value, 48);
    EXPECT_EQ(loaded.volumeEnvelope.sustain, 1);
    EXPECT_EQ(loaded.volumeEnvelope.loopStart, 1);
    EXPECT_EQ(loaded.volumeEnvelope.loopEnd, 3);
    EXPECT_EQ(loaded.volumeEnvelope.flags, EnvelopeOn | EnvelopeSustain | EnvelopeLoop);
    EXPECT_EQ(loaded.panningEnvelope.pointCount, 1);
    EXPECT_EQ(loaded.panningEnvelope.points[1].time, 5);
    EXPECT_EQ(loaded.panningEnvelope.flags, 0);
    EXPECT_EQ(loaded.vibratoType, 1);
    EXPECT_EQ(loaded.vibratoSweep, 2);
    EXPECT_EQ(loaded.vibratoDepth, 3);
    EXPECT_EQ(loaded.vibratoRate, 4);
    EXPECT_EQ(loaded.fadeout, 0x2000); // doubled in 16 bits
    const Sample& s = *loaded.samples[0];
    EXPECT_EQ(s.volume, 40);
    EXPECT_EQ(s.finetune, -16);
    EXPECT_EQ(s.panning, 200);
    EXPECT_EQ(s.relativeNote, -12);
    EXPECT_EQ(s.length, 1);
    for (int slot = 1; slot < 16; ++slot)
        EXPECT_EQ(loaded.samples[slot], &emptySample) << slot;
}

// The empty instrument declares a 300-byte header, so the reader must skip to its end before
// reading the next instrument, whose 8-bit sample value 9 loads as 9 * 256.
TEST(XmLoader, InstrumentWithoutSamplesSkipsToItsHeaderSize)
{
    XmSong file = smallSong();
    XmInstrument empty;
    empty.headerSize = 300; // room the reader must skip
    file.instruments.push_back(empty);
    file.instruments.push_back(oneSampleInstrument(XmSample{1, 0, 0, 21, 0, 0, 128, 0, {9}}));
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].sampleCount, 0);
    for (const Sample* slot : song->instruments[0].samples)
        EXPECT_EQ(slot, &emptySample);
    EXPECT_EQ(song->instruments[1].samples[0]->volume, 21);
    EXPECT_EQ(song->instruments[1].samples[0]->data[0], 9 * 256);
}

// Every prefix of a file that loads, from 0 bytes up to one byte short, must be refused and must
// come with a reason.
TEST(XmLoader, EveryTruncationIsRefused)
{
    XmSong file = smallSong();
    file.instruments.push_back(oneSampleInstrument(XmSample{4, 0, 0, 64, 0, 0, 128, 0, {1, 2, 3, 4}}));
    std::vector<uint8_t> bytes = writeXm(file);
    ASSERT_TRUE(load(bytes));
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(size));
        std::string reason;
        EXPECT_FALSE(load(prefix, &reason)) << size;
        EXPECT_FALSE(reason.empty()) << size;
    }
}

// Each case changes one field of a fixture that loads, and the loader must refuse the result with
// exactly the given reason. A panning envelope of 200 points is refused even with its flags off,
// while the sustain, loop, time and value checks apply only to envelopes that are on.
TEST(XmLoader, RefusesHostileFiles)
{
    struct Case {
        const char* reason;
        void (*change)(XmSong&);
    };
    const Case cases[] = {
        {"more than 32 channels", [](XmSong& s) { s.channels = 33; }},
        {"song length above 256", [](XmSong& s) { s.songLength = 257; }},
        {"more than 256 patterns", [](XmSong& s) { s.patternCount = 257; }},
        {"more than 128 instruments", [](XmSong& s) { s.instrumentCount = 129; }},
        {"instrument of more than 16 samples", [](XmSong& s) { s.instruments[0].samples.resize(17, XmSample{}); }},
        {"pattern without rows", [](XmSong& s) { s.patterns[0].rows = 0; }},
        {"pattern of more than 256 rows", [](XmSong& s) { s.patterns[0].rows = 257; }},
        {"header size points past the end of the file", [](XmSong& s) { s.headerSize = 0x7FFFFFF0; }},
        {"envelope of more than 12 points", [](XmSong& s) { s.instruments[0].volume.pointCount = 13; }},
        {"envelope of more than 12 points",
         [](XmSong& s) {
             s.instruments[0].panning.pointCount = 200;
             s.instruments[0].panning.flags = 0;
         }},
        {"envelope sustain point beyond its points",
         [](XmSong& s) {
             // The comma operator runs both assignments in one statement.
             s.instruments[0].volume.flags = EnvelopeOn | EnvelopeSustain, s.instruments[0].volume.sustain = 3;
         }},
        {"envelope loop point beyond its points",
         [](XmSong& s) {
             s.instruments[0].panning.flags = EnvelopeOn | EnvelopeLoop, s.instruments[0].panning.loopEnd = 5;
         }},
        {"envelope loop point beyond its points",
         [](XmSong& s) {
             s.instruments[0].volume.flags = EnvelopeOn | EnvelopeLoop, s.instruments[0].volume.loopStart = 12;
         }},
        {"envelope times go backwards",
         [](XmSong& s) {
             // Points hold time and value pairs, so index 2 is point 1's time and index 6 is point
             // 3's; with four points the times read 0, 65535, 20, 3.
             s.instruments[0].volume.points[2] = 0xFFFF;
             s.instruments[0].volume.points[6] = 3;
             s.instruments[0].volume.pointCount = 4;
         }},
        {"envelope value above 64", [](XmSong& s) { s.instruments[0].panning.points[3] = 65; }},
        {"sample longer than the file", [](XmSong& s) { s.instruments[0].samples[0].length = 0xFFFFFFFF; }},
        {"sample data runs past the end of the file", [](XmSong& s) { s.instruments[0].samples[0].length = 600; }},
        {"file ends inside pattern data",
         [](XmSong& s) {
             s.instruments.clear();
             // A lone mask byte promising a note with nothing after it, since the instruments are
             // cleared.
             s.patterns[0].packed = std::vector<uint8_t>{0x81};
         }},
    };
    for (const Case& c : cases) {
        XmSong file = smallSong();
        XmInstrument instrument = oneSampleInstrument(XmSample{4, 0, 0, 64, 0, 0, 128, 0, {1, 2, 3, 4}});
        // Three points at times 0, 10 and 20, with sustain 1 and a loop from 0 to 2, all within
        // the limits under test.
        instrument.volume = {{0, 64, 10, 0, 20, 64}, 3, 1, 0, 2, EnvelopeOn};
        instrument.panning = {{0, 32, 10, 0, 20, 64}, 3, 1, 0, 2, EnvelopeOn};
        file.instruments.push_back(instrument);
        ASSERT_TRUE(load(writeXm(file))) << "the unchanged fixture loads";
        c.change(file);
        std::string reason;
        EXPECT_FALSE(load(writeXm(file), &reason)) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
}

// With EnvelopeOn clear, values of 200 and 300 and sustain and loop points of 9 against two points
// all load, and each value is kept as written.
TEST(XmLoader, EnvelopesThatAreOffAreNotChecked)
{
    XmSong file = smallSong();
    XmInstrument instrument = oneSampleInstrument(XmSample{});
    instrument.volume = {{0, 200, 0, 300}, 2, 9, 9, 9, EnvelopeSustain | EnvelopeLoop};
    file.instruments.push_back(instrument);
    SongPointer song = load(writeXm(file));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].volumeEnvelope.points[1].value, 300);
}

// Loading from memory must neither replace the installed stream read callback nor move
// modulePosition.
TEST(XmLoader, LoadingLeavesTheInstalledSourceAlone)
{
    XmSong file = smallSong();
    std::vector<uint8_t> bytes = writeXm(file);
    StreamCallbackTable before = StreamCallbacks;
    SongPointer song = load(bytes);
    ASSERT_TRUE(song);
    EXPECT_EQ(StreamCallbacks.read, before.read);
    EXPECT_EQ(modulePosition, 0);
}

// A null song is reported as not freed.
TEST(XmLoader, FreeSongOfNullIsFalse)
{
    EXPECT_FALSE(freeSong(nullptr));
}

} // namespace

namespace {

// A path that cannot be opened gives an empty vector, which the tests below turn into a failed
// assertion naming the file.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Files under tests/data/bad: hostile headers and what the fuzzer has found, each with its refusal.
TEST(XmLoader, RefusesTheBadFiles)
{
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"too-many-channels.xm", "more than 32 channels"},
        {"order-beyond-256.xm", "song length above 256"},
        {"truncated-sample.xm", "sample data runs past the end of the file"},
        {"huge-sample.xm", "sample longer than the file"},
        {"seventeen-samples.xm", "instrument of more than 16 samples"},
        {"sustain-beyond-points.xm", "envelope sustain point beyond its points"},
        {"header-past-end.xm", "header size points past the end of the file"},
        {"rows-zero.xm", "pattern without rows"},
    };
    for (const Case& c : cases) {
        // Each file is read from the bad folder under BOUNZER_TEST_DATA.
        std::vector<uint8_t> bytes = readFile(std::string(BOUNZER_TEST_DATA) + "/bad/" + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        std::string reason;
        EXPECT_FALSE(load(bytes, &reason)) << c.file;
        EXPECT_EQ(reason, c.reason) << c.file;
    }
}

TEST(XmLoader, LoadsTheFixtures)
{
    struct Case {
        const char* file;
        int channels, patterns, instruments;
    };
    // Expected channel, pattern and instrument counts for each fixture file.
    const Case cases[] = {{"minimal.xm", 2, 1, 1}, {"mixed.xm", 4, 3, 2}};
    for (const Case& c : cases) {
        std::string reason;
        SongPointer song = load(readFile(std::string(BOUNZER_TEST_DATA) + "/xm/" + c.file), &reason);
        ASSERT_TRUE(song) << c.file << ": " << reason;
        EXPECT_EQ(song->channelCount, c.channels) << c.file;
        EXPECT_EQ(song->patternCount, c.patterns) << c.file;
        EXPECT_EQ(song->instrumentCount, c.instruments) << c.file;
    }
}

} // namespace

namespace {

// Little-endian read. b[3] is widened to uint32_t first, because b[3] << 24 done as int would
// overflow for values of 128 and up.
uint32_t fileU32(const uint8_t* b)
{
    return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24;
}
uint16_t fileU16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// Walks the embedded file on its own and checks that every sample loaded as its header says, with no guard
// cutting anything, and that the frames are the decoded deltas with the guard frame in place.
TEST(XmLoader, TheEmbeddedModuleLoadsUntouchedByTheGuards)
{
    // createSong(0) supplies the loaded song, and moduleData is walked separately to check it.
    SongPointer song(createSong(0));
    ASSERT_TRUE(song);
    const uint8_t* file = moduleData;
    // In the XM header, the word at offset 60 is the header size counted from offset 60, and
    // offset 70 holds the pattern count. Each pattern header starts with its own length and holds
    // the packed data size at byte 7, so adding both steps over one pattern.
    size_t at = 60 + fileU32(file + 60);
    for (int p = 0; p < fileU16(file + 70); ++p)
        at += fileU32(file + at) + fileU16(file + at + 7);
    int checkedSamples = 0;
    for (int i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        size_t start = at;
        // An instrument header holds its size at byte 0 and its sample count at byte 27. Its
        // 40-byte sample headers follow, then the data of all its samples.
        int sampleCount = fileU16(file + at + 27);
        ASSERT_EQ(instrument.sampleCount, sampleCount);
        at = start + fileU32(file + start);
        size_t data = at + 40 * static_cast<size_t>(sampleCount);
        for (int s = 0; s < sampleCount; ++s, at += 40) {
            const Sample& loaded = *instrument.samples[s];
            // Sample header fields in bytes: length at 0, loop start at 4, loop length at 8, type
            // at 14.
            uint32_t bytes = fileU32(file + at);
            uint8_t type = file[at + 14];
            bool sixteen = (type & 0x10) != 0;
            int32_t frames = static_cast<int32_t>(sixteen ? bytes / 2 : bytes);
            int32_t loopStart = static_cast<int32_t>(sixteen ? fileU32(file + at + 4) / 2 : fileU32(file + at + 4));
            int32_t loopLength = static_cast<int32_t>(sixteen ? fileU32(file + at + 8) / 2 : fileU32(file + at + 8));
            // Repeats the conversion ConvertsSampleLengthsAndLoops expects, without cutting, so
            // the EXPECT_LE check shows no loop needed cutting.
            uint8_t loopType = (type & 2) ? LoopBidirectional : (type & 1) ? LoopForward : LoopNone;
            if (loopType == LoopNone || loopLength == 0)
                loopType = LoopNone, loopStart = 0, loopLength = frames;
            EXPECT_LE(loopStart + loopLength, frames) << "instrument " << i;
            EXPECT_EQ(loaded.length, frames) << "instrument " << i;
            EXPECT_EQ(loaded.loopStart, loopStart) << "instrument " << i;
            EXPECT_EQ(loaded.loopLength, loopLength) << "instrument " << i;
            EXPECT_EQ(loaded.loopType, loopType) << "instrument " << i;
            // The running sum wraps in 16 bits; an 8-bit delta is moved to the high byte so it
            // wraps where an 8-bit sum would.
            uint16_t sum = 0;
            for (int32_t f = 0; f < frames; ++f) {
                uint16_t delta = sixteen ? fileU16(file + data + 2 * f) : static_cast<uint16_t>(file[data + f] << 8);
                sum = static_cast<uint16_t>(sum + delta);
                int32_t guard = loopStart + loopLength;
                if (f == guard)
                    continue; // a loop ending inside the sample puts its guard frame over this one
                ASSERT_EQ(loaded.data[f], static_cast<int16_t>(sum)) << "instrument " << i << " frame " << f;
            }
            int32_t guard = loopStart + loopLength;
            // The guard frame copies the loop start for forward loops and the loop's last frame
            // for bidirectional ones. Without a loop it is 0 and sits at the sample's length.
            int16_t expectedGuard = loopType == LoopForward         ? loaded.data[loopStart]
                                    : loopType == LoopBidirectional ? loaded.data[guard - 1]
                                                                    : int16_t{0};
            EXPECT_EQ(loaded.data[guard], expectedGuard) << "instrument " << i;
            data += sixteen ? 2 * static_cast<size_t>(frames) : static_cast<size_t>(frames);
            ++checkedSamples;
        }
        // The next instrument header begins right after the last sample's data.
        at = data;
    }
    // Ending exactly at moduleSize shows the walk read every header and all the data.
    EXPECT_EQ(at, static_cast<size_t>(moduleSize));
    EXPECT_EQ(checkedSamples, 8);
}

} // namespace
