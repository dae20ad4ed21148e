/*
 * Turns a browser key event's code text into the game's virtual-key code by searching a fixed
 * table in order; null or unlisted codes give KeyNone.
 */
#include <cstring>

#include "web/web_platform.h"

uint32_t virtualKeyOfCode(const char* code)
{
    // Enter and NumpadEnter both map to KeyReturn.
    static const struct {
        const char* code;
        uint32_t key;
    } keys[] = {
        {"Enter", KeyReturn},   {"NumpadEnter", KeyReturn},
        {"Escape", KeyEscape},  {"ArrowLeft", KeyLeft},
        {"ArrowUp", KeyUp},     {"ArrowRight", KeyRight},
        {"ArrowDown", KeyDown}, {"Digit1", Key1},
        {"Digit2", Key2},       {"Digit3", Key3},
        {"Digit4", Key4},       {"KeyA", KeyA},
        {"KeyD", KeyD},         {"KeyS", KeyS},
        {"KeyW", KeyW},
    };
    if (code == nullptr)
        return KeyNone;
    for (const auto& k : keys)
        if (std::strcmp(code, k.code) == 0)
            return k.key;
    return KeyNone;
}
