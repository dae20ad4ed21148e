// A fresh game: the state as it starts, the random sequence from its start
// value and the ball at its start velocity.
#pragma once

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/random.h"

struct GameTest : ::testing::Test {
    GameState& g = gameState;
    void SetUp() override
    {
        resetGameState(g);
        resetRunControl();
        gameState.randomState = randomSeed;
        resetBallVelocity();
        frameSounds.cueCount = 0; // what an earlier test cued and never played
        frameSounds.musicSection = -1;
    }
    void TearDown() override { resetGameState(g); }
};
