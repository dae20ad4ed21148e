/*
 * A linear congruential generator kept in gameState.randomState feeds randomFloat; randomDirection
 * normalises three successive draws, and buildStarField turns one such direction per star into a
 * point at radius 4.
 */
#include "game/random.h"

#include "game/game.h"

Vector3 starField[starCount];

float randomFloat()
{
    uint32_t& state = gameState.randomState;
    state = state * 1103515245u + 12345u;
    return float(int32_t(state));
}

Vector3 randomDirection()
{
    Vector3 d;
    d.x = randomFloat();
    d.y = randomFloat();
    d.z = randomFloat();
    vectorNormalize(d);
    return d;
}

void buildStarField()
{
    for (Vector3& star : starField) {
        star = randomDirection();
        vectorScale(star, 4.0f);
    }
}
