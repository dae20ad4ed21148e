/*
 * Runs the power-up item's flight, catch and effect, the paddle sizes it changes, and two particle
 * systems thrown from the ball: two alternating groups of sparks and the explosion. All state
 * lives in gameState. The moving and ageing steps scale by gameState.frameMs, while shrinkSparks
 * works per frame. A catch runs applyBonus, cues the sound it returns, fills the caption fields
 * that ageBonusCaption then ages, and relaunches through launchBonus. stepBonus relaunches an item
 * that strays too far, and particles move in stepParticles by a straight step followed by gravity
 * along -y.
 */
#include "game/bonus.h"

#include <bit>
#include <cmath>

#include "audio/effects.h"
#include "game/frame_record.h"
#include "game/random.h"
#include "game/rules.h"

namespace {

constexpr float launchDistance = 6.0f;
constexpr float bonusSpeed = 1.0f / 4096.0f; // units per ms
// For a unit launch direction the item starts at squared distance 36 and is relaunched past sqrt
// 48, about 6.93 units. An uncaught item thus flies about 12.9 units, roughly 53 s at bonusSpeed.
constexpr double relaunchSquaredDistance = 48.0;
constexpr float restSize = 0.3f;
constexpr float relaxRate = 1.0f / 16384.0f;    // per ms
constexpr float captionAgeing = 1.0f / 2048.0f; // per ms
constexpr float catchKnock = -0.04f;
constexpr int sparkGroup = 128;
constexpr float sparkSpeedScale = 1.5e-9f;
constexpr float sparkStartSize = 1.0f / 64.0f;
// Per frame, not per ms: a point size halves after about 69 frames (0.99^69 ≈ 0.50).
constexpr float sparkShrink = 0.99f;
constexpr float explosionSpeedScale = 1.5e-12f;
constexpr float gravity = 1e-6f; // units per ms^2, along -y

enum BonusType {
    BonusSmallPaddles = 0,
    BonusFasterBall = 1,
    BonusLargePaddles = 2,
    BonusSlowerBall = 3,
    BonusTenPoints = 4,
};

// One frame of straight flight.
void advance(Vector3& position, const Vector3& velocity, float frameMs)
{
    position.x += frameMs * velocity.x;
    position.y += frameMs * velocity.y;
    position.z += frameMs * velocity.z;
}

// Position moves with the velocity from before this frame's gravity, and gravity is added after,
// so a particle's first frame is a straight step.
void stepParticles(Vector3* position, Vector3* velocity, int count)
{
    const float frameMs = float(gameState.frameMs);
    for (int i = 0; i < count; ++i) {
        advance(position[i], velocity[i], frameMs);
        velocity[i].y -= frameMs * gravity;
    }
}

// Applies a caught item's effect and returns the sound it makes.
int applyBonus(int type, int owner)
{
    GameState& g = gameState;
    switch (type) {
    case BonusSmallPaddles:
        g.playerSize[owner] = 0.15f;
        return EffectResize;
    case BonusFasterBall:
        if (ballBelowMaxSpeed())
            vectorScale(g.ballVelocity, 1.25f);
        return EffectBonus;
    case BonusLargePaddles:
        // One step above the float nearest 0.45, kept to the bit.
        g.playerSize[owner] = std::bit_cast<float>(0x3EE66667u);
        return EffectResize;
    case BonusSlowerBall:
        if (ballBelowMaxSpeed())
            vectorScale(g.ballVelocity, 0.75f);
        return EffectBonus;
    default:
        g.playerScore[owner] += 10;
        return EffectBonus;
    }
}

} // namespace

void launchBonus()
{
    GameState& g = gameState;
    for (;;) {
        // Position and velocity share the direction with opposite signs, so the item starts on one
        // side and flies through the centre.
        Vector3 direction = randomDirection();
        g.bonusPosition = direction;
        vectorScale(g.bonusPosition, -launchDistance);
        g.bonusVelocity = direction;
        vectorScale(g.bonusVelocity, bonusSpeed);
        // Types 0, 2 and 4 are accepted whatever the ball's speed; only the two speed types are
        // ever redrawn.
        g.bonusType = int8_t(gameState.randomState % 5);
        // A faster ball is only offered below the speed limit, a slower one only above the minimum.
        if (g.bonusType == BonusFasterBall && !ballBelowMaxSpeed())
            continue;
        if (g.bonusType == BonusSlowerBall && !ballAboveMinSpeed())
            continue;
        return;
    }
}

