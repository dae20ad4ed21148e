// One step of play: the order of everything that changes the state in a
// frame, and the values each drawing pass will be handed, noted where the
// frame draws them. There is no fixed step: everything is scaled by frameMs,
// limited to 64 ms so a stall slows the game rather than making it jump.
//
// The order is the frame's, draws included, as the rules see it:
//  - each wall's catch test runs right before that paddle is drawn, with the
//    paddle and its owner's size as they stand; a catch changes the size only
//    for the owner's paddles drawn after it;
//  - the explosion moves before it is drawn and the game-over timer steps
//    after, so the explosion's last frame is drawn before play returns to the
//    main menu;
//  - the sparks move before they are drawn, and their sizes shrink after;
//  - the paddle sizes relax before the item is drawn, the item moves after;
//  - a caught item's caption ages right before it is drawn;
//  - the camera eases after Present.
// The random numbers are drawn in this order too: sparks and explosions in the
// ball step, item launches in the catch tests and the item step.
#include "game/bonus.h"
#include "game/camera.h"
#include "game/frame_record.h"
#include "game/game.h"
#include "game/menu.h"
#include "game/pads.h"
#include "game/rules.h"

namespace {

constexpr uint32_t longestFrameMs = 64;
constexpr float captionShownBelow = 2.0f;
constexpr float goodbyeRisePerMs = 0.00024417043f; // 0.3 (one line) per 1229 ms
constexpr float goodbyeStart = -2.0f;

void measureTime(uint32_t now)
{
    // Unsigned difference: right across the timer's wrap-around.
    const uint32_t elapsed = now - gameState.lastFrameTime;
    gameState.frameMs = static_cast<int32_t>(elapsed > longestFrameMs ? longestFrameMs : elapsed);
    gameState.lastFrameTime = now;
}

void readInput(CursorPoint cursor)
{
    GameState& g = gameState;
    g.cursorPos = cursor;
    movementRequests(g.keyLevels, cursor, g.frameMs, g.controlInput);
}

void catchAtPaddles(FrameDrawing& d)
{
    GameState& g = gameState;
    for (int wall = 0; wall < wallCount; ++wall) {
        const int owner = g.paddleAssign[wall].owner;
        const Vector3 centre = paddleCentre(wall);
        const float size = g.playerSize[owner];
        catchBonus(wall, centre, size);
        d.paddles[wall] = {centre, size, g.playerColour[owner].red, g.playerColour[owner].green};
    }
}

void stepPoints(FrameDrawing& d)
{
    GameState& g = gameState;
    const float timer = g.gameOverTimer;
    d.explosionShown = timer > 0.0f;
    d.explosionTimer = timer;
    if (d.explosionShown) {
        stepExplosion();
        stepGameOverTimer();
    }
    stepSparks();
    d.sparkPointSize[0] = g.sparkPointSize[0];
    d.sparkPointSize[1] = g.sparkPointSize[1];
    shrinkSparks();
}

// The text layer's part: the title while the camera is far away, else a
// caught item's caption (aged first); the level and scores as they stand
// before the menu runs; the goodbye text's rise.
void stepTextLayer(FrameDrawing& d)
{
    GameState& g = gameState;
    d.cameraDistance = g.cameraDistance;
    d.captionShown = false;
    if (!(g.cameraDistance > 2.0f) && g.bonusMessageTime < captionShownBelow) {
        ageBonusCaption();
        d.captionShown = true;
        d.captionX = g.bonusMessageX;
        d.captionTime = g.bonusMessageTime;
        d.captionType = g.bonusMessageType;
        d.captionColour = g.bonusMessageColour;
    }
    d.menuLevel = g.menuLevel;
    d.playerCount = g.playerCount;
    for (int i = 0; i < maxPlayers; ++i) {
        d.playerControl[i] = g.playerControl[i];
        d.playerScore[i] = g.playerScore[i];
        d.playerColour[i] = g.playerColour[i];
    }
    for (int s = 0; s < maxPads; ++s)
        d.padConnected[s] = g.padConnected[s];
    if (g.menuLevel == MenuGoodbye)
        g.goodbyeScroll += float(g.frameMs) * goodbyeRisePerMs;
    else
        g.goodbyeScroll = goodbyeStart;
    d.goodbyeScroll = g.goodbyeScroll;
}

} // namespace

bool beginStep(const FrameInput& input)
{
    frameSounds.cueCount = 0;
    frameSounds.musicSection = -1;
    frameRumble = 0;
    if (!applyKeys(input))
        return false;
    measureTime(input.now);
    readInput(input.cursor);
    notePads(input.pads);
    readPadRequests(input.pads);
    updateControllers();
    return true;
}

void finishStep(FrameDrawing& d)
{
    GameState& g = gameState;
    stepBall(); // ends with the camera following the ball and the paddle springs
    d.cameraOffset = g.cameraOffset;
    d.cameraEye = g.cameraEye;
    d.ballPosition = g.ballPosition;
    catchAtPaddles(d);
    // Neither the ball nor its reflections are drawn while the explosion runs.
    d.ballShown = g.gameOverTimer == 0.0f;
    stepPoints(d);
    relaxPaddleSizes();
    d.bonusPosition = g.bonusPosition;
    d.bonusType = g.bonusType;
    stepBonus();
    stepTextLayer(d);
    runMenu(d);
    easeCamera();
}

bool stepGame(const FrameInput& input)
{
    if (!beginStep(input))
        return false;
    FrameDrawing drawing;
    finishStep(drawing);
    return true;
}
