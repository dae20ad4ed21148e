/*
 * Pins the random sequence to exact values from its fixed start, and checks the users built on it.
 * randomFloat's first four values and states are compared exactly. randomDirection must take three
 * draws in x, y, z order and normalise them. buildStarField must draw three numbers per star,
 * scale each star to length 4, and give the same sky on every rebuild from the start value.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/random.h"

namespace {

TEST(RandomFloat, FirstFourValuesFromTheFixedStart)
{
    gameState.randomState = randomSeed;
    const uint32_t states[] = {0xC00061B0u, 0x1C0D6829u, 0x002807AEu, 0x61F6794Fu};
    const float values[] = {-1073716800.0f, 470640672.0f, 2623406.0f, 1643542912.0f};
    for (int i = 0; i < 4; ++i) {
        // Exact comparisons, so any change to the generator fails here.
        EXPECT_EQ(randomFloat(), values[i]) << "call " << i;
        EXPECT_EQ(gameState.randomState, states[i]) << "call " << i;
    }
}

TEST(RandomDirection, ThreeDrawsInOrderNormalised)
{
    gameState.randomState = randomSeed;
    const Vector3 d = randomDirection();
    const double length = std::sqrt(-1073716800.0 * -1073716800.0 + 470640672.0 * 470640672.0 + 2623406.0 * 2623406.0);
    EXPECT_NEAR(d.x, -1073716800.0 / length, 1e-6);
    EXPECT_NEAR(d.y, 470640672.0 / length, 1e-6);
    EXPECT_NEAR(d.z, 2623406.0 / length, 1e-6);
    // Three draws consumed: the state is the one after the third call.
    EXPECT_EQ(gameState.randomState, 0x002807AEu);
}

TEST(BuildStarField, EveryStarHasLengthFourAndTheSkyRepeats)
{
    gameState.randomState = randomSeed;
    buildStarField();
    for (const Vector3& star : starField)
        ASSERT_NEAR(std::sqrt(vectorDot(star, star)), 4.0, 1e-5);
    const uint32_t after = gameState.randomState;

    // The first star is the first three draws of the sequence, normalised.
    gameState.randomState = randomSeed;
    Vector3 first = randomDirection();
    // The star is the first direction scaled by 4.
    EXPECT_FLOAT_EQ(starField[0].x, 4 * first.x);
    EXPECT_FLOAT_EQ(starField[0].y, 4 * first.y);
    EXPECT_FLOAT_EQ(starField[0].z, 4 * first.z);
    EXPECT_NE(starField[0].x, starField[1].x);

    // 3072 numbers, the same sky every time.
    gameState.randomState = randomSeed;
    for (int i = 0; i < 3 * starCount; ++i)
        randomFloat();
    // The field used exactly three draws per star, no more.
    EXPECT_EQ(gameState.randomState, after);
    const Vector3 last = starField[starCount - 1];
    gameState.randomState = randomSeed;
    buildStarField();
    // Rebuilding from the start value gives the same last star.
    EXPECT_EQ(starField[starCount - 1].x, last.x);
}

} // namespace
