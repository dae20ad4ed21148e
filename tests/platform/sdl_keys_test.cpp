// Which SDL keys reach the game, as which virtual keys, and which ones the
// platform keeps for itself (the switch between full screen and a window).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl_platform.h"

// Alt from either side counts, with either Enter; Shift does not stop F11, but Ctrl or Escape do
// not make a screen-mode key.
TEST(SdlKeys, ScreenModeKeysAreF11AndAltEnter)
{
    // screenMode true means the platform keeps the key and the game never sees it.
    struct {
        const char* what;
        SDL_Keycode key;
        uint16_t modifiers;
        bool screenMode;
    } const cases[] = {
        {"F11", SDLK_F11, KMOD_NONE, true},
        {"F11 with Shift", SDLK_F11, KMOD_LSHIFT, true},
        {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, true},
        {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, true},
        {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, true},
        {"Enter alone: the game's", SDLK_RETURN, KMOD_NONE, false},
        {"Ctrl+Enter: the game's", SDLK_RETURN, KMOD_LCTRL, false},
        {"Alt+Escape: the game's", SDLK_ESCAPE, KMOD_LALT, false},
        {"F10", SDLK_F10, KMOD_NONE, false},
    };
    // The case's description names any failing case.
    for (const auto& c : cases)
        EXPECT_EQ(c.screenMode, isScreenModeKey(c.key, c.modifiers)) << c.what;
}

// Keypad Enter gives the same key as Return; F11, keypad digits and 5 give KeyNone.
TEST(SdlKeys, GameKeysBecomeTheirVirtualKeys)
{
    struct {
        SDL_Keycode key;
        uint32_t virtualKey;
    } const cases[] = {
        {SDLK_RETURN, KeyReturn}, {SDLK_KP_ENTER, KeyReturn},
        {SDLK_ESCAPE, KeyEscape}, {SDLK_LEFT, KeyLeft},
        {SDLK_UP, KeyUp},         {SDLK_RIGHT, KeyRight},
        {SDLK_DOWN, KeyDown},     {SDLK_1, Key1},
        {SDLK_4, Key4},           {SDLK_a, KeyA},
        {SDLK_w, KeyW},           {SDLK_F11, KeyNone},
        {SDLK_KP_1, KeyNone},     {SDLK_5, KeyNone},
    };
    // SDL's key name labels a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(c.virtualKey, virtualKeyOf(c.key)) << SDL_GetKeyName(c.key);
}
