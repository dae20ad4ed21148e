// The text layer of each frame and the menu, which is also the state machine
// that starts games, changes the options and ends the program.
//
// Text coordinates: a glyph drawn at (x, y) with scale 1 is a 0.18 x 0.25 cell
// centred there; x runs from -2 (left edge) to +2 (right edge), y from -4/3
// (bottom) to +4/3 (top). Strings are glyph strings (data/captions.h).
//
// Threads: everything here runs on the game thread, except
// writeViewModeDigit, which setViewMode may call from the main thread.
#pragma once

#include <cstdint>

#include "render/graphics_device.h"

// The view transform while a string is drawn: _11 = _22 = scale, _41 = x,
// _42 = y; the identity between uses.
extern Matrix textMatrix;
// Height of the first goodbye line; -2 whenever the menu level is not MenuGoodbye.
extern float goodbyeScroll;
// One player's score entry: controller symbol, four digits, glyphEnd.
extern uint8_t scoreCaption[6];

// Draws string one glyph quad after the other: the first centred on (x, y),
// each next one advance further right, every one scale times the cell.
// colour (ARGB) goes to the texture factor. Expects the projection transform
// and the text pass's stage states to be set; leaves textMatrix the identity.
void drawText(float x, float y, float advance, float scale, const uint8_t* string, uint32_t colour);

// The frame's text: title or power-up caption, menu backdrop, status and
// scores, goodbye scroller; ends with runMenu. Called after drawBonus.
void drawTextPass();

// Menu logic and drawing, once per frame: consumes menuSelect, asks for the
// music section, runs the main or options menu.
void runMenu();

// Writes the digit of view mode (mode AND 3) + 1 into the main menu's view
// line. Called by setViewMode, on either thread; the byte is stored atomically.
void writeViewModeDigit(int mode);
