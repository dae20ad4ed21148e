// The page's touch gestures (web_touch.js) reach the game as what they stand
// for: key presses through the window procedure, as the keyboard's do, and a
// drag as mouse motion. The rules never hear of touch; only the options' label
// of the mouse's controller changes once a touch is seen.
#include <emscripten/emscripten.h>

#include "data/captions.h"
#include "data/font.h"
#include "game/frame_record.h"
#include "game/game.h"
#include "game/menu.h"
#include "shell/shell.h"
#include "web/web_platform.h"

namespace {

// Text heights run from -textTop (bottom) to +textTop (top) of the picture.
constexpr float textTop = 4.0f / 3.0f;

uint32_t menuLineCount(const GameState& g)
{
    uint8_t* const* lines = g.menuLevel == MenuMain ? mainMenuCaptions : optionsMenuCaptions;
    uint32_t n = 0;
    while (lines[n] != nullptr)
        ++n;
    return n;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void webTouchKey(int key, int down)
{
    windowProc(down != 0 ? MessageKeyDown : MessageKeyUp, uint32_t(key));
}

EMSCRIPTEN_KEEPALIVE void webTouchMotion(int dx, int dy)
{
    addWindowMouseMotion(dx, dy);
}

EMSCRIPTEN_KEEPALIVE void webTouchSeen()
{
    showMouseAsTouch(true);
}

// What a gesture means depends on what shows: 0 the menu level, 1 the menu
// cursor, 2 the number of lines of the menu shown (0 outside the menus), 3
// the number of players.
EMSCRIPTEN_KEEPALIVE int webTouchView(int what)
{
    const GameState& g = gameState;
    switch (what) {
    case 0: return g.menuLevel;
    case 1: return int(g.menuCursor);
    case 2: return g.menuLevel > MenuPlay ? int(menuLineCount(g)) : 0;
    case 3: return int(g.playerCount);
    default: return 0;
    }
}

// The menu line at height v of the picture (0 top, 1 bottom), or -1 between
// and beyond the lines: each owns the band of one step around its middle.
EMSCRIPTEN_KEEPALIVE int webMenuLineAt(double v)
{
    const double y = textTop - v * 2.0 * textTop;
    const double steps = (menuFirstLineY - y) / menuLineStepY;
    const int line = int(steps + 0.5 + 1000.0) - 1000; // rounded, below zero too
    return line >= 0 && line < int(menuLineCount(gameState)) && gameState.menuLevel > MenuPlay ? line : -1;
}

// The height of one menu line's step, as a share of the picture's height.
EMSCRIPTEN_KEEPALIVE double webMenuLineStep()
{
    return menuLineStepY / (2.0 * textTop);
}

// The font, for lettering the page's touch controls as the game letters.
EMSCRIPTEN_KEEPALIVE const uint8_t* webFontGlyphs()
{
    return fontGlyphs;
}

} // extern "C"
