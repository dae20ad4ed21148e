// Turning what a player does into where their paddles go: the movement
// requests of the keys and the mouse, and a human controller moved by one,
// relative to the camera. Local play runs them inside the step; a site
// sharing a game across machines runs them on its own input and camera and
// sends the paddle positions that come out.
#include "game/game.h"
#include "game/rules.h"

namespace {

// Movement-request scales: one key held moves 1/512 unit per ms; half a
// screen of mouse travel moves one unit.
constexpr float keyStepPerMs = 0.001953125f;
constexpr float mouseStepX = -0.003125f;
constexpr float mouseStepY = -0.004166667f;

} // namespace

void movementRequests(const KeyLevels& keys, CursorPoint cursor, int32_t ms, ControlInput requests[3])
{
    ControlInput& mouse = requests[ControllerMouse];
    mouse.horizontal = static_cast<float>(cursor.x - 320) * mouseStepX;
    mouse.vertical = static_cast<float>(cursor.y - 240) * mouseStepY;

    ControlInput& arrows = requests[ControllerArrows];
    arrows.horizontal = static_cast<float>(ms * keys.arrowHorizontal) * keyStepPerMs;
    arrows.vertical = static_cast<float>(ms * keys.arrowVertical) * keyStepPerMs;

    ControlInput& wasd = requests[ControllerWasd];
    wasd.horizontal = static_cast<float>(ms * keys.wasdHorizontal) * keyStepPerMs;
    wasd.vertical = static_cast<float>(ms * keys.wasdVertical) * keyStepPerMs;
}

void steerPaddle(PaddleControl& p, const ControlInput& input, const Vector3& cameraOffset)
{
    // Steering follows the camera's horizontal direction.
    Vector3 c{cameraOffset.x, 0.0f, cameraOffset.z};
    vectorNormalize(c);
    const float sx = signOf(cameraOffset.x);
    const float sz = signOf(cameraOffset.z);
    const float h = input.horizontal;
    const float v = input.vertical;
    p.zForXWalls += sx * h;
    clampPaddleCoordinate(p.zForXWalls);
    p.xForYWalls -= c.z * h + c.x * v;
    clampPaddleCoordinate(p.xForYWalls);
    p.xForZWalls -= sz * h;
    clampPaddleCoordinate(p.xForZWalls);
    p.yForXZWalls += v;
    clampPaddleCoordinate(p.yForXZWalls);
    p.zForYWalls -= c.z * v - c.x * h;
    clampPaddleCoordinate(p.zForYWalls);
}

void trackKeyLevel(KeyLevels& levels, const KeyEvent& event)
{
    const int32_t held = event.down != 0;
    switch (event.key) {
    case KeyLeft:
        levels.arrowHorizontal = held ? +1 : 0;
        break;
    case KeyRight:
        levels.arrowHorizontal = held ? -1 : 0;
        break;
    case KeyUp:
        levels.arrowVertical = held ? +1 : 0;
        break;
    case KeyDown:
        levels.arrowVertical = held ? -1 : 0;
        break;
    case KeyA:
        levels.wasdHorizontal = held ? +1 : 0;
        break;
    case KeyD:
        levels.wasdHorizontal = held ? -1 : 0;
        break;
    case KeyS:
        levels.wasdVertical = held ? -1 : 0;
        break;
    case KeyW:
        levels.wasdVertical = held ? +1 : 0;
        break;
    default:
        break;
    }
}
