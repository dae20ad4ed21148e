// Every text the program shows, as glyph strings into its own font (data/font.h).
//
// A glyph string is a sequence of glyph indices 0-53 ended by glyphEnd. Menu
// lines carry one extra leading byte before the glyphs, which only positions
// the line: 7 minus the line's glyph count. The goodbye text is a block of
// lines, each ended by glyphEnd, and the block is ended by glyphBlockEnd after
// the last line's glyphEnd.
//
// The captions are written in captions.cpp as plain text and turned into glyph
// strings at compile time by glyphOf. All are constant except the menu lines,
// whose view-mode digit, player-count digit and controller symbols the menu
// rewrites at run time (game/menu.h); those lines live as long as the program.
#pragma once

#include <cstdint>

#include "data/font.h"

constexpr uint8_t glyphEnd = 0xFF;      // ends a glyph string
constexpr uint8_t glyphBlockEnd = 0xFE; // ends the goodbye block
constexpr uint8_t glyphUnknown = 0xFD;  // a character the font lacks

// The glyph that shows a character of caption text: space, A-Z, 0-9, the
// punctuation of the font, and four stand-ins for the controller symbols:
// '^' arrow keys, '#' W/A/S/D keys, '@' mouse, '*' computer, '%' for the
// pad symbol and '~' for the touch symbol. Every other
// character gives glyphUnknown (the caption test refuses it).
constexpr uint8_t glyphOf(char c)
{
    if (c == ' ')
        return glyphSpace;
    if (c >= 'A' && c <= 'Z')
        return uint8_t(glyphLetterA + (c - 'A'));
    if (c >= '0' && c <= '9')
        return uint8_t(glyphDigit0 + (c - '0'));
    constexpr char controllers[] = "^#@*"; // in Controller order
    for (int k = 0; controllers[k] != 0; ++k)
        if (c == controllers[k])
            return uint8_t(glyphController0 + k);
    if (c == '%')
        return glyphPad;
    if (c == '~')
        return glyphTouch;
    for (int k = 0; fontPunctuation[k] != 0; ++k)
        if (c == fontPunctuation[k])
            return uint8_t(glyphPunctuation + k);
    return glyphUnknown;
}

extern const uint8_t* const titleCaption;    // 4 glyphs; the last 3 also make the menu backdrop
extern const uint8_t* const subtitleCaption; // 6 glyphs
extern const uint8_t* const statusCaption;   // 10 glyphs

// Menu lines with their leading byte, each table ended by a null entry.
// Main: start a game (5 glyphs), view mode with its digit last (6), options (7),
// quit (3). Options: number of players with its digit first (9), controller of
// players 1, 2, 3 with the symbol last (10 each; 11 with a pad's number after
// its symbol, for which the lines keep room), back (4). Written by the game
// thread only, except the view-mode digit (writeViewModeDigit, game/menu.h).
extern uint8_t* const mainMenuCaptions[5];
extern uint8_t* const optionsMenuCaptions[6];

// Byte positions (leading byte included) of the glyphs the menu rewrites.
constexpr int mainViewDigitAt = 6;      // last glyph of main line 1: digit viewMode + 1
constexpr int optionsCountDigitAt = 1;  // first glyph of options line 0: digit playerCount
constexpr int optionsControllerAt = 10; // last glyph of options lines 1-3: controller symbol

// Puts the menu lines back as they start (tests, and a fresh start of the
// program). Not while the menu may be drawn or a key may change the view mode.
void resetMenuCaptions();

// The caption under a player's score while the player's pad is unplugged
// (12 glyphs: the pad symbol, the pad's number at padCaptionDigitAt, which
// shows 1, then the words).
extern const uint8_t* const padUnpluggedCaption;
constexpr int padCaptionDigitAt = 1;

// One caption per power-up type: small paddles (8 glyphs), faster ball (6),
// large paddles (6), slower ball (6), ten points (4).
extern const uint8_t* const bonusCaptions[5];

// The closing text: 58 lines, some empty, then glyphBlockEnd.
extern const uint8_t* const goodbyeText;
