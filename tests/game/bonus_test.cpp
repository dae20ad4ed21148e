/*
 * Checks the bonus item and its effects. This covers the item's launch and flight, catching it at
 * a paddle wall, and how each type changes paddle size, ball speed, score and caption. It also
 * covers the spark and explosion particles. Each test works on the shared state g and gameState
 * prepared by GameTest, and helpers such as stepBonus and relaxPaddleSizes advance that state by
 * g.frameMs. Table-driven tests call SetUp again for each case, so one case's changes do not leak
 * into the next.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/bonus.h"
#include "game/rules.h"
#include "game_fixture.h"

namespace {

struct BonusTest : GameTest {};

double length(const Vector3& v)
{
    return std::sqrt(vectorDot(v, v));
}

TEST_F(BonusTest, FirstFrameLaunchesTheItemFromTheCentre)
{
    g.frameMs = 64;
    ASSERT_EQ(g.bonusPosition.x, 0.0f);
    stepBonus(); // a position of exactly zero relaunches
    // Relaunching uses the whole frame: the item sits exactly 6 units out, not yet moved by its
    // velocity of 1/4096 per millisecond.
    EXPECT_NEAR(length(g.bonusPosition), 6.0, 1e-5);
    EXPECT_NEAR(length(g.bonusVelocity), 1.0 / 4096, 1e-9);
    // It flies in through the centre.
    EXPECT_LT(vectorDot(g.bonusPosition, g.bonusVelocity), 0.0);
    EXPECT_GE(g.bonusType, 0);
    EXPECT_LE(g.bonusType, 4);
    // Launching draws from the random generator, so its state moves away from the seed.
    EXPECT_NE(gameState.randomState, randomSeed);
}

TEST_F(BonusTest, LaunchTypeComesFromTheStateAfterThreeDraws)
{
    // At the start speed the ball is below the maximum and below the minimum, so type 3 is
    // always drawn again and type 1 never.
    for (int launch = 0; launch < 200; ++launch) {
        launchBonus();
        EXPECT_NE(g.bonusType, 3);
        // The type is the state left by the last draw, modulo 5.
        EXPECT_EQ(uint32_t(g.bonusType), gameState.randomState % 5);
    }
    g.ballVelocity = {0.002f, 0.0f, 0.0f}; // above the maximum: type 1 is never offered
    for (int launch = 0; launch < 200; ++launch) {
        launchBonus();
        EXPECT_NE(g.bonusType, 1);
    }
}

TEST_F(BonusTest, ItemRelaunchesBeyondSquaredDistance48)
{
    g.frameMs = 16;
    // The item relaunches once x squared passes 48, which is at about 6.928 units.
    g.bonusPosition = {6.9f, 0.0f, 0.0f};
    g.bonusVelocity = {0.0001f, 0.0f, 0.0f};
    stepBonus(); // 6.9016^2 = 47.63: still in flight
    EXPECT_NEAR(g.bonusPosition.x, 6.9016f, 1e-5);
    g.bonusVelocity = {0.002f, 0.0f, 0.0f};
    stepBonus(); // 6.9336^2 = 48.07: relaunched
    EXPECT_NEAR(length(g.bonusPosition), 6.0, 1e-5);
}

TEST_F(BonusTest, CatchDistanceOnWall0)
{
    struct Case {
        float itemX;
        bool caught;
    } cases[] = {{0.5f, true}, {0.4f, false}, {1.0f, true}};
    for (const Case& c : cases) {
        // SetUp resets g, so the score and spring from one case do not carry into the next.
        SetUp();
        g.bonusPosition = {c.itemX, 0.0f, 0.0f};
        g.bonusType = 4;
        g.playerScore[0] = 3;
        catchBonus(0, {1.0f, 0.0f, 0.0f}, 0.3f);
        // Type 4 adds 10 points and kicks the wall's spring velocity to -0.04; a miss leaves both
        // untouched.
        EXPECT_EQ(g.playerScore[0], c.caught ? 13 : 3) << c.itemX;
        EXPECT_EQ(g.paddleWall[0].springVel, c.caught ? -0.04f : 0.0f);
    }
}

// Type 0 shrinks the catcher's paddle to 0.15 and type 2 widens it to 0.45. Type 1 scales the ball
// velocity by 1.25 and type 3 by 0.75, and type 4 changes neither.
TEST_F(BonusTest, EachTypeHasItsEffectCaptionAndColour)
{
    struct Case {
        int type;
        float size;
        float velocityFactor;
        uint32_t colour;
    } cases[] = {
        {0, 0.15f, 1.0f, 0x00C00000u}, {1, 0.3f, 1.25f, 0x00C00000u}, {2, 0.45f, 1.0f, 0x0000C000u},
        {3, 0.3f, 0.75f, 0x0000C000u}, {4, 0.3f, 1.0f, 0x000000C0u},
    };
    for (const Case& c : cases) {
        SetUp();
        g.bonusType = int8_t(c.type);
        g.bonusPosition = {0.0f, 0.95f, 0.0f};
        const Vector3 before = g.ballVelocity;
        catchBonus(2, {0.0f, 1.0f, 0.0f}, 0.3f); // wall 2 belongs to player 1
        EXPECT_NEAR(g.playerSize[1], c.size, 1e-6) << "type " << c.type;
        EXPECT_FLOAT_EQ(g.ballVelocity.x, before.x * c.velocityFactor);
        EXPECT_EQ(g.bonusMessageColour, c.colour);
        EXPECT_EQ(g.bonusMessageTime, 0.0f);
        // The caption's x is 1.2 minus 1.6, that is -0.4, for every type.
        EXPECT_FLOAT_EQ(g.bonusMessageX, 1.2f - 1.6f);
        EXPECT_EQ(g.bonusMessageType, c.type);
        EXPECT_NEAR(length(g.bonusPosition), 6.0, 1e-5); // relaunched
    }
}

TEST_F(BonusTest, SpeedItemAtTheLimitLeavesTheBallButStillShowsItsCaption)
{
    g.ballVelocity = {0.0019f, 0.0f, 0.0f}; // squared speed 3.61e-6, at or above the limit
    g.bonusType = 1;
    g.bonusPosition = {0.9f, 0.0f, 0.0f};
    catchBonus(0, {1.0f, 0.0f, 0.0f}, 0.3f);
    // The speed type is refused at this speed, yet the caption time and colour are still set.
    EXPECT_EQ(g.ballVelocity.x, 0.0019f);
    EXPECT_EQ(g.bonusMessageTime, 0.0f);
    EXPECT_EQ(g.bonusMessageColour, 0x00C00000u);
}

TEST_F(BonusTest, LargePaddleSizeIsOneStepAboveTheNearestFloat)
{
    g.bonusType = 2;
    g.bonusPosition = {0.9f, 0.0f, 0.0f};
    catchBonus(0, {1.0f, 0.0f, 0.0f}, 0.3f);
    // The size is not the float nearest 0.45 but the next one above it, so an exact comparison
    // pins it down.
    EXPECT_EQ(g.playerSize[0], std::nextafter(0.45f, 1.0f));
}

TEST_F(BonusTest, PaddleSizeRelaxesSixtyThreePercentIn16384Ms)
{
    g.playerSize[0] = 0.15f;
    g.playerSize[2] = 0.45f;
    g.frameMs = 16;
    // 1024 frames of 16 ms make 16384 ms; closing 63.2% of the gap, which is 1 - 1/e, marks that
    // span as the time constant.
    for (int frame = 0; frame < 16384 / 16; ++frame)
        relaxPaddleSizes();
    // Both paddles start 0.15 from the rest size 0.3, one below and one above, while paddle 1,
    // already at rest, stays put.
    EXPECT_NEAR((g.playerSize[0] - 0.15f) / 0.15f, 0.632, 0.002);
    EXPECT_NEAR((0.45f - g.playerSize[2]) / 0.15f, 0.632, 0.002);
    EXPECT_FLOAT_EQ(g.playerSize[1], 0.3f);
}

// A relaxation that swung the size across its rest value every frame would
// agree with this one after any even number of frames; so every single frame,
// odd counts included, must bring the size closer from the side it started on.
TEST_F(BonusTest, PaddleSizeClosesOnItsRestSizeFromOneSideEveryFrame)
{
    struct Case {
        float size;
        int32_t frameMs;
        int frames;
    } cases[] = {
        {0.15f, 16, 1},   {0.15f, 16, 1023}, {std::nextafter(0.45f, 1.0f), 16, 1023},
        {0.15f, 64, 301}, {0.45f, 1, 77},    {0.29f, 33, 255},
    };
    for (const Case& c : cases) {
        SetUp();
        g.frameMs = c.frameMs;
        g.playerSize[0] = c.size;
        // 0.6 minus size mirrors paddle 0 about 0.3, so paddle 2 starts on the other side.
        g.playerSize[2] = 0.6f - c.size; // the same distance on the other side
        // side makes both distances positive: it is -1 when the size starts below 0.3.
        const float side = c.size < 0.3f ? -1.0f : 1.0f;
        for (int frame = 1; frame <= c.frames; ++frame) {
            const float before[] = {g.playerSize[0], g.playerSize[2]};
            relaxPaddleSizes();
            const float after[] = {g.playerSize[0], g.playerSize[2]};
            const float sides[] = {side, -side};
            for (int k = 0; k < 2; ++k) {
                const float distanceBefore = (before[k] - 0.3f) * sides[k];
                const float distanceAfter = (after[k] - 0.3f) * sides[k];
                // A positive distance after the step means the size neither reached nor crossed
                // 0.3; a smaller one than before means it moved closer.
                ASSERT_GT(distanceAfter, 0.0f) << "size " << c.size << " frame " << frame << " paddle " << 2 * k;
                ASSERT_LT(distanceAfter, distanceBefore)
                    << "size " << c.size << " frame " << frame << " paddle " << 2 * k;
            }
        }
        EXPECT_EQ(g.playerSize[1], 0.3f);
    }
}

TEST_F(BonusTest, SparkBurstsAlternateGroupsAndFlyWithTheBall)
{
    g.ballPosition = {0.9f, 0.1f, -0.2f};
    g.ballVelocity = {-0.001f, 0.0005f, -0.0002f};
    sparkBurst();
    // A burst fills one group of 128 sparks and points the next group at index 128; the second
    // burst fills 128..255 and wraps back to 0.
    EXPECT_EQ(g.sparkNextGroup, 128);
    EXPECT_EQ(g.sparkPointSize[0], 1.0f / 64);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(g.sparkPosition[i].x, 0.9f);
        EXPECT_LE(g.sparkVelocity[i].x, 0.0f);
        EXPECT_GE(g.sparkVelocity[i].y, 0.0f);
        // Sparks move with the ball's sign on x and y, at no more than 3.23 times its x speed.
        EXPECT_LE(std::fabs(g.sparkVelocity[i].x), 0.001f * 3.23f);
    }
    EXPECT_EQ(g.sparkPosition[128].x, 0.0f);
    sparkBurst();
    EXPECT_EQ(g.sparkNextGroup, 0);
    EXPECT_EQ(g.sparkPosition[255].x, 0.9f);
    // Each group keeps its own point size, reset to 1/64 by a burst and multiplied by 0.99 per
    // shrinkSparks call.
    EXPECT_EQ(g.sparkPointSize[1], 1.0f / 64);
    shrinkSparks();
    EXPECT_FLOAT_EQ(g.sparkPointSize[0], 0.99f / 64);
    EXPECT_FLOAT_EQ(g.sparkPointSize[1], 0.99f / 64);
}

TEST_F(BonusTest, ParticlesFallUnderGravity)
{
    g.frameMs = 10;
    g.sparkVelocity[7] = {0.001f, 0.0f, 0.0f};
    g.explosionVelocity[2047] = {0.0f, 0.002f, 0.0f};
    stepSparks();
    stepExplosion();
    // The position moves by the old velocity, 0.001 times 10 ms, and gravity then removes 1e-6 per
    // ms, or 1e-5 over the frame, from the y velocity.
    EXPECT_FLOAT_EQ(g.sparkPosition[7].x, 0.01f);
    EXPECT_FLOAT_EQ(g.sparkVelocity[7].y, -1e-5f);
    // The explosion particle likewise moves by 0.002 times 10 before losing 1e-5 of y velocity.
    EXPECT_FLOAT_EQ(g.explosionPosition[2047].y, 0.02f);
    EXPECT_FLOAT_EQ(g.explosionVelocity[2047].y, 0.002f - 1e-5f);
}

TEST_F(BonusTest, ExplosionSpeedsStayBelowTheLimit)
{
    g.ballPosition = {0.1f, 0.2f, 0.3f};
    explosionStart();
    for (int i = 0; i < explosionCount; ++i) {
        // Every explosion particle starts at the ball and never exceeds a speed of 0.00323.
        EXPECT_LE(length(g.explosionVelocity[i]), 0.00323);
        EXPECT_EQ(g.explosionPosition[i].z, 0.3f);
    }
}

TEST_F(BonusTest, CaptionAgesOnlyWhileShown)
{
    g.frameMs = 64;
    ageBonusCaption(); // starts at 4: not shown, not aged
    EXPECT_EQ(g.bonusMessageTime, 4.0f);
    g.bonusMessageTime = 0.0f;
    for (int frame = 0; frame < 64; ++frame)
        ageBonusCaption();
    // 64 frames of 64 ms, 4096 ms in all, raise the time from 0 to 2, so it ages by 1/2048 per ms.
    EXPECT_FLOAT_EQ(g.bonusMessageTime, 2.0f);
    // At 2 the caption is no longer aged, so another frame leaves the time unchanged.
    ageBonusCaption();
    EXPECT_FLOAT_EQ(g.bonusMessageTime, 2.0f);
}

} // namespace
