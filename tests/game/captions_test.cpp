/*
 * Tests the caption font and the glyph strings in the data. glyphOf maps characters to glyph
 * numbers, and the helpers read a string back into glyphs and text, so captions, menu lines and
 * the goodbye text can be checked by count and by wording. The game rewrites menu lines in place,
 * so any test that reads or writes them calls resetMenuCaptions first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data.h"
#include "game/game.h"

namespace {

// The glyphs of a string up to glyphEnd; fails on anything the font lacks.
std::vector<uint8_t> glyphsOf(const uint8_t* string)
{
    std::vector<uint8_t> glyphs;
    for (; *string != glyphEnd; ++string) {
        EXPECT_LT(*string, glyphCount) << "at glyph " << glyphs.size();
        // Once 65 glyphs are collected the walk fails and stops, so a string without glyphEnd
        // cannot run on.
        if (glyphs.size() > 64) {
            ADD_FAILURE() << "no glyphEnd";
            break;
        }
        glyphs.push_back(*string);
    }
    return glyphs;
}

// The text a glyph string shows, back from its glyphs.
std::string textOf(const uint8_t* string)
{
    std::string text;
    // Inverts glyphOf by searching the printable characters 32 to 126; a glyph that none of them
    // maps to adds nothing to the text.
    for (uint8_t glyph : glyphsOf(string))
        for (int c = 32; c < 127; ++c)
            if (glyphOf(char(c)) == glyph) {
                text += char(c);
                break;
            }
    return text;
}

// The goodbye text's lines, in order.
std::vector<std::string> goodbyeLines()
{
    std::vector<std::string> lines;
    // Each line ends with glyphEnd, so the next one starts one byte past its glyphs. A
    // glyphBlockEnd where a line would start ends the text, and 100 lines bound the walk.
    for (const uint8_t* p = goodbyeText; *p != glyphBlockEnd && lines.size() < 100;) {
        lines.push_back(textOf(p));
        p += glyphsOf(p).size() + 1;
    }
    return lines;
}

TEST(Captions, GlyphOfMapsCaptionText)
{
    struct Case {
        char c;
        uint8_t glyph;
    };
    // Space is glyph 0, A to Z are 1 to 26 and the digits are 27 to 36. Lower case, newline, NUL
    // and the double quote have no glyph.
    const Case cases[] = {
        {' ', 0},
        {'A', 1},
        {'M', 13},
        {'Z', 26},
        {'0', 27},
        {'7', 34},
        {'9', 36},
        {'^', 37},
        {'#', 38},
        {'@', 39},
        {'*', 40},
        {'.', 41},
        {'!', 43},
        {'&', 51},
        {'a', glyphUnknown},
        {'\n', glyphUnknown},
        {'"', glyphUnknown},
        {'\0', glyphUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyphOf(c.c), c.glyph) << "character '" << c.c << "'";
}

TEST(Captions, EveryGlyphHasExactlyOneCharacter)
{
    int seen[glyphCount] = {};
    // Every glyph number must come from exactly one character in 1..127, so reading a glyph back
    // as a character is unambiguous.
    for (int c = 1; c < 128; ++c) {
        const uint8_t g = glyphOf(char(c));
        if (g != glyphUnknown) {
            ASSERT_LT(g, glyphCount);
            ++seen[g];
        }
    }
    for (int g = 0; g < glyphCount; ++g)
        EXPECT_EQ(seen[g], 1) << "glyph " << g;
}

TEST(Captions, PlainCaptionsHaveTheirGlyphCounts)
{
    struct Case {
        const char* name;
        const uint8_t* caption;
        size_t glyphs;
    };
    const Case cases[] = {
        {"title", titleCaption, 4},           {"subtitle", subtitleCaption, 6},
        {"status", statusCaption, 10},        {"small paddles", bonusCaptions[0], 8},
        {"faster ball", bonusCaptions[1], 6}, {"large paddles", bonusCaptions[2], 6},
        {"slower ball", bonusCaptions[3], 6}, {"ten points", bonusCaptions[4], 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyphsOf(c.caption).size(), c.glyphs) << c.name;
}

TEST(Captions, MenuLinesHaveTheirCountsAndLeadingBytes)
{
    struct Table {
        uint8_t* const* lines;
        std::vector<size_t> glyphs;
    };
    const Table tables[] = {
        {mainMenuCaptions, {5, 6, 7, 3}},
        {optionsMenuCaptions, {9, 10, 10, 10, 4}},
    };
    for (const Table& t : tables) {
        for (size_t i = 0; i < t.glyphs.size(); ++i) {
            ASSERT_NE(t.lines[i], nullptr) << "line " << i;
            // A line's glyphs start after one leading byte, which reads signed as 7 minus the
            // glyph count: 5 glyphs give 2 and 10 give -3. Each table ends with a null pointer
            // after its last line.
            const size_t count = glyphsOf(t.lines[i] + 1).size();
            EXPECT_EQ(count, t.glyphs[i]) << "line " << i;
            EXPECT_EQ(int(int8_t(t.lines[i][0])), 7 - int(count)) << "line " << i;
        }
        EXPECT_EQ(t.lines[t.glyphs.size()], nullptr);
    }
}

TEST(Captions, MenuLinesStartWithTheStartStateWritten)
{
    resetMenuCaptions(); // other tests rewrite them
    GameState state;
    // The view digit shows viewMode + 1 and the count digit shows playerCount. Each digit or
    // controller glyph is the last one on its line.
    EXPECT_EQ(mainMenuCaptions[1][mainViewDigitAt], glyphDigit0 + 1 + state.viewMode);
    EXPECT_EQ(mainMenuCaptions[1][mainViewDigitAt + 1], glyphEnd);
    EXPECT_EQ(optionsMenuCaptions[0][optionsCountDigitAt], glyphDigit0 + state.playerCount);
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(optionsMenuCaptions[line][optionsControllerAt], glyphController0 + state.playerControl[line - 1])
            << line;
        EXPECT_EQ(optionsMenuCaptions[line][optionsControllerAt + 1], glyphEnd) << line;
    }
}

TEST(Captions, GoodbyeTextHas58LinesAndEnds)
{
    const uint8_t* p = goodbyeText;
    int lines = 0, empty = 0;
    while (*p != glyphBlockEnd && lines < 100) {
        const std::vector<uint8_t> glyphs = glyphsOf(p);
        empty += glyphs.empty();
        p += glyphs.size() + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 58);
    EXPECT_GT(empty, 0);
    // The walk matches goodbyeLines; after it, p[-1] is the glyphEnd of the last line, just before
    // glyphBlockEnd.
    EXPECT_EQ(p[-1], glyphEnd);
}

TEST(Captions, GoodbyeTextSaysAtOnceThatEscapeEndsIt)
{
    // It runs for about 97 s; whoever chose BYE by mistake reads the way out
    // before the thanks have left the screen.
    const std::vector<std::string> lines = goodbyeLines();
    ASSERT_GE(lines.size(), 6u);
    int escapeLine = -1;
    for (int i = 0; i < 6 && escapeLine < 0; ++i)
        if (lines[size_t(i)].find("ESC") != std::string::npos)
            escapeLine = i;
    ASSERT_GE(escapeLine, 0) << "no line among the first six names Escape";
    EXPECT_NE(lines[size_t(escapeLine)].find("QUIT"), std::string::npos) << lines[size_t(escapeLine)];
}

TEST(Captions, PlayerCountLineReadsRightForEveryCount)
{
    // The menu writes the digit over the first glyph; the words after it
    // must not be a plural that is wrong for one player.
    resetMenuCaptions();
    const std::string words = textOf(optionsMenuCaptions[0] + optionsCountDigitAt + 1);
    EXPECT_EQ(words, " PLAYING");
    for (uint32_t count = 1; count <= 3; ++count) {
        // Writes each count from 1 to 3 into the digit slot and reads from one past the leading
        // byte, so the line must read, for example, "2 PLAYING". The reset afterwards keeps the
        // last digit from reaching later tests.
        optionsMenuCaptions[0][optionsCountDigitAt] = uint8_t(glyphDigit0 + count);
        EXPECT_EQ(textOf(optionsMenuCaptions[0] + 1), std::to_string(count) + " PLAYING");
    }
    resetMenuCaptions();
}

TEST(Captions, PowerUpCaptionStartsAsTypeZero)
{
    GameState state;
    EXPECT_EQ(state.bonusMessageType, 0);
}

} // namespace