void catchBonus(int wall, const Vector3& paddleCentre, float size)
{
    GameState& g = gameState;
    Vector3 d;
    vectorSubtract(d, paddleCentre, g.bonusPosition);
    // The half-size is compared with the squared distance: a 0.3 paddle reaches about 0.55.
    if (!(float(vectorDot(d, d)) < size))
        return;
    const int owner = g.paddleAssign[wall].owner;
    const int type = g.bonusType;
    cueEffect(applyBonus(type, owner));
    g.bonusMessageTime = 0.0f;
    // Caption x by owner: 0 gives -1.6, 1 gives -0.4, 2 gives 0.8.
    g.bonusMessageX = 1.2f * float(owner) - 1.6f;
    g.bonusMessageType = int8_t(type);
    // Types 0-1 give 0x00C00000, types 2-3 give 0x0000C000 and type 4 gives 0x000000C0: the byte
    // moves down 8 bits for each pair of types.
    g.bonusMessageColour = 0x00C00000u >> (8 * (type / 2));
    g.paddleWall[wall].springVel = catchKnock;
    launchBonus();
}

void relaxPaddleSizes()
{
    GameState& g = gameState;
    const float keep = 1.0f - float(g.frameMs) * relaxRate;
    for (float& size : g.playerSize)
        size = restSize + (size - restSize) * keep;
}

void stepBonus()
{
    GameState& g = gameState;
    advance(g.bonusPosition, g.bonusVelocity, float(g.frameMs));
    const double d = vectorDot(g.bonusPosition, g.bonusPosition);
    // d == 0 catches an item exactly at the centre, and isnan catches a position gone NaN; both
    // relaunch like a stray item.
    if (d > relaunchSquaredDistance || d == 0.0 || std::isnan(d))
        launchBonus();
}

void sparkBurst()
{
    GameState& g = gameState;
    const int first = g.sparkNextGroup;
    const Vector3 v = g.ballVelocity;
    for (int i = first; i < first + sparkGroup; ++i) {
        // fabs makes each factor non-negative, so each spark's velocity component keeps the sign
        // of the ball's.
        const float rx = std::fabs(randomFloat());
        const float ry = std::fabs(randomFloat());
        const float rz = std::fabs(randomFloat());
        g.sparkVelocity[i] = {rx * v.x * sparkSpeedScale, ry * v.y * sparkSpeedScale, rz * v.z * sparkSpeedScale};
        g.sparkPosition[i] = g.ballPosition;
    }
    g.sparkPointSize[first / sparkGroup] = sparkStartSize;
    // XOR with 128 switches between 0 and 128, so each burst overwrites the older of the two
    // groups.
    g.sparkNextGroup = first ^ sparkGroup;
}

void explosionStart()
{
    GameState& g = gameState;
    for (int i = 0; i < explosionCount; ++i) {
        Vector3 d = randomDirection();
        // The speed draw may be negative and turn the direction round.
        vectorScale(d, randomFloat() * explosionSpeedScale);
        g.explosionVelocity[i] = d;
        g.explosionPosition[i] = g.ballPosition;
    }
}

void stepSparks()
{
    stepParticles(gameState.sparkPosition, gameState.sparkVelocity, sparkCount);
}

void shrinkSparks()
{
    for (float& size : gameState.sparkPointSize)
        size *= sparkShrink;
}

void stepExplosion()
{
    stepParticles(gameState.explosionPosition, gameState.explosionVelocity, explosionCount);
}

void ageBonusCaption()
{
    GameState& g = gameState;
    // Once past 2 the time is left alone, possibly slightly above 2, until a catch resets it to 0;
    // it takes about 4096 ms to get there.
    if (g.bonusMessageTime < 2.0f)
        g.bonusMessageTime += float(g.frameMs) * captionAgeing;
}
