#include "web/web_pads.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

namespace {

// The standard mapping's button numbers.
constexpr struct {
    int index;
    uint8_t bit;
} standardButtons[] = {
    {0, ButtonA}, {1, ButtonB}, {8, ButtonBack}, {9, ButtonStart},
    {12, ButtonUp}, {13, ButtonDown}, {14, ButtonLeft}, {15, ButtonRight},
};

int16_t stickValue(double axis)
{
    const double scaled = axis * 32767.0;
    if (!(scaled > -32768.0))
        return -32768;
    if (scaled > 32767.0)
        return 32767;
    return int16_t(scaled);
}

// The browser's pads by its events, one bit per index. The page's one
// thread also feeds the sound, so a frame with no pad reads nothing of the
// Gamepad API (each read builds the browser's list of pads anew, eight empty
// slots in Chromium): the events, not the list, say when reading is worth it.
uint32_t padsHeard = 0;
uint8_t slotsShown = 0; // slots last reported to notePadReading with a pad
bool listening = false;

uint32_t indexBit(const EmscriptenGamepadEvent* event)
{
    return event->index >= 0 && event->index < 32 ? 1u << event->index : 0;
}

EM_BOOL padArrived(int, const EmscriptenGamepadEvent* event, void*)
{
    padsHeard |= indexBit(event);
    return EM_FALSE;
}

EM_BOOL padLeft(int, const EmscriptenGamepadEvent* event, void*)
{
    padsHeard &= ~indexBit(event);
    return EM_FALSE;
}

} // namespace

PadReading webPadReading(const bool* buttons, int buttonCount, const double* axes, int axisCount)
{
    PadReading reading;
    reading.connected = true;
    for (const auto& b : standardButtons)
        if (b.index < buttonCount && buttons[b.index])
            reading.buttons = uint8_t(reading.buttons | b.bit);
    if (axisCount >= 2) {
        reading.stickX = stickValue(axes[0]);
        reading.stickY = stickValue(axes[1]);
    }
    return reading;
}

void sampleWebPads()
{
    if (!listening) {
        listening = true;
        emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, padArrived);
        emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, padLeft);
    }
    // Until the browser has told of a pad, and once every pad it told of has
    // gone and its slot has been reported empty, a frame reads nothing.
    if (padsHeard == 0 && slotsShown == 0)
        return;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return; // no Gamepad API: no pads
    for (int slot = 0; slot < maxPads; ++slot) {
        PadReading reading;
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(slot, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected &&
            std::strcmp(pad.mapping, "standard") == 0) {
            bool buttons[64];
            const int buttonCount = pad.numButtons < 64 ? pad.numButtons : 64;
            for (int i = 0; i < buttonCount; ++i)
                buttons[i] = pad.digitalButton[i] != 0;
            reading = webPadReading(buttons, buttonCount, pad.axis, pad.numAxes < 64 ? pad.numAxes : 64);
        }
        slotsShown = reading.connected ? uint8_t(slotsShown | (1u << slot)) : uint8_t(slotsShown & ~(1u << slot));
        notePadReading(slot, reading);
    }
}

void rumbleWebPads(uint8_t slots)
{
    // Where the browser has no actuator the request goes nowhere.
    EM_ASM(
        {
            const pads = navigator.getGamepads ? navigator.getGamepads() : [];
            for (let s = 0; s < 4; ++s) {
                const pad = pads[s];
                if (($0 & (1 << s)) && pad && pad.vibrationActuator && pad.vibrationActuator.playEffect)
                    pad.vibrationActuator
                        .playEffect('dual-rumble', {duration : 200, strongMagnitude : 0.75, weakMagnitude : 0.75})
                        .catch(() => {});
            }
        },
        slots);
}
