/*
 * Runs each frame's play on gameState. updateControllers first sets every controller's in-wall
 * coordinates; then stepBall moves the ball one axis at a time and, when it passes a bounce plane
 * heading outward, calls bounce for wall 2a on the positive side or 2a+1 on the negative. bounce
 * always reflects the ball, then tests the paddle of the controller that paddleAssign gives that
 * wall against the owner's size and passes hit or miss to paddleEvent, which scores, cues effects
 * and may start the game-over timer. The springs hold even walls' paddles near +1 and odd walls'
 * near -1, and paddleCentre joins that with the controller's coordinates.
 */
#include "game/rules.h"

#include <bit>
#include <cmath>

#include "audio/effects.h"
#include "game/bonus.h"
#include "game/camera.h"
#include "game/frame_record.h"
#include "game/game.h"
#include "game/pads.h"

namespace {

constexpr float bouncePlane = 0.9f;
// A hit within 0.05 of a paddle's edge steers: with size 0.2, a difference of 0.17 gives 0.17 -
// 0.2 = -0.03 > -0.05 and steers, while one of 0.1 gives -0.1 and does not.
constexpr float rimWidth = 0.05f;
// The computer's paddles sit at 0.85 of the ball's coordinates, so near the bounce plane they
// trail it by about 0.135 (0.15 × 0.9); an owner size below that lets the computer miss there.
constexpr float computerLag = 0.85f;
constexpr float speedUp = 1.005f;
// Compared with the squared speed, so the limits are about 0.00187 and 0.00084 units per ms.
constexpr double maxSquaredSpeed = 3.5e-6;
constexpr double minSquaredSpeed = 7e-7;
constexpr float springDamping = 0.99f;
constexpr float hitKnock = -0.03f;
// Any nonzero timer means the explosion is running, so it starts just above zero and paddleEvent
// scores nothing from then on.
constexpr float gameOverStart = 0.0001f;
constexpr float gameOverRate = 0.0005f; // per ms: the explosion lasts 8 s
constexpr float gameOverEnd = 4.0f;

// Axis 0, 1, 2 is x, y, z; any other index falls to z.
float& axis(Vector3& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// The in-wall differences (paddle minus ball) and the axes they lie on.
struct InWall {
    float du;
    float dv;
    int uAxis;
    int vAxis;
};

// wall >> 1 is the axis the wall faces: walls 0 and 1 use y and z, 2 and 3 use x and z, 4 and 5
// use x and y; the x and z walls share yForXZWalls.
InWall inWallDifferences(int wall, const PaddleControl& c, const Vector3& ball)
{
    switch (wall >> 1) {
    case 0:
        return {c.yForXZWalls - ball.y, c.zForXWalls - ball.z, 1, 2};
    case 1:
        return {c.xForYWalls - ball.x, c.zForYWalls - ball.z, 0, 2};
    default:
        return {c.xForZWalls - ball.x, c.yForXZWalls - ball.y, 0, 1};
    }
}

// Near the rim the ball leaves with its tangential component pointing away
// from the paddle's centre; its magnitude, and so the speed, is kept.
void steerAtRim(float difference, float size, float& component)
{
    // The difference is paddle minus ball, so a positive one means the ball lies on the negative
    // side of the centre, and signAway makes the component negative, further away.
    if (std::fabs(difference) - size > -rimWidth)
        component = std::fabs(component) * signAway(difference);
}

void bounce(int wall)
{
    GameState& g = gameState;
    const int a = wall >> 1;
    float& component = axis(g.ballVelocity, a);
    // The ball reflects whatever the test finds; a miss costs a point in paddleEvent rather than
    // letting the ball leave.
    component = -component;

    const PaddleAssignment assign = g.paddleAssign[wall];
    const PaddleControl& control = g.paddleControl[assign.controller];
    const float size = g.playerSize[assign.owner];
    const InWall d = inWallDifferences(wall, control, g.ballPosition);
    // Both in-wall distances must be strictly under the owner's size, so size acts as a half-width
    // and the catching area is a square.
    const bool hit = std::fabs(d.du) < size && std::fabs(d.dv) < size;
    paddleEvent(hit, wall);
    if (hit) {
        steerAtRim(d.du, size, axis(g.ballVelocity, d.uAxis));
        steerAtRim(d.dv, size, axis(g.ballVelocity, d.vAxis));
    }
}

// The pad that steers a missed paddle shakes, where it can.
void rumbleAtMiss(int wall)
{
    // Each pad slot is one bit of frameRumble, so misses on several pads in one frame add up;
    // beginStep clears it.
    const uint8_t pad = padOfController(gameState.paddleAssign[wall].controller);
    if (pad != noPad)
        frameRumble = uint8_t(frameRumble | (1u << pad));
}

} // namespace

void updateControllers()
{
    GameState& g = gameState;
    // Steering follows the camera as the previous frame left it.
    for (int k = ControllerArrows; k < controllerCount; ++k)
        if (k != ControllerComputer)
            steerPaddle(g.paddleControl[k], g.controlInput[k], g.cameraOffset);

    // All five coordinates follow the ball, so every wall that paddleAssign gives the computer
    // shadows it at once.
    PaddleControl& computer = g.paddleControl[ControllerComputer];
    computer.xForZWalls = computerLag * g.ballPosition.x;
    computer.xForYWalls = computerLag * g.ballPosition.x;
    computer.zForXWalls = computerLag * g.ballPosition.z;
    computer.zForYWalls = computerLag * g.ballPosition.z;
    computer.yForXZWalls = computerLag * g.ballPosition.y;
}

void stepBall()
{
    GameState& g = gameState;
    const float frameMs = float(g.frameMs);
    // Axis by axis: the x walls see the ball's old y and z, the z walls its new x and y.
    for (int a = 0; a < 3; ++a) {
        float& position = axis(g.ballPosition, a);
        position += frameMs * axis(g.ballVelocity, a);
        // The outward-velocity tests keep a ball still past the plane after reflecting, now
        // heading inward, from bouncing again; a zero component counts for the negative side.
        if (position > bouncePlane && axis(g.ballVelocity, a) > 0.0f)
            bounce(2 * a);
        if (position < -bouncePlane && !(axis(g.ballVelocity, a) > 0.0f))
            bounce(2 * a + 1);
    }
    followBall();
    // The springs step after the ball, so a hit's knock already moves the paddle that
    // catchAtPaddles draws this frame.
    stepPaddleSprings();
}

void paddleEvent(bool hit, int wall)
{
    GameState& g = gameState;
    const int owner = g.paddleAssign[wall].owner;
    if (g.gameOverTimer == 0.0f) {
        if (hit) {
            g.paddleWall[wall].springVel = hitKnock;
            // A hit scores 4 - playerCount: 3 points alone, 2 with two players, 1 with three.
            g.playerScore[owner] += 4 - int32_t(g.playerCount);
            cueHit(wall);
        } else if (g.playerScore[owner] > 0) {
            g.playerScore[owner] -= 1;
            sparkBurst();
            cueEffect(EffectMiss);
            rumbleAtMiss(wall);
        } else {
            g.gameOverTimer = gameOverStart;
            cueEffect(EffectGameOver);
            rumbleAtMiss(wall);
            explosionStart();
            sparkBurst();
        }
    }
    // Outside the timer test: every bounce in play, hit or miss, speeds the ball up by 0.5% until
    // it reaches the maximum.
    if (g.menuLevel == MenuPlay && ballBelowMaxSpeed())
        vectorScale(g.ballVelocity, speedUp);
}

void stepPaddleSprings()
{
    for (int j = 0; j < wallCount; ++j) {
        PaddleWall& w = gameState.paddleWall[j];
        // A hit on an even wall (rest +1, springVel -0.03) gives d2 = 0.015, normalPos = 1.01485
        // and springVel = -0.022275; on an odd wall the signs flip, so both knock the paddle
        // outward before it swings back.
        const float rest = (j & 1) ? -1.0f : 1.0f;
        const float d = w.normalPos - rest;
        const float d2 = d - 0.5f * rest * w.springVel;
        w.springVel = springDamping * (w.springVel + 0.5f * rest * d2);
        w.normalPos = rest + springDamping * d2;
    }
}

// Runs only while the explosion is shown; it leaves the scores as they are, and starting a game
// from the main menu sets them to 3.
void stepGameOverTimer()
{
    GameState& g = gameState;
    const float timer = g.gameOverTimer + float(g.frameMs) * gameOverRate;
    g.gameOverTimer = timer;
    if (timer > gameOverEnd) {
        g.menuLevel = MenuMain;
        g.gameOverTimer = 0.0f;
        g.cameraDistance = 96.0f;
        g.ballPosition = {0.0f, 0.0f, 0.0f};
        resetBallVelocity();
    }
}

// Uses the same axis split as inWallDifferences, so the drawn paddle and the bounce test agree.
Vector3 paddleCentre(int wall)
{
    const GameState& g = gameState;
    const PaddleControl& c = g.paddleControl[g.paddleAssign[wall].controller];
    const float n = g.paddleWall[wall].normalPos;
    switch (wall >> 1) {
    case 0:
        return {n, c.yForXZWalls, c.zForXWalls};
    case 1:
        return {c.xForYWalls, n, c.zForYWalls};
    default:
        return {c.xForZWalls, c.yForXZWalls, n};
    }
}

void resetBallVelocity()
{
    // About (0.000432, 0.000344, 0.000376) units per ms, kept to the bit.
    gameState.ballVelocity = {std::bit_cast<float>(0x39E27E0Eu), std::bit_cast<float>(0x39B45AE6u),
                              std::bit_cast<float>(0x39C521DEu)};
}

bool ballBelowMaxSpeed()
{
    return vectorDot(gameState.ballVelocity, gameState.ballVelocity) < maxSquaredSpeed;
}

bool ballAboveMinSpeed()
{
    return vectorDot(gameState.ballVelocity, gameState.ballVelocity) > minSquaredSpeed;
}

void clampPaddleCoordinate(float& p)
{
    if (!(p <= 0.8f))
        p = 0.8f;
    if (p < -0.8f)
        p = -0.8f;
}

float signOf(float x)
{
    if (x == 0.0f || std::isnan(x))
        return 0.0f;
    // For a nonzero finite x, x / |x| is exactly +1 or -1.
    return x / std::fabs(x);
}

float signAway(float x)
{
    return x > 0.0f ? -1.0f : 1.0f;
}
