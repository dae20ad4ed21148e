// The menu: the state machine that starts games, changes the options and ends
// the program, and the drawing of its lines. Outside the menus (goodbye,
// intro, play) it only moves the level on Enter and runs the goodbye
// zoom-out; in the main and options menus it hands every paddle to the
// computer, acts on Enter and draws the lines, which fly in from far to the
// left as menuZoom shrinks.
//
// Threads: the thread that runs frames, once per frame after the text layer
// (runMenu, game/frame_record.h).
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Asks for the music to play from module order `order`: a section cue of the
// frame when it differs from the last request, then remembers it.
void startMusicSection(int8_t order);

// From now on the options name the mouse's controller by the touch symbol: on
// a touch screen a finger's drag is the mouse. Only the label changes; the
// controller and its steering stay the mouse's.
void showMouseAsTouch(bool touch);

// Writes the digit of view mode (mode AND 3) + 1 into the main menu's view
// line.
void writeViewModeDigit(int mode);

// The menu lines' digits as a state has them (view mode, player count), for a
// state put back by restoreState; the controller symbols are written anew
// every frame the options show.
void writeMenuDigits(const GameState& state);
