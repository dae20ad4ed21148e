#include <gtest/gtest.h>

#include <cstring>

#include "data/data.h"

namespace {

bool ink(int glyph, int row, int column)
{
    const uint8_t byte = fontGlyphs[glyph * glyphBytes + row * 2 + column / 8];
    return (byte >> (7 - column % 8)) & 1;
}

struct InkBox {
    int top = 99, bottom = -1, left = 99, right = -1;
};

InkBox inkBox(int glyph)
{
    InkBox box;
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 16; ++column)
            if (ink(glyph, row, column)) {
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row);
                box.left = std::min(box.left, column);
                box.right = std::max(box.right, column);
            }
    return box;
}

TEST(Font, SpaceIsEmptyAndEveryOtherGlyphHasInk)
{
    EXPECT_EQ(inkBox(glyphSpace).bottom, -1);
    for (int g = 1; g < glyphCount; ++g)
        EXPECT_GE(inkBox(g).bottom, 0) << "glyph " << g;
}

// Letters and digits stand on one baseline; a row missing from the drawn font
// shifts every later glyph and shows up here.
TEST(Font, LettersAndDigitsShareCapHeightAndBaseline)
{
    for (int g = glyphLetterA; g < glyphController0; ++g) {
        const InkBox box = inkBox(g);
        EXPECT_EQ(box.top, 6) << "glyph " << g;
        EXPECT_EQ(box.bottom, 26) << "glyph " << g;
        EXPECT_GE(box.left, 1) << "glyph " << g;
        EXPECT_LE(box.right, 13) << "glyph " << g;
    }
}

TEST(Font, SymbolsAndPunctuationKeepTheirPlaces)
{
    struct Case {
        int glyph;
        int top, bottom;
    };
    const Case cases[] = {
        {37, 5, 27},  // arrow keys
        {38, 4, 27},  // W/A/S/D keys
        {39, 4, 27},  // mouse
        {40, 7, 25},  // computer
        {41, 24, 26}, // .
        {42, 24, 29}, // , reaches below the baseline
        {43, 6, 26},  // !
        {44, 6, 26},  // ?
        {45, 6, 11},  // '
        {46, 15, 17}, // -
        {47, 12, 26}, // :
        {48, 6, 26},  // /
        {49, 12, 20}, // =
        {50, 9, 23},  // +
        {51, 6, 26},  // &
    };
    for (const Case& c : cases) {
        const InkBox box = inkBox(c.glyph);
        EXPECT_EQ(box.top, c.top) << "glyph " << c.glyph;
        EXPECT_EQ(box.bottom, c.bottom) << "glyph " << c.glyph;
    }
}

TEST(Font, NoTwoGlyphsLookAlike)
{
    for (int a = 0; a < glyphCount; ++a)
        for (int b = a + 1; b < glyphCount; ++b)
            EXPECT_NE(std::memcmp(fontGlyphs + a * glyphBytes, fontGlyphs + b * glyphBytes, glyphBytes), 0)
                << "glyphs " << a << " and " << b;
}

// Strokes are about three pixels wide: no letter has a lone one-pixel run on a
// row, which would vanish when the glyph is drawn small.
TEST(Font, LetterStrokesAreAtLeastTwoPixelsWide)
{
    for (int g = glyphLetterA; g < glyphController0; ++g)
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 16; ++column) {
                const bool left = column > 0 && ink(g, row, column - 1);
                const bool right = column < 15 && ink(g, row, column + 1);
                EXPECT_FALSE(ink(g, row, column) && !left && !right)
                    << "glyph " << g << " row " << row << " column " << column;
            }
}

} // namespace
