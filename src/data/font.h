// The program's own bitmap font: 54 glyphs of 16 x 32 pixels, 1 bit per pixel.
//
// Glyph g starts at byte 64 * g: 32 rows from top to bottom, 2 bytes per row,
// the first byte holding columns 0-7 and the second columns 8-15, the most
// significant bit being the leftmost column. A set bit is ink.
//
// Assignment: 0 space, 1-26 the letters A-Z, 27-36 the digits 0-9, 37-40 the
// controller symbols (arrow keys, W/A/S/D keys, mouse, computer), 41-51 the
// punctuation . , ! ? ' - : / = + &, 52 the pad symbol, 53 the touch
// symbol (a finger: the mouse's controller where the page is played by touch). Letters sit on rows 6-26 (row 26 is the
// baseline; only the comma reaches below it) and columns 1-13.
//
// Constant data, readable from any thread.
#pragma once

#include <cstdint>

constexpr int glyphCount = 54;
constexpr int glyphBytes = 64; // 32 rows of 2 bytes

constexpr uint8_t glyphSpace = 0;
constexpr uint8_t glyphLetterA = 1;      // A .. Z are 1 .. 26
constexpr uint8_t glyphDigit0 = 27;      // digit d is 27 + d
constexpr uint8_t glyphController0 = 37; // controller k (Controller) is 37 + k
constexpr uint8_t glyphPunctuation = 41; // first of the punctuation below
constexpr uint8_t glyphPad = 52;         // a pad, followed by the pad's number where it names one
constexpr uint8_t glyphTouch = 53;       // a finger
// The punctuation glyphs 41 .. 51, in order.
constexpr char fontPunctuation[] = ".,!?'-:/=+&";

extern const uint8_t fontGlyphs[glyphCount * glyphBytes];
