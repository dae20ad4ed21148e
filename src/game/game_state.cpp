#include "game/game_state.h"

#include <new>

GameState gameState;

void resetGameState(GameState& state)
{
    // Every member has its start value as its default initialiser, and atomics
    // cannot be assigned as a whole: rebuild the record in place.
    state.~GameState();
    new (&state) GameState();
}
