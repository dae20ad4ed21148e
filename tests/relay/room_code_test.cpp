/*
 * Checks room codes: 50 drawn bits written as ten characters, reading text back into a code with
 * case and look-alike letters forgiven and anything else refused, and the shard form whose first
 * character is a fixed letter with only nine drawn. The last test feeds a thousand pseudo-random
 * values through making and reading to show every made code reads back unchanged.
 */
#include <gtest/gtest.h>

#include <set>

#include "net/room_code.h"

namespace {

TEST(RoomCode, FiftyBitsMakeTenCharacters)
{
    EXPECT_EQ(makeRoomCode(0), "0000000000");
    EXPECT_EQ(makeRoomCode((uint64_t{1} << 50) - 1), "ZZZZZZZZZZ");
    // 31 fills only the last character, so that character holds the lowest 5 bits and Z is the
    // highest of the 32 symbols.
    EXPECT_EQ(makeRoomCode(31), "000000000Z");
    EXPECT_EQ(makeRoomCode(uint64_t{1} << 50), "0000000000"); // bits above 50 are not used
    std::set<std::string> codes;
    // Each of the 50 single bits gives a different code, so no bit below 50 is lost.
    for (int bit = 0; bit < 50; ++bit)
        codes.insert(makeRoomCode(uint64_t{1} << bit));
    EXPECT_EQ(codes.size(), 50u);
}

TEST(RoomCode, ReadingForgivesCaseAndLookAlikes)
{
    struct Case {
        const char* text;
        const char* code; // null: refused
    };
    // O and o read as 0, and I, i, L and l as 1; nine or eleven characters, U, '-' and '%' are
    // refused.
    const Case cases[] = {
        {"ABCDEFGHJK", "ABCDEFGHJK"}, {"abcdefghjk", "ABCDEFGHJK"}, {"0000000000", "0000000000"},
        {"OoIiLl0000", "0011110000"}, {"ABCDEFGHJ", nullptr},       {"ABCDEFGHJKM", nullptr},
        {"ABCDEFGHJU", nullptr},      {"ABCDE-GHJK", nullptr},      {"", nullptr},
        {"ABCDEFGH%4", nullptr},
    };
    for (const Case& c : cases) {
        std::string code;
        bool parsed = parseRoomCode(c.text, code);
        EXPECT_EQ(parsed, c.code != nullptr) << c.text;
        if (parsed && c.code) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

TEST(RoomCode, AShardLetterBeginsEveryCodeAndTheRestIsDrawn)
{
    EXPECT_EQ(makeRoomCode(0, 'K'), "K000000000");
    EXPECT_EQ(makeRoomCode((uint64_t{1} << 50) - 1, 'A'), "AZZZZZZZZZ");
    std::set<std::string> codes;
    // With the shard letter fixed, nine characters carry 45 bits, and each of them changes the
    // code.
    for (int bit = 0; bit < 45; ++bit)
        codes.insert(makeRoomCode(uint64_t{1} << bit, 'Z'));
    EXPECT_EQ(codes.size(), 45u);

    struct Case {
        const char* text;
        char letter; // 0: refused
    };
    const Case cases[] = {{"A", 'A'}, {"k", 'K'}, {"0", '0'}, {"o", '0'}, {"l", '1'}, {"Z", 'Z'},
                          {"U", 0},   {"", 0},    {"AB", 0},  {"-", 0}};
    for (const Case& c : cases) {
        char letter = 0;
        EXPECT_EQ(parseShardLetter(c.text, letter), c.letter != 0) << c.text;
        if (c.letter != 0) {
            EXPECT_EQ(letter, c.letter) << c.text;
        }
    }
}

TEST(RoomCode, EveryMadeCodeReadsBackAsItself)
{
    uint64_t bits = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 1000; ++i) {
        // A fixed linear congruential step, so the thousand values are the same in every run.
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        std::string made = makeRoomCode(bits), read;
        ASSERT_TRUE(parseRoomCode(made, read)) << made;
        EXPECT_EQ(read, made);
    }
}

} // namespace
