// An hour of frames through every phase of the menus, with the computer on
// every wall behind the menus and an erratic mouse player in play, must leave
// the state sane.
#include <cmath>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/random.h"
#include "render/null_device.h"

namespace {

// True only when all three components are finite, so a NaN or an infinity on any one axis fails
// the check.
bool finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(LongPlay, AnHourOfComputerPlayStaysSane)
{
    GameState& g = gameState;
    resetGameState(g);
    resetRunControl();
    gameState.randomState = randomSeed;
    resetBallVelocity();
    NullDevice device;
    graphicsDevice = &device;
    uint32_t now = 0;
    const int8_t phases[] = {MenuIntro, MenuPlay, MenuMain, MenuOptions, MenuGoodbye};
    // 3600 * 1000 / 16 = 225000 steps of 16 ms, one simulated hour.
    const int frames = 3600 * 1000 / 16;
    int gameOvers = 0;
    uint32_t mouse = 1;
    for (int frame = 0; frame < frames; ++frame) {
        // A new phase every five minutes; a new game whenever play begins.
        if (frame % (5 * 60 * 1000 / 16) == 0) {
            // A phase lasts 5 * 60 * 1000 / 16 = 18750 frames, so the hour holds 12 phases and
            // passes the five-entry cycle twice, then two phases into a third.
            g.menuLevel = phases[(frame / (5 * 60 * 1000 / 16)) % 5];
            const bool play = g.menuLevel == MenuPlay;
            // In play every wall goes to the mouse, so the erratic cursor can miss and lose; in
            // every other phase the computer steers.
            for (PaddleAssignment& a : g.paddleAssign)
                a.controller = play ? ControllerMouse : ControllerComputer;
            if (play)
                for (int32_t& score : g.playerScore)
                    score = 3;
        }
        // A multiply-add modulo 2^32 makes the cursor jumpy but the same on every run.
        mouse = mouse * 1664525u + 1013904223u;
        // The top byte and bits 16 to 23, read as int8_t, give offsets of -128 to 127 around (320,
        // 240); a top byte of 0xF0 gives x = 304.
        const CursorPoint cursor{320 + int8_t(mouse >> 24), 240 + int8_t(mouse >> 16)};
        const bool wasOver = g.gameOverTimer > 0.0f;
        runFrame({now += 16, cursor});
        // Counts only the frame on which the timer first turns positive, so a game over that lasts
        // many frames counts once.
        gameOvers += (!wasOver && g.gameOverTimer > 0.0f);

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
    // The device lives on this function's stack, so the global pointer is cleared before it goes
    // out of scope, and the state is reset so later tests start fresh.
    graphicsDevice = nullptr;
    resetGameState(g);
    resetRunControl();
}

} // namespace
