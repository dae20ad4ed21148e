// windowProc: keys, focus and window close become GameState fields. It owns no
// state; the game thread reads what it writes.
#include "audio/effects.h"
#include "shell/shell.h"

namespace {

// Menu keys click while a menu is shown (signed: the goodbye level is no menu).
void menuClick()
{
    if (gameState.menuLevel.load() > MenuPlay)
        playEffect(EffectMenu);
}

void keyDown(uint32_t key)
{
    switch (key) {
    case KeyReturn:
        menuClick();
        gameState.menuSelect = 1;
        break;
    case KeyEscape: {
        // The steps run in this order: the goodbye test looks at the level
        // after the decrease, and a level above 0 never falls to -1.
        gameState.menuZoom = 2.0f;
        gameState.gameOverTimer = 0.0f;
        menuClick();
        const int8_t level = gameState.menuLevel.load();
        if (level == MenuMain)
            gameState.menuCursor = 2;
        if (level > MenuIntro)
            gameState.menuLevel = static_cast<int8_t>(level - 1);
        if (gameState.menuLevel.load() == MenuGoodbye)
            gameState.quitFlags = QuitByGame;
        break;
    }
    case KeyLeft:
        gameState.arrowHorizontal = +1;
        break;
    case KeyUp:
        menuClick();
        gameState.menuCursor.fetch_sub(1);
        gameState.arrowVertical = +1;
        break;
    case KeyRight:
        gameState.arrowHorizontal = -1;
        break;
    case KeyDown:
        menuClick();
        gameState.menuCursor.fetch_add(1);
        gameState.arrowVertical = -1;
        break;
    case KeyA:
        gameState.wasdHorizontal = +1;
        break;
    case KeyD:
        gameState.wasdHorizontal = -1;
        break;
    case KeyS:
        gameState.wasdVertical = -1;
        break;
    case KeyW:
        gameState.wasdVertical = +1;
        break;
    case Key1:
    case Key2:
    case Key3:
    case Key4:
        setViewMode(static_cast<int>(key - Key1));
        break;
    default:
        break;
    }
}

void keyUp(uint32_t key)
{
    switch (key) {
    case KeyLeft:
    case KeyRight:
        gameState.arrowHorizontal = 0;
        break;
    case KeyUp:
    case KeyDown:
        gameState.arrowVertical = 0;
        break;
    case KeyA:
    case KeyD:
        gameState.wasdHorizontal = 0;
        break;
    case KeyS:
    case KeyW:
        gameState.wasdVertical = 0;
        break;
    default:
        break;
    }
}

} // namespace

void windowProc(WindowMessage message, uint32_t wParam)
{
    switch (message) {
    case MessageDestroy:
        gameState.quitFlags.fetch_or(QuitByWindow);
        break;
    case MessageActivateApp:
        gameState.windowActive = static_cast<int32_t>(wParam);
        break;
    case MessageKeyDown:
        keyDown(wParam);
        break;
    case MessageKeyUp:
        keyUp(wParam);
        break;
    default:
        break;
    }
}
