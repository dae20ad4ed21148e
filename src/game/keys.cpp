// The keys of one frame, applied at its start in the order they arrived: key
// levels for steering, the menu cursor and selection, Escape's way back, and
// the view modes. A menu key clicks while a menu is shown. A pad's menu keys
// act on the menus alone: the pad's own steering comes in its PadInput.
#include "audio/effects.h"
#include "game/frame_record.h"
#include "game/game.h"

namespace {

// Signed: the goodbye level is no menu.
void menuClick()
{
    if (gameState.menuLevel > MenuPlay)
        cueEffect(EffectMenu);
}

// The menu's part of a key press; the steering keys' levels are
// trackKeyLevel's (game/steering.cpp).
void keyDown(uint32_t key)
{
    GameState& g = gameState;
    switch (key) {
    case KeyPadAccept:
    case KeyReturn:
        menuClick();
        g.menuSelect = 1;
        break;
    case KeyPadCancel:
    case KeyEscape: {
        // The steps run in this order: the goodbye test looks at the level
        // after the decrease, and a level above 0 never falls to -1.
        g.menuZoom = 2.0f;
        g.gameOverTimer = 0.0f;
        menuClick();
        const int8_t level = g.menuLevel;
        if (level == MenuMain)
            g.menuCursor = 2;
        if (level > MenuIntro)
            g.menuLevel = static_cast<int8_t>(level - 1);
        if (g.menuLevel == MenuGoodbye)
            runControl.quitFlags.fetch_or(QuitByGame);
        break;
    }
    case KeyUp:
        menuClick();
        g.menuCursor -= 1;
        break;
    case KeyPadUp:
        menuClick();
        g.menuCursor -= 1;
        break;
    case KeyPadDown:
        menuClick();
        g.menuCursor += 1;
        break;
    case KeyDown:
        menuClick();
        g.menuCursor += 1;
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

} // namespace

bool applyKeys(const FrameInput& input)
{
    const int count = input.keyCount < maxKeysPerFrame ? input.keyCount : maxKeysPerFrame;
    for (int i = 0; i < count; ++i) {
        if (input.keys[i].down != 0)
            keyDown(input.keys[i].key);
        trackKeyLevel(gameState.keyLevels, input.keys[i]);
        if (runControl.quitFlags.load() != 0)
            return false; // the run ends here, as it did when the key arrived
    }
    return true;
}
