#include "game/camera.h"

#include "game/game.h"
#include "game/menu.h"

namespace {

constexpr float introDistance = 96.0f;
constexpr int32_t introLength = 8192; // ms

} // namespace

void followBall()
{
    GameState& g = gameState;
    if (g.viewMode == 2) {
        // A point 1.1 from the centre, on the side the ball comes from.
        Vector3 target = g.ballVelocity;
        vectorNormalize(target);
        vectorScale(target, -1.1f);
        g.cameraFocusTarget = target;
    }
    vectorSubtract(g.cameraOffset, g.ballPosition, g.cameraFocus);
    vectorNormalize(g.cameraOffset);
    vectorScale(g.cameraOffset, -g.cameraDistance);
    vectorAdd(g.cameraEye, g.cameraFocus, g.cameraOffset);
}

void easeCamera()
{
    GameState& g = gameState;
    const float frameMs = float(g.frameMs);

    // Time constant about a quarter of a second.
    Vector3 step;
    vectorSubtract(step, g.cameraFocusTarget, g.cameraFocus);
    vectorScale(step, frameMs / 256.0f);
    vectorAdd(g.cameraFocus, g.cameraFocus, step);
    if (g.cameraDistance > 8.0f)
        vectorScale(g.cameraFocus, 0.125f); // far away, look at the centre

    if (g.menuLevel == MenuIntro) {
        // The title is shown from far away; the intro ends on the first frame
        // whose running total passes 8192 ms, and the zoom starts on the next.
        g.cameraDistance = introDistance;
        g.introTime += g.frameMs;
        if (g.introTime > introLength) {
            g.introTime = 0;
            g.menuLevel = MenuPlay;
        }
    } else {
        // Time constant about one second: the zoom into the arena.
        g.cameraDistance += frameMs * (g.cameraDistanceTarget - g.cameraDistance) / 1024.0f;
    }
}

void setViewMode(int mode)
{
    GameState& g = gameState;
    mode &= 3;
    g.viewMode = mode;
    g.cameraFocusTarget = {0.0f, 0.0f, 0.0f};
    writeViewModeDigit(mode);
    switch (mode) {
    case 0:
    case 2: // focus renewed every frame by followBall
        g.cameraDistanceTarget = 0.125f;
        break;
    case 1:
        g.cameraDistanceTarget = 1.0f;
        break;
    case 3:
        g.cameraFocusTarget = {0.0f, 0.0f, -1.0f}; // the centre of the -z wall
        g.cameraDistanceTarget = 1.0f;
        break;
    }
}
