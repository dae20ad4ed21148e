/*
 * Checks the game rules by setting fields of the fixture's state g, calling one rules step
 * (stepBall, paddleEvent, stepPaddleSprings, updateControllers or stepGameOverTimer) and reading g
 * back. The steps cover the paddle hit test and rim steering on wall bounces, points per hit, the
 * game-over explosion and its timer, the ball speed-up, paddle springs, controller mapping and a
 * few numeric helpers. Tests that loop over cases call SetUp() again for each case, so every case
 * starts from a fresh fixture state rather than from the previous case's leftovers.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/bonus.h"
#include "game/rules.h"
#include "game_fixture.h"

namespace {

// Adds two setup helpers that tests combine before stepBall: one places the ball a step from wall
// 0, the other puts the arrow-key paddle on wall 0.
struct RulesTest : GameTest {
    // The ball stands just inside the +x bounce plane: the next 1 ms step bounces on wall 0,
    // tested against the ball's y and z as they are now.
    void ballReachesWall0(float y, float z, float vy, float vz)
    {
        // The y and z given here are the point that the hit test compares with the paddle's
        // coordinates for wall 0.
        g.ballPosition = {0.8999f, y, z};
        g.ballVelocity = {0.001f, vy, vz};
        g.frameMs = 1;
    }
    void wall0OnArrows(float paddleY, float paddleZ)
    {
        // Binds wall 0's paddle to the arrow-key controller, so the two coordinates set below are
        // the ones the hit test on wall 0 reads.
        g.paddleAssign[0].controller = ControllerArrows;
        g.paddleControl[ControllerArrows].yForXZWalls = paddleY;
        g.paddleControl[ControllerArrows].zForXWalls = paddleZ;
    }
};

TEST_F(RulesTest, StartVelocityIsKeptToTheBit)
{
    // The squared start speed is 0.000432² + 0.000344² + 0.000376² ≈ 4.46e-7.
    EXPECT_FLOAT_EQ(g.ballVelocity.x, 0.000432f);
    EXPECT_FLOAT_EQ(g.ballVelocity.y, 0.000344f);
    EXPECT_FLOAT_EQ(g.ballVelocity.z, 0.000376f);
    // The start speed is below the minimum: the slower-ball item is not offered yet.
    EXPECT_TRUE(ballBelowMaxSpeed());
    EXPECT_FALSE(ballAboveMinSpeed());
}

TEST_F(RulesTest, HitTestIsAStrictSquare)
{
    // The ball is always at y = z = 0, so the paddle coordinate is the offset itself: 0.29 on both
    // axes hits and 0.3 or 0.31 on one axis misses. The paddle therefore reaches just under 0.3
    // from its centre on each axis.
    struct Case {
        float paddleY, paddleZ;
        bool hit;
    } cases[] = {
        {0.0f, 0.0f, true},   {0.3f, 0.0f, false}, // exactly at the edge: a miss
        {0.0f, -0.3f, false}, {0.29f, -0.29f, true}, {0.31f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // TEST_F runs SetUp once before the body, so it is called here to reset g for every case.
        SetUp();
        g.playerScore[0] = 3;
        wall0OnArrows(c.paddleY, c.paddleZ);
        ballReachesWall0(0.0f, 0.0f, 0.0f, 0.0f);
        stepBall();
        // A hit adds one point (3 to 4) and a miss takes one (3 to 2).
        EXPECT_EQ(g.playerScore[0], c.hit ? 3 + 1 : 3 - 1) << c.paddleY << ", " << c.paddleZ;
        // The x velocity reverses on a miss as well as on a hit: the wall bounces the ball either
        // way.
        EXPECT_LT(g.ballVelocity.x, 0.0f);
    }
}

TEST_F(RulesTest, HitNearTheRimSteersAwayFromTheCentre)
{
    // du = 0.37 - 0.1 = 0.27 lies within 0.05 of the rim; dv = 0 - (-0.2) = 0.2 is in the inner part.
    wall0OnArrows(0.37f, 0.0f);
    g.playerScore[0] = 3;
    ballReachesWall0(0.1f, -0.2f, 0.0002f, -0.0003f);
    stepBall();
    EXPECT_EQ(g.playerScore[0], 4);
    // The x component is mirrored: 0.001 becomes -0.001.
    EXPECT_FLOAT_EQ(g.ballVelocity.x, -0.001f);
    // du = 0.27 is positive, so the new vy is -|0.0002|, matching signAway(0.27) = -1 in the Signs
    // test.
    EXPECT_FLOAT_EQ(g.ballVelocity.y, -0.0002f); // magnitude kept, sign away from the centre
    EXPECT_FLOAT_EQ(g.ballVelocity.z, -0.0003f); // unchanged
}

TEST_F(RulesTest, RimSteeringOnBothAxesKeepsTheSpeed)
{
    // Paddle minus ball gives du = -0.27 and dv = 0.27, so both offsets fall within 0.05 of the
    // rim.
    wall0OnArrows(-0.27f, 0.27f);
    g.playerScore[0] = 3;
    ballReachesWall0(0.0f, 0.0f, -0.0002f, 0.0003f);
    // Squared speed before the bounce is 1e-6 + 4e-8 + 9e-8 = 1.13e-6; only signs change, so the
    // double comparison can be exact.
    const double before = vectorDot(g.ballVelocity, g.ballVelocity);
    stepBall();
    EXPECT_FLOAT_EQ(g.ballVelocity.y, 0.0002f);  // du < 0: positive
    EXPECT_FLOAT_EQ(g.ballVelocity.z, -0.0003f); // dv > 0: negative
    EXPECT_DOUBLE_EQ(vectorDot(g.ballVelocity, g.ballVelocity), before);
}

TEST_F(RulesTest, PointsPerHitDependOnThePlayerCount)
{
    // Calls paddleEvent directly, which skips the hit test. One, two and three players earn 3, 2
    // and 1 points per hit.
    for (uint32_t players : {1u, 2u, 3u}) {
        SetUp();
        g.playerCount = players;
        g.playerScore[0] = 3;
        paddleEvent(true, 0);
        EXPECT_EQ(g.playerScore[0], 3 + int(4 - players)) << players << " players";
        // Each hit also knocks wall 0's paddle spring with a velocity of -0.03.
        EXPECT_FLOAT_EQ(g.paddleWall[0].springVel, -0.03f);
    }
}

TEST_F(RulesTest, ThreeMissesToZeroTheFourthEndsTheGame)
{
    g.playerScore[1] = 3;
    // Player 1 plays on wall 2, so misses on that wall take player 1's points.
    const int wallOfPlayer1 = 2;
    for (int miss = 1; miss <= 3; ++miss) {
        paddleEvent(false, wallOfPlayer1);
        EXPECT_EQ(g.playerScore[1], 3 - miss);
        EXPECT_EQ(g.gameOverTimer, 0.0f);
    }
    EXPECT_EQ(g.sparkNextGroup, 128); // three bursts: groups 0, 128, 0
    g.ballPosition = {0.25f, -0.5f, 0.125f};
    // A miss at zero points leaves the score at 0 and starts the timer at 0.0001 instead of going
    // negative.
    paddleEvent(false, wallOfPlayer1);
    EXPECT_EQ(g.playerScore[1], 0);
    EXPECT_FLOAT_EQ(g.gameOverTimer, 0.0001f);
    // Explosion particles start at the ball's position. The last slot, 2047, is checked for the
    // position and slot 0 for a nonzero velocity.
    EXPECT_EQ(g.explosionPosition[2047].y, -0.5f);
    EXPECT_NE(g.explosionVelocity[0].x, 0.0f);
    EXPECT_EQ(g.sparkPosition[128].x, 0.25f);
    // While the explosion runs bounces neither score nor burst.
    g.playerScore[0] = 5;
    paddleEvent(true, 0);
    paddleEvent(false, 0);
    EXPECT_EQ(g.playerScore[0], 5);
    // Still 0: the game-over burst moved it from 128 to 0, and the two silenced events below did
    // not move it again.
    EXPECT_EQ(g.sparkNextGroup, 0);
}

TEST_F(RulesTest, BallSpeedsUpOnlyInPlayAndBelowTheLimit)
{
    const Vector3 start = g.ballVelocity;
    g.menuLevel = MenuMain;
    paddleEvent(true, 0);
    // Outside MenuPlay a bounce leaves the speed alone.
    EXPECT_EQ(g.ballVelocity.x, start.x);

    g.menuLevel = MenuPlay;
    paddleEvent(true, 0);
    // Each bounce in play multiplies every velocity component by 1.005.
    EXPECT_FLOAT_EQ(g.ballVelocity.x, start.x * 1.005f);

    // The speed-up goes on while the explosion runs.
    g.gameOverTimer = 1.0f;
    paddleEvent(false, 0);
    EXPECT_FLOAT_EQ(g.ballVelocity.x, start.x * 1.005f * 1.005f);

    // 0.0019² = 3.61e-6, so this speed is already above the limit and the factor is not applied.
    g.ballVelocity = {0.0019f, 0.0f, 0.0f}; // squared speed 3.61e-6: over the limit
    paddleEvent(true, 0);
    EXPECT_EQ(g.ballVelocity.x, 0.0019f);
}

TEST_F(RulesTest, FortySixBouncesOfPlayPassTheMinimumSpeed)
{
    g.menuLevel = MenuPlay;
    // A running explosion stops scoring and sparks, but the speed-up still applies, as the
    // previous test shows.
    g.gameOverTimer = 1.0f; // keep the bounces silent
    int bounces = 0;
    // The 1000 cap ends the loop if the speed never passes the minimum. After 46 factors of 1.005
    // the speed is about 1.258 times the start speed.
    while (!ballAboveMinSpeed() && bounces < 1000) {
        paddleEvent(true, 0);
        ++bounces;
    }
    EXPECT_EQ(bounces, 46);
}

TEST_F(RulesTest, SpringValuesAfterAHit)
{
    struct Case {
        int wall;
        float pos1, vel1, pos2, vel2;
    } cases[] = {
        {0, 1.01485f, -0.022275f, 1.025727625f, -0.0091884375f},
        {1, -1.01485f, -0.022275f, -1.025727625f, -0.0091884375f}, // the knock is the same on every wall
    };
    for (const Case& c : cases) {
        SetUp();
        g.playerScore[0] = 3;
        paddleEvent(true, c.wall);
        stepPaddleSprings();
        // Each stepPaddleSprings call advances the spring once: velocity -0.03 becomes -0.022275
        // and then -0.0091884375.
        EXPECT_NEAR(g.paddleWall[c.wall].normalPos, c.pos1, 1e-6) << "wall " << c.wall;
        EXPECT_NEAR(g.paddleWall[c.wall].springVel, c.vel1, 1e-7);
        stepPaddleSprings();
        EXPECT_NEAR(g.paddleWall[c.wall].normalPos, c.pos2, 1e-6);
        EXPECT_NEAR(g.paddleWall[c.wall].springVel, c.vel2, 1e-7);
    }
}

TEST_F(RulesTest, ArrowKeysMoveRelativeToTheCamera)
{
    g.cameraOffset = {-0.125f, 0.0f, 0.0f};
    g.controlInput[ControllerArrows] = {0.0f, 0.125f}; // Left held through a 64 ms frame
    // The aggregate order is xForZWalls, zForXWalls, yForXZWalls, xForYWalls, zForYWalls, as the
    // expectations below show.
    g.paddleControl[ControllerArrows] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    updateControllers();
    const PaddleControl& p = g.paddleControl[ControllerArrows];
    // With the camera on -x, the arrow input moves both z coordinates by -0.125; the other three
    // keep their values.
    EXPECT_FLOAT_EQ(p.zForXWalls, 0.2f - 0.125f);
    EXPECT_FLOAT_EQ(p.zForYWalls, 0.5f - 0.125f);
    EXPECT_FLOAT_EQ(p.xForZWalls, 0.1f);
    EXPECT_FLOAT_EQ(p.yForXZWalls, 0.3f);
    EXPECT_FLOAT_EQ(p.xForYWalls, 0.4f);
}

TEST_F(RulesTest, HumanControllersStayInRangeComputerFollowsTheBall)
{
    g.cameraOffset = {0.0f, 0.0f, 0.125f};
    // Mouse input of ±5 is far outside the range, so every mouse coordinate ends up clamped to
    // ±0.8.
    g.controlInput[ControllerMouse] = {5.0f, -5.0f};
    g.ballPosition = {1.0f, -0.5f, 0.25f};
    updateControllers();
    const PaddleControl& m = g.paddleControl[ControllerMouse];
    for (float v : {m.xForZWalls, m.zForXWalls, m.yForXZWalls, m.xForYWalls, m.zForYWalls}) {
        EXPECT_LE(v, 0.8f);
        EXPECT_GE(v, -0.8f);
    }
    EXPECT_FLOAT_EQ(m.yForXZWalls, 0.8f);
    const PaddleControl& c = g.paddleControl[ControllerComputer];
    // The computer's coordinates are 0.85 times the ball's: x 1 gives 0.85, y -0.5 gives -0.425
    // and z 0.25 gives 0.2125, with no clamp.
    EXPECT_FLOAT_EQ(c.xForZWalls, 0.85f); // the computer is not limited
    EXPECT_FLOAT_EQ(c.xForYWalls, 0.85f);
    EXPECT_FLOAT_EQ(c.yForXZWalls, -0.425f);
    EXPECT_FLOAT_EQ(c.zForXWalls, 0.2125f);
    EXPECT_FLOAT_EQ(c.zForYWalls, 0.2125f);
}

TEST_F(RulesTest, GameOverTimerRunsEightSecondsThenReturnsToTheMenu)
{
    g.menuLevel = MenuPlay;
    g.gameOverTimer = 0.0001f;
    g.ballPosition = {0.5f, 0.5f, 0.5f};
    g.ballVelocity = {0.001f, 0.001f, 0.001f};
    g.frameMs = 16;
    int frames = 0;
    // The frame cap keeps the loop finite if the timer never reaches zero.
    while (g.gameOverTimer > 0.0f && frames < 10000) {
        stepGameOverTimer();
        ++frames;
    }
    // 500 frames of 16 ms make 8000 ms. The timer then resets the menu, the camera distance, the
    // ball position and the start velocity.
    EXPECT_EQ(frames, 500); // 8000 ms at 16 ms a frame
    EXPECT_EQ(g.menuLevel, MenuMain);
    EXPECT_EQ(g.cameraDistance, 96.0f);
    EXPECT_EQ(g.ballPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(g.ballVelocity.x, 0.000432f);
}

TEST_F(RulesTest, BouncePlanesNeedTheVelocityTowardTheWall)
{
    // A running explosion keeps these bounces away from scoring.
    g.gameOverTimer = 1.0f;
    // The ball sits on the +x and -y planes moving toward both, so both of those components flip.
    g.ballPosition = {0.9f, -0.9f, 0.9f};
    g.ballVelocity = {0.001f, -0.001f, 0.0f};
    g.frameMs = 1;
    stepBall();
    EXPECT_LT(g.ballVelocity.x, 0.0f);
    EXPECT_GT(g.ballVelocity.y, 0.0f);
    // z is at 0.9 with no velocity: above -0.9 and not positive, so no bounce on either z wall.
    EXPECT_EQ(g.ballVelocity.z, 0.0f);
    // Already moving away from a wall beyond the plane: no second bounce.
    g.ballPosition = {0.95f, 0.0f, 0.0f};
    g.ballVelocity = {-0.001f, 0.0f, 0.0f};
    stepBall();
    // x is beyond the plane but already moving inward, so no bounce flips it back.
    EXPECT_EQ(g.ballVelocity.x, -0.001f);
}

TEST(ClampPaddleCoordinate, Cases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case pairs an input with its expected output: values clamp to [-0.8, 0.8], the bounds
    // stay as they are, and NaN becomes 0.8.
    const float cases[][2] = {{0.9f, 0.8f}, {-1.5f, -0.8f}, {nan, 0.8f}, {0.8f, 0.8f}, {-0.8f, -0.8f}, {0.1f, 0.1f}};
    for (const auto& c : cases) {
        float p = c[0];
        clampPaddleCoordinate(p);
        EXPECT_EQ(p, c[1]) << "input " << c[0];
    }
}

TEST(Signs, SignOfAndSignAway)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // signOf gives 0 for zero and NaN. signAway gives -1 only for positive input, and 1 for zero,
    // negative and NaN.
    EXPECT_EQ(signOf(0.0f), 0.0f);
    EXPECT_EQ(signOf(-3.0f), -1.0f);
    EXPECT_EQ(signOf(0.25f), 1.0f);
    EXPECT_EQ(signOf(nan), 0.0f);
    EXPECT_EQ(signAway(0.0f), 1.0f);
    EXPECT_EQ(signAway(2.0f), -1.0f);
    EXPECT_EQ(signAway(-2.0f), 1.0f);
    EXPECT_EQ(signAway(nan), 1.0f);
}

} // namespace
