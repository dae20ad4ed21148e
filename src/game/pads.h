// Pads in the rules: which slots hold a pad and in what order they came, the
// movement request of each pad, which pad a player choosing one gets, and
// the rumble a miss asks for.
//
// Threads: the thread that runs frames.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Notes which slots hold a pad this frame; a pad that has just come is the
// latest to arrive.
void notePads(const PadInput (&pads)[maxPads]);
// Each pad's movement request for this frame (frameMs already measured): the
// d-pad as a held key, else the stick beyond its dead zone, full deflection
// as fast as a held key. A slot without a pad requests nothing.
void readPadRequests(const PadInput (&pads)[maxPads]);
// The slot of a pad controller, or noPad for any other controller.
uint8_t padOfController(uint8_t controller);
// The pad a player who chooses one now gets: of the pads that are there and
// that no other player holds, the one that came first; noPad when none.
uint8_t nextFreePad(const GameState& state, int player);
// One stick axis (-32768..32767) as a deflection in -1..+1 past the dead zone.
float stickDeflection(int16_t value);
