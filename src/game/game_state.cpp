/*
 * Defines the one play record and run control, and resets each to its start values.
 */
#include "game/game_state.h"

GameState gameState;
RunControl runControl;

void resetGameState(GameState& state)
{
    state = GameState{};
}

void resetRunControl()
{
    runControl.quitFlags = 0;
    runControl.windowActive = 1;
}
