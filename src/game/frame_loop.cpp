// The frame loop. There is no fixed step: everything is scaled by frameMs,
// limited to 64 ms so a stall slows the game rather than making it jump.
#include "game/frame_loop.h"

#include <chrono>
#include <thread>

#include "music/music.h"
#include "game/game_state.h"
#include "game/rules.h"
#include "render/camera.h"
#include "render/graphics_device.h"
#include "render/passes.h"
#include "render/text.h"
#include "shell/shell.h"

FrameEvents frameEvents{{}, 0, -1};

void clearFrameEvents()
{
    frameEvents.effectCount = 0;
    frameEvents.musicStarted = -1;
}

void noteEffect(int effect)
{
    if (frameEvents.effectCount < FrameEvents::maxEffects)
        frameEvents.effects[frameEvents.effectCount] = static_cast<int8_t>(effect);
    ++frameEvents.effectCount;
}

namespace {

void measureTime()
{
    const uint32_t now = platformServices->milliseconds();
    // Unsigned difference: right across the timer's wrap-around.
    const uint32_t elapsed = now - gameState.lastFrameTime;
    gameState.frameMs = static_cast<int32_t>(elapsed > longestFrameMs ? longestFrameMs : elapsed);
    gameState.lastFrameTime = now;
}

void readInput()
{
    gameState.cursorPos = platformServices->readAndRecentreMouse();

    ControlInput& mouse = gameState.controlInput[ControllerMouse];
    mouse.horizontal = static_cast<float>(gameState.cursorPos.x - 320) * mouseStepX;
    mouse.vertical = static_cast<float>(gameState.cursorPos.y - 240) * mouseStepY;

    const int32_t ms = gameState.frameMs;
    ControlInput& arrows = gameState.controlInput[ControllerArrows];
    arrows.horizontal = static_cast<float>(ms * gameState.arrowHorizontal.load()) * keyStepPerMs;
    arrows.vertical = static_cast<float>(ms * gameState.arrowVertical.load()) * keyStepPerMs;

    ControlInput& wasd = gameState.controlInput[ControllerWasd];
    wasd.horizontal = static_cast<float>(ms * gameState.wasdHorizontal.load()) * keyStepPerMs;
    wasd.vertical = static_cast<float>(ms * gameState.wasdVertical.load()) * keyStepPerMs;
}

} // namespace

void runFrame()
{
    measureTime();
    readInput();
    updateControllers();

    GraphicsDevice& device = *graphicsDevice;
    setFrameStatesBeforeScene();
    if (!device.beginScene())
        return; // the whole frame is dropped: the game pauses while this fails
    setFrameStates();

    stepBall(); // ends with the camera following the ball and the paddle springs
    buildViewMatrix();
    device.setTransform(TransformView, viewMatrix);
    device.setTransform(TransformProjection, projectionMatrix);
    drawArenaPass();
    drawPaddlesPass();
    drawReflectionsPass();
    drawPointsPass();
    drawBonus();
    drawTextPass(); // ends with runMenu

    setClosingStates();
    device.endScene();
    device.present(); // a failure (lost device) is ignored; the device is never reset
    easeCamera();
}

int gameThread()
{
    while (gameState.quitFlags.load() == 0) {
        if (gameState.windowActive.load() == 0) {
            // Inactive: poll the two flags, but without burning a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        runFrame();
    }
    platformServices->wakeMainLoop();
    platformServices->threadEnding(); // the main thread joins this one before it shuts down
    return 0;
}

void startMusicSection(int8_t order)
{
    if (order != gameState.musicSection) {
        startSong(gameMusic, gameSong, order); // without a song nothing starts; the result is not needed
        frameEvents.musicStarted = order;
    }
    gameState.musicSection = order;
}
