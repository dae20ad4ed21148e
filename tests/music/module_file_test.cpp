// The embedded music module: the committed file is what the generator writes, the program carries exactly
// those bytes, and the file has the shape the game relies on (two loops entered at orders 0/17 and 22).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "data/module_data.h"
#include "music/music.h"

namespace {

// tests/data sits two folders below the source root.
const std::string committedModule =
    (std::filesystem::path(BOUNZER_TEST_DATA).parent_path().parent_path() / "src/data/module.xm").string();

// Reads the whole file as raw bytes. If the file cannot be read, the vector comes back empty, and
// the size assertions then fail.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int u16(const std::vector<uint8_t>& b, size_t at)
{
    // Little-endian: the bytes 0x34 0x12 give 0x1234. at() throws on a short file instead of
    // reading past its end.
    return b.at(at) | b.at(at + 1) << 8;
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    // Combines two 16-bit halves, low half first.
    return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}

struct Cell {
    // The fields are in the order in which a packed cell stores them.
    int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct Pattern {
    int rows = 0;
    int packedSize = 0;
    // Cell (row, channel) is found at row * 16 + channel.
    std::vector<Cell> cells; // rows × 16
};

struct Sample {
    bool sixteenBit = false;
    int loopKind = 0; // 0 none, 1 forward, 2 back and forth
};

struct Instrument {
    int sampleCount = 0;
    int volumeFlags = 0, panningFlags = 0, vibratoDepth = 0;
    Sample sample;
};

// A straightforward reading of the file, independent of the game's loader.
struct Module {
    // The XM header length is stored at offset 60 and counted from 60, so the first pattern header
    // starts at 60 plus that value.
    std::vector<uint8_t> bytes;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    size_t end = 0; // offset just past the last sample's data

    explicit Module(std::vector<uint8_t> file) : bytes(std::move(file))
    {
        size_t at = 60 + u32(bytes, 60);
        for (int p = 0; p < u16(bytes, 70); ++p) {
            Pattern pattern;
            // A pattern header holds its own length as a 32-bit value at +0, the row count at +5
            // and the packed data size at +7.
            pattern.rows = u16(bytes, at + 5);
            pattern.packedSize = u16(bytes, at + 7);
            at += u32(bytes, at);
            size_t cellsEnd = at + pattern.packedSize;
            pattern.cells.resize(pattern.rows * 16);
            // A packed size of 0 marks an empty pattern: the loop is skipped and every cell stays
            // zero.
            for (size_t i = 0; pattern.packedSize && i < pattern.cells.size(); ++i) {
                Cell& c = pattern.cells[i];
                int b = bytes.at(at++);
                // A byte with the top bit set is a mask naming which of the five fields follow
                // (0x83 means note and instrument only). Any other byte is itself the note, with
                // all five fields following, so the position steps back to read it as the note.
                int mask = (b & 0x80) ? b : 0x1F;
                if (!(b & 0x80))
                    --at;
                if (mask & 1)
                    c.note = bytes.at(at++);
                if (mask & 2)
                    c.instrument = bytes.at(at++);
                if (mask & 4)
                    c.volume = bytes.at(at++);
                if (mask & 8)
                    c.effect = bytes.at(at++);
                if (mask & 16)
                    c.param = bytes.at(at++);
            }
            // The bytes consumed must equal the declared packed size. Setting at to cellsEnd keeps
            // the next pattern aligned even when they differ.
            EXPECT_EQ(at, cellsEnd) << "pattern " << p << " packed size";
            at = cellsEnd;
            patterns.push_back(pattern);
        }
        for (int i = 0; i < u16(bytes, 72); ++i) {
            Instrument ins;
            size_t start = at;
            // In the instrument header the sample count is at +27, the volume and panning envelope
            // flags at +233 and +234, and the vibrato depth at +237.
            ins.sampleCount = u16(bytes, at + 27);
            ins.volumeFlags = bytes.at(at + 233);
            ins.panningFlags = bytes.at(at + 234);
            ins.vibratoDepth = bytes.at(at + 237);
            at = start + u32(bytes, start);
            std::vector<uint32_t> lengths;
            // Each sample header is 40 bytes, and all sample data follows the headers; the summed
            // lengths skip over that data.
            for (int s = 0; s < ins.sampleCount; ++s, at += 40) {
                lengths.push_back(u32(bytes, at));
                int type = bytes.at(at + 14);
                // In the type byte, bit 0x10 marks 16-bit data and the low two bits give the loop
                // kind. Only the last sample's values are kept, which is enough because each
                // instrument is expected to have exactly one sample.
                ins.sample.sixteenBit = (type & 0x10) != 0;
                ins.sample.loopKind = type & 3;
            }
            for (uint32_t length : lengths)
                at += length;
            instruments.push_back(ins);
        }
        end = at;
    }
    // The order table starts at byte 80, one byte per entry.
    int order(int i) const { return bytes.at(80 + i); }
};

TEST(ModuleFile, GeneratorWritesTheCommittedFileAndTheProgramEmbedsIt)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bounzer-compose-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string out = (dir / "module.xm").string();
    std::string command = std::string(BOUNZER_BUILD_DIR) + "/bounzer-compose " + out;
    // std::system returns 0 only when the generator exits with status 0.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> generated = readFile(out);
    std::filesystem::remove_all(dir);

