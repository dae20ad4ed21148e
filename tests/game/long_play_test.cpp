// An hour of play through every phase of the menus, with the computer on every
// wall behind the menus and an erratic mouse player in play, must leave the
// state sane.
#include <cmath>

#include <gtest/gtest.h>

#include "game/bonus.h"
#include "game/random.h"
#include "game/rules.h"

namespace {

bool finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The game steps of one frame, in the order the frame runs them between its draws.
void playOneFrame()
{
    GameState& g = gameState;
    updateControllers();
    stepBall();
    for (int wall = 0; wall < wallCount; ++wall)
        catchBonus(wall, paddleCentre(wall), g.playerSize[g.paddleAssign[wall].owner]);
    if (g.gameOverTimer.load() > 0.0f) {
        stepExplosion();
        stepGameOverTimer();
    }
    stepSparks();
    shrinkSparks();
    relaxPaddleSizes();
    stepBonus();
    ageBonusCaption();
}

TEST(LongPlay, AnHourOfComputerPlayStaysSane)
{
    GameState& g = gameState;
    resetGameState(g);
    randomState = randomSeed;
    resetBallVelocity();
    g.frameMs = 16;
    const int8_t phases[] = {MenuIntro, MenuPlay, MenuMain, MenuOptions, MenuGoodbye};
    const int frames = 3600 * 1000 / 16;
    int gameOvers = 0;
    uint32_t mouse = 1;
    for (int frame = 0; frame < frames; ++frame) {
        // A new phase every five minutes; a new game whenever play begins.
        if (frame % (5 * 60 * 1000 / 16) == 0) {
            g.menuLevel = phases[(frame / (5 * 60 * 1000 / 16)) % 5];
            const bool play = g.menuLevel.load() == MenuPlay;
            for (PaddleAssignment& a : g.paddleAssign)
                a.controller = play ? ControllerMouse : ControllerComputer;
            if (play)
                for (int32_t& score : g.playerScore)
                    score = 3;
        }
        mouse = mouse * 1664525u + 1013904223u;
        g.controlInput[ControllerMouse] = {float(int8_t(mouse >> 24)) / 400.0f, float(int8_t(mouse >> 16)) / 400.0f};
        const bool wasOver = g.gameOverTimer.load() > 0.0f;
        playOneFrame();
        gameOvers += (!wasOver && g.gameOverTimer.load() > 0.0f);

        ASSERT_TRUE(finite(g.ballPosition) && finite(g.ballVelocity)) << "frame " << frame;
        for (float c : {g.ballPosition.x, g.ballPosition.y, g.ballPosition.z})
            ASSERT_LE(std::fabs(c), 1.2f) << "frame " << frame;
        ASSERT_TRUE(finite(g.bonusPosition) && finite(g.bonusVelocity));
        ASSERT_GT(vectorDot(g.bonusVelocity, g.bonusVelocity), 0.0) << "the item is always in flight";
        ASSERT_LE(vectorDot(g.bonusPosition, g.bonusPosition), 48.0 + 1e-3);
        for (int p = 0; p < maxPlayers; ++p) {
            ASSERT_GE(g.playerScore[p], 0);
            ASSERT_TRUE(g.playerSize[p] >= 0.15f && g.playerSize[p] <= 0.451f);
        }
        for (int w = 0; w < wallCount; ++w)
            ASSERT_TRUE(std::isfinite(g.paddleWall[w].normalPos) && std::fabs(g.paddleWall[w].normalPos) < 1.2f);
    }
    for (int i = 0; i < sparkCount; ++i)
        EXPECT_TRUE(finite(g.sparkPosition[i]) && finite(g.sparkVelocity[i]));
    for (int i = 0; i < explosionCount; ++i)
        EXPECT_TRUE(finite(g.explosionPosition[i]) && finite(g.explosionVelocity[i]));
    EXPECT_GT(gameOvers, 0) << "the mouse player should lose now and then";
}

} // namespace
