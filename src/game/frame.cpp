// One frame: the order of everything in it. There is no fixed step: everything
// is scaled by frameMs, limited to 64 ms so a stall slows the game rather than
// making it jump.
//
// The renderer only draws what it is handed; the game steps that must see or
// change what is drawn run here, between the draws:
//  - each wall's catch test runs right before that paddle is drawn, with the
//    paddle and its owner's size as they stand; a catch changes the size only
//    for the owner's paddles drawn after it;
//  - the explosion moves before it is drawn and the game-over timer steps
//    after, so the explosion's last frame is drawn before play returns to the
//    main menu;
//  - the sparks move before they are drawn, and their sizes shrink after;
//  - the paddle sizes relax before the item is drawn, the item moves after;
//  - a caught item's caption ages right before it is drawn.
// The random numbers are drawn in this order too: sparks and explosions in the
// ball step, item launches in the catch tests and the item step.
#include <cstdint>

#include "game/bonus.h"
#include "game/camera.h"
#include "game/game.h"
#include "game/menu.h"
#include "game/random.h"
#include "game/rules.h"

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

// Movement-request scales: one key held moves 1/512 unit per ms; half a
// screen of mouse travel moves one unit.
constexpr float keyStepPerMs = 0.001953125f;
constexpr float mouseStepX = -0.003125f;
constexpr float mouseStepY = -0.004166667f;
constexpr uint32_t longestFrameMs = 64;
constexpr float captionShownBelow = 2.0f;
constexpr float goodbyeRisePerMs = 0.00024417043f; // 0.3 (one line) per 1229 ms
constexpr float goodbyeStart = -2.0f;

// Height of the first goodbye line; back at the start whenever the level is
// not MenuGoodbye.
float goodbyeScroll = goodbyeStart;

void measureTime(uint32_t now)
{
    // Unsigned difference: right across the timer's wrap-around.
    const uint32_t elapsed = now - gameState.lastFrameTime;
    gameState.frameMs = static_cast<int32_t>(elapsed > longestFrameMs ? longestFrameMs : elapsed);
    gameState.lastFrameTime = now;
}

void readInput(CursorPoint cursor)
{
    gameState.cursorPos = cursor;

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

void catchAndDrawPaddles()
{
    GameState& g = gameState;
    beginPaddlesPass();
    for (int wall = 0; wall < wallCount; ++wall) {
        const int owner = g.paddleAssign[wall].owner;
        const Vector3 centre = paddleCentre(wall);
        const float size = g.playerSize[owner];
        catchBonus(wall, centre, size);
        drawPaddle(wall, centre, size, g.playerColour[owner].red, g.playerColour[owner].green);
    }
}

void stepAndDrawPoints()
{
    GameState& g = gameState;
    drawBallAndStars(g.ballPosition, g.gameOverTimer.load() == 0.0f, starField, starCount);
    const float timer = g.gameOverTimer.load();
    if (timer > 0.0f) {
        stepExplosion();
        drawExplosion(g.explosionPosition, explosionCount, timer);
        stepGameOverTimer();
    }
    stepSparks();
    drawSparks(g.sparkPosition, g.sparkPointSize);
    shrinkSparks();
}

// The text layer, before the menu: the title while the camera is far away,
// else a caught item's caption; the menu backdrop; the status line and, in
// play, the scores once the camera is near; the goodbye text.
void drawTextLayer()
{
    GameState& g = gameState;
    beginTextPass();
    const float distance = g.cameraDistance;
    if (distance > 2.0f) {
        drawTitle(distance);
    } else if (g.bonusMessageTime < captionShownBelow) {
        ageBonusCaption();
        drawBonusCaption(g.bonusMessageX, g.bonusMessageTime, g.bonusMessageText, g.bonusMessageColour);
    }

    beginTextOverlay();
    const int8_t level = g.menuLevel.load();
    if (level > MenuPlay)
        drawMenuBackdrop();
    useGlyphAlpha();

    if (distance < 2.0f) {
        drawStatusLine();
        if (level == MenuPlay)
            for (uint32_t i = 0; i < g.playerCount && i < uint32_t(maxPlayers); ++i)
                drawScore(int(i), g.playerControl[i], g.playerScore[i], g.playerColour[i].red, g.playerColour[i].green);
    }

    if (level == MenuGoodbye) {
        goodbyeScroll += float(g.frameMs) * goodbyeRisePerMs;
        drawGoodbyeText(goodbyeScroll);
    } else {
        goodbyeScroll = goodbyeStart;
    }
}

} // namespace

void runFrame(const FrameInput& input)
{
    GameState& g = gameState;
    measureTime(input.now);
    readInput(input.cursor);
    updateControllers();

    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    if (!device.beginScene())
        return; // the whole frame is dropped: the game pauses while this fails
    setFrameStates();

    stepBall(); // ends with the camera following the ball and the paddle springs
    setCameraTransforms(g.cameraOffset, g.cameraEye);
    drawArenaPass(g.ballPosition);
    catchAndDrawPaddles();
    // Neither the ball nor its reflections are drawn while the explosion runs.
    drawReflectionsPass(g.ballPosition, g.cameraEye, g.gameOverTimer.load() == 0.0f);
    stepAndDrawPoints();
    relaxPaddleSizes();
    drawBonus(g.bonusPosition, g.bonusType);
    stepBonus();
    drawTextLayer();
    runMenu();

    setClosingStates();
    device.endScene();
    device.present(); // a failure (lost device) is ignored; the device is never reset
    easeCamera();
}
