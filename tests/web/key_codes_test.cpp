// The browser layer's key names, which need no browser.
#include <gtest/gtest.h>

#include "web/web_platform.h"

namespace {

// Each code names a key by its place on the keyboard; only the codes the game reads give a key,
// and unknown, empty or null codes all give KeyNone.
TEST(KeyCodes, TheGamesKeysByPosition)
{
    const struct {
        const char* code;
        uint32_t key;
    } cases[] = {
        {"Enter", KeyReturn},   {"NumpadEnter", KeyReturn},
        {"Escape", KeyEscape},  {"ArrowLeft", KeyLeft},
        {"ArrowUp", KeyUp},     {"ArrowRight", KeyRight},
        {"ArrowDown", KeyDown}, {"Digit1", Key1},
        {"Digit4", Key4},       {"KeyA", KeyA},
        {"KeyD", KeyD},         {"KeyS", KeyS},
        {"KeyW", KeyW},         {"KeyF", KeyNone},
        {"Digit5", KeyNone},    {"Numpad1", KeyNone},
        {"", KeyNone},          {nullptr, KeyNone},
    };
    // The message prints "null" for the null case, since streaming a null char pointer is
    // undefined.
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyOfCode(c.code), c.key) << (c.code ? c.code : "null");
}

} // namespace