    std::vector<uint8_t> committed = readFile(committedModule);
    ASSERT_EQ(committed.size(), 48326u);
    EXPECT_TRUE(generated == committed) << "src/data/module.xm is not what bounzer-compose writes; run it again";
    // moduleSize is asserted before the comparison so that std::equal does not read more of
    // moduleData than it holds.
    ASSERT_EQ(moduleSize, 48326);
    EXPECT_TRUE(std::equal(committed.begin(), committed.end(), moduleData)) << "the embedded bytes are stale";
}

TEST(ModuleFile, HeaderDescribesTheSong)
{
    Module m(readFile(committedModule));
    const struct {
        size_t offset;
        int value;
        const char* field;
    } fields[] = {
        {64, 31, "song length"}, {66, 0, "restart position"},          {68, 16, "channels"}, {70, 32, "patterns"},
        {72, 8, "instruments"},  {74, 1, "flags: linear frequencies"}, {76, 6, "speed"},     {78, 125, "BPM"},
    };
    // Every listed header field is a 16-bit value.
    for (const auto& f : fields)
        EXPECT_EQ(u16(m.bytes, f.offset), f.value) << f.field;
    // end is where the parse stopped, so any bytes after the last sample make it differ from the
    // file size.
    EXPECT_EQ(m.end, m.bytes.size()) << "nothing may follow the last sample";

    int empty = 0, oneRow = 0;
    for (const Pattern& p : m.patterns) {
        empty += p.packedSize == 0;
        oneRow += p.rows == 1;
        // Every pattern has either 64 rows or 1 row. The counts below expect nine empty patterns
        // and exactly one single-row pattern.
        EXPECT_TRUE(p.rows == 64 || p.rows == 1);
    }
    EXPECT_EQ(empty, 9);
    EXPECT_EQ(oneRow, 1);

    std::set<std::pair<bool, int>> sampleKinds;
    bool sustain = false, panningLoop = false, vibrato = false;
    for (const Instrument& ins : m.instruments) {
        EXPECT_EQ(ins.sampleCount, 1);
        sampleKinds.insert({ins.sample.sixteenBit, ins.sample.loopKind});
        // In the envelope flags, bit 1 turns the envelope on, bit 2 marks a volume sustain and bit
        // 4 a panning loop. Requiring both bits checks that the feature is actually in use.
        sustain = sustain || (ins.volumeFlags & 3) == 3;
        panningLoop = panningLoop || (ins.panningFlags & 5) == 5;
        vibrato = vibrato || ins.vibratoDepth > 0;
    }
    std::set<bool> depths;
    std::set<int> loops;
    for (auto kind : sampleKinds)
        depths.insert(kind.first), loops.insert(kind.second);
    // The set of pairs is split into depths and loop kinds, which must together cover both depths
    // and all three loop kinds.
    EXPECT_EQ(depths.size(), 2u) << "8-bit and 16-bit samples";
    EXPECT_EQ(loops, (std::set<int>{0, 1, 2})) << "unlooped, forward and back-and-forth loops";
    EXPECT_TRUE(sustain && panningLoop && vibrato);
}

TEST(ModuleFile, OrderListHoldsTwoLoopsClosedByJumps)
{
    Module m(readFile(committedModule));
    // Orders 0 and 21 play the same single-row pattern, which has no notes. Every other order is
    // checked for 64 rows.
    const Pattern& lead = m.patterns.at(m.order(0));
    EXPECT_EQ(lead.rows, 1);
    EXPECT_EQ(m.order(21), m.order(0));
    for (const Cell& c : lead.cells)
        EXPECT_EQ(c.note, 0);

    // Effects the player implements: 0-D, F, G, H, K, L, P, R, T, X (no E).
    const std::set<int> playable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 20, 21, 25, 27, 29, 33};
    std::vector<std::pair<int, int>> jumps; // (order, target) for every position jump or break met in play
    for (int order = 0; order < 31; ++order) {
        if (order != 0 && order != 21) {
            EXPECT_EQ(m.patterns.at(m.order(order)).rows, 64) << "order " << order;
        }
        const Pattern& p = m.patterns.at(m.order(order));
        for (int row = 0; row < p.rows; ++row) {
            for (int ch = 0; ch < 16; ++ch) {
                const Cell& c = p.cells[row * 16 + ch];
                // Effect 0 with a nonzero parameter is still checked; only completely empty effect
                // columns are skipped.
                if (c.effect == 0 && c.param == 0)
                    continue;
                EXPECT_TRUE(playable.count(c.effect)) << "effect " << c.effect << " at order " << order;
                // 11 is the position jump and 13 the pattern break; the break has no target order,
                // so it is recorded as -1.
                if (c.effect == 11 || c.effect == 13) {
                    EXPECT_EQ(row, 63) << "jump before the end of order " << order;
                    jumps.push_back({order, c.effect == 11 ? c.param : -1});
                }
            }
        }
    }
    // Two jumps only: order 20 goes back to 1 and order 30 back to 22, which closes the loops 1–20
    // and 22–30.
    EXPECT_EQ(jumps, (std::vector<std::pair<int, int>>{{20, 1}, {30, 22}}));
}

TEST(ModuleFile, TheGameLoadsTheEmbeddedModule)
{
    // Loads the embedded module. The values below match the header fields read straight from the
    // file.
    Song* song = createSong(0);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->channelCount, 16);
    EXPECT_EQ(song->patternCount, 32);
    EXPECT_EQ(song->instrumentCount, 8);
    EXPECT_EQ(song->songLength, 31);
    EXPECT_EQ(song->restartPosition, 0);
    EXPECT_EQ(song->songFlags & 1, 1);
    EXPECT_EQ(song->defaultSpeed, 6);
    EXPECT_EQ(song->defaultBpm, 125);
    EXPECT_EQ(song->patterns[song->orderTable[17]].rowCount, 64);
    EXPECT_TRUE(freeSong(song));
}

} // namespace
