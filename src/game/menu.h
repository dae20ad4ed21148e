// The menu: the state machine that starts games, changes the options and ends
// the program, and the drawing of its lines. Outside the menus (goodbye,
// intro, play) it only moves the level on Enter and runs the goodbye
// zoom-out; in the main and options menus it hands every paddle to the
// computer, acts on Enter and draws the lines, which fly in from far to the
// left as menuZoom shrinks.
//
// Threads: game thread, once per frame after the text layer; except
// writeViewModeDigit, which setViewMode may call from the main thread.
#pragma once

#include <cstdint>

// Menu logic and drawing, once per frame: consumes menuSelect, asks for the
// music section, runs the main or options menu.
void runMenu();

// Asks for the music to play from module order `order`: restarts the song
// there when it differs from the last request, then remembers it.
void startMusicSection(int8_t order);

// Writes the digit of view mode (mode AND 3) + 1 into the main menu's view
// line; the byte is stored atomically, as the menu may be copying the line.
void writeViewModeDigit(int mode);
