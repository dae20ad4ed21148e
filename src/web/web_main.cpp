// The game in a web page: the desktop's start-up, then one frame per browser
// frame callback where the desktop's game thread loops, then the desktop's
// shutdown and a closing screen that offers to play again.
//
// The few exported functions below let the page's tests and measurements look
// in (effect samples, a handful of game values, frame timings); the game
// itself needs none of them.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdint>

#include "audio/effects.h"
#include "data/captions.h"
#include "game/game.h"
#include "game/game_state.h"
#include "render/graphics_device.h"
#include "shell/shell.h"
#include "web/web_join.h"
#include "web/web_platform.h"
#include "web/web_room.h"
#include "web/webgl_device.h"

namespace {

WebPlatform platform;
bool ended = false;
long steppedFrames = 0; // frames run by webRunFrames

// Frame timings by phase: 0 while a menu or the intro shows, 1 in play.
struct FrameTimes {
    double frames = 0;
    double workMs = 0;     // inside runFrame
    double workMaxMs = 0;
    double intervalMs = 0; // from one frame callback to the next
    double intervalMaxMs = 0;
};
FrameTimes frameTimes[2];
double lastCallbackMs = 0;

void endRun()
{
    if (ended)
        return;
    ended = true;
    emscripten_cancel_main_loop();
    shutDown();
    EM_ASM({ Module.showClosingScreen(); });
}

void noteFrame(int phase, double startMs, double endMs)
{
    FrameTimes& t = frameTimes[phase];
    const double work = endMs - startMs;
    t.frames += 1;
    t.workMs += work;
    t.workMaxMs = work > t.workMaxMs ? work : t.workMaxMs;
    if (lastCallbackMs > 0) {
        const double interval = startMs - lastCallbackMs;
        t.intervalMs += interval;
        t.intervalMaxMs = interval > t.intervalMaxMs ? interval : t.intervalMaxMs;
    }
}

// One turn of the desktop's game-thread loop.
void browserFrame()
{
    const double start = emscripten_get_now();
    if (runControl.quitFlags.load() != 0) {
        endRun();
        return;
    }
    if (runControl.windowActive.load() == 0) {
        lastCallbackMs = 0; // an idle stretch is no frame interval
        return;
    }
    const int phase = gameState.menuLevel == MenuPlay && gameState.gameOverTimer == 0.0f ? 1 : 0;
    runFrame(readFrameInput());
    if (frameTimes[0].frames + frameTimes[1].frames == 0)
        // From the page's navigation on: the first frame drawn, and the frame
        // callback after it, by when the browser has shown it.
        EM_ASM({
            Module.firstFrameMs = performance.now();
            requestAnimationFrame(function() { Module.firstShownMs = performance.now(); });
        });
    noteFrame(phase, start, emscripten_get_now());
    lastCallbackMs = start;
    if (runControl.quitFlags.load() != 0)
        endRun();
}

bool inRoom = false;

// A player who left a room plays the page's own game, from its start, as if
// the page had been opened without a room.
void playLocally()
{
    inRoom = false;
    resetGameState(gameState);
    resetMenuCaptions();
    buildStarField();
    resetBallVelocity();
    EM_ASM({ history.replaceState(null, '', location.pathname); });
}

// A page opened with ?join= plays in the room instead (web/web_room.cpp).
void pageFrame()
{
    if (!inRoom) {
        browserFrame();
        return;
    }
    switch (runWebRoomFrame()) {
    case WebRoomGoesOn:
        break;
    case WebRoomEndsRun:
        endRun();
        break;
    case WebRoomBackToLocal:
        playLocally();
        break;
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const int16_t* webEffectSamples(int effect)
{
    return effectSamples(effect);
}

EMSCRIPTEN_KEEPALIVE int webEffectLength(int effect)
{
    return effectLength(effect);
}

// 0 menu level, 1 window active, 2 and 7 the arrows' and the mouse's
// controller positions, each summed over its five coordinates, 3 the ball's
// x, 4 the score of player 1, 5 the number of players, 6 whether a graphics
// device exists, 8 the view mode, 9 the menu cursor, 10 the game-over timer,
// 11 the bytes of memory in use (static data, stack and heap up to its top),
// 12 the controller position of pad slot 0 summed as 2 and 7 are, 13 player
// 1's controller, 14 the symbol (a glyph) the options show for player 1's
// controller, 15 and 16 the mouse's controller position across the z walls
// (x) and up the x and z walls (y).
EMSCRIPTEN_KEEPALIVE double webProbe(int what)
{
    const GameState& g = gameState;
    switch (what) {
    case 0: return g.menuLevel;
    case 1: return runControl.windowActive.load();
    case 2:
    case 7: {
        const PaddleControl& c = g.paddleControl[what == 2 ? ControllerArrows : ControllerMouse];
        return c.xForZWalls + c.zForXWalls + c.yForXZWalls + c.xForYWalls + c.zForYWalls;
    }
    case 3: return g.ballPosition.x;
    case 4: return g.playerScore[0];
    case 5: return g.playerCount;
    case 6: return graphicsDevice != nullptr;
    case 8: return g.viewMode;
    case 9: return g.menuCursor;
    case 10: return g.gameOverTimer;
    case 11: return double(reinterpret_cast<uintptr_t>(sbrk(0)));
    case 12: {
        const PaddleControl& c = g.paddleControl[ControllerPad0];
        return c.xForZWalls + c.zForXWalls + c.yForXZWalls + c.xForYWalls + c.zForYWalls;
    }
    case 13: return g.playerControl[0];
    case 14: return optionsMenuCaptions[1][optionsControllerAt];
    case 15: return g.paddleControl[ControllerMouse].xForZWalls;
    case 16: return g.paddleControl[ControllerMouse].yForXZWalls;
    default: return 0;
    }
}

// Runs count frames at once on a clock that stands at frame n × frameMs for
// frame n, as the desktop's capture tool does: the same start-up and the same
// keys give the same pictures. Only in a page opened with ?step, where the
// browser's frame callback runs nothing. Only the last of them is drawn.
// Returns the frames run so far.
EMSCRIPTEN_KEEPALIVE long webRunFrames(int count, int frameMs)
{
    for (int i = 0; i < count && !ended; ++i) {
        setWebGlDrawing(graphicsDevice, i == count - 1);
        platform.setClock(uint32_t(steppedFrames) * uint32_t(frameMs));
        if (runControl.quitFlags.load() != 0) {
            endRun();
            break;
        }
        if (runControl.windowActive.load() != 0)
            runFrame(readFrameInput());
        ++steppedFrames;
    }
    return steppedFrames;
}

// Field 0 frames, 1 ms in runFrame, 2 longest, 3 ms between callbacks, 4
// longest, for phase 0 (menus and intro) or 1 (play).
EMSCRIPTEN_KEEPALIVE double webFrameTimes(int phase, int field)
{
    const FrameTimes& t = frameTimes[phase & 1];
    const double values[5] = {t.frames, t.workMs, t.workMaxMs, t.intervalMs, t.intervalMaxMs};
    return field >= 0 && field < 5 ? values[field] : 0;
}

} // extern "C"

int main()
{
    if (!startUp(platform)) {
        EM_ASM({ Module.showClosingScreen(); });
        return 1;
    }
    EM_ASM({ Module.startedUp(); });
    // Without a graphics device there is no game thread on the desktop
    // either; the page keeps its message.
    const bool stepped = EM_ASM_INT({ return new URLSearchParams(location.search).has('step') ? 1 : 0; }) != 0;
    if (!graphicsDevice || stepped)
        return 0;
    const char* join = webJoinAddress();
    if (*join != '\0') {
        startWebRoom(join);
        inRoom = true;
    }
    emscripten_set_main_loop(pageFrame, 0, EM_FALSE);
    return 0;
}
