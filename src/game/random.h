// The program's one pseudo-random generator, and the star field, the first
// thing made from it.
//
// The generator starts at a fixed value and is never reseeded, so every run
// sees the same sequence: first the 3072 numbers of the star field at
// start-up, then the power-up launches and particle bursts in the order play
// asks for them.
//
// Threads: start-up, then the game thread only.
#pragma once

#include <cstdint>

#include "render/render.h"

// The generator's state is gameState.randomState (game/game_state.h), so a
// saved state carries it; launchBonus reads it directly as well.
// Advances gameState.randomState and returns it read as a signed 32-bit integer,
// converted to the nearest float: a value in -2^31 .. +2^31, never a fraction.
float randomFloat();
// Three draws (x, then y, then z), normalised. Favours the cube's diagonals.
Vector3 randomDirection();

constexpr int starCount = 1024;
// Points on a sphere of radius 4 around the arena; filled by buildStarField
// (game/game.h) before any other number is drawn.
extern Vector3 starField[starCount];
