// The menu's rules without the drawing, on the global gameState: who owns and
// who steers each wall, where the options cursor may rest, how a score and a
// menu line are laid out. Game thread.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Walls w, w + playerCount, ... take the controllers of players 0, 1, ...; with
// three players each takes the two walls of one axis instead.
void handWallsToPlayers();
// The same split for the walls' owners (which player a hit scores for).
void assignWallOwners();

// The options cursor brought into the menu's 5 lines, skipping the lines of
// absent players (a cursor beyond playerCount rests on the back line, 4).
uint32_t optionsMenuCursor(uint32_t cursor, uint32_t playerCount);

// x of the first glyph of a menu line with leading byte lead at zoom.
float menuLineX(int8_t lead, float zoom);

// caption: controller symbol, the last four decimal digits of score (of its
// magnitude), glyphEnd.
void fillScoreCaption(uint8_t caption[6], uint8_t controller, int32_t score);
// Opaque red and green of a player's colour, blue 0.
uint32_t scoreColour(const PlayerColour& colour);
// The intro title's grey, fading as the camera comes in, opaque.
uint32_t titleColour(float cameraDistance);
