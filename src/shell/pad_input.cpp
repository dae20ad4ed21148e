// Pads between the platform and the frames: the latest reading of each slot
// waits for the next frame's input, and the menu buttons become keys at the
// moment they are pressed, so a press shorter than a frame still counts.
#include <mutex>

#include "shell/shell.h"

namespace {

// The stick counts as pushed past half its travel, and as let go once back
// within a quarter, so a stick resting near the line does not chatter.
constexpr int stickPushed = 16384;
constexpr int stickLetGo = 8192;

struct PadSlot {
    PadReading reading;
    bool up = false; // the menu's up or down held, by d-pad or stick
    bool down = false;
};

std::mutex padsLock;
PadSlot padSlots[maxPads];

bool held(bool was, uint8_t buttons, uint8_t button, int towards)
{
    if ((buttons & button) != 0)
        return true;
    return towards > (was ? stickLetGo : stickPushed);
}

void pressKey(uint32_t key)
{
    windowProc(MessageKeyDown, key);
}

} // namespace

void notePadReading(int slot, const PadReading& reading)
{
    if (slot < 0 || slot >= maxPads)
        return;
    PadReading now = reading;
    if (!now.connected)
        now = PadReading{};
    uint8_t pressed;
    bool upPressed, downPressed;
    {
        std::lock_guard<std::mutex> hold(padsLock);
        PadSlot& s = padSlots[slot];
        pressed = uint8_t(now.buttons & ~s.reading.buttons);
        const bool up = held(s.up, now.buttons, ButtonUp, -int(now.stickY));
        const bool down = held(s.down, now.buttons, ButtonDown, int(now.stickY));
        upPressed = up && !s.up;
        downPressed = down && !s.down;
        s.up = up;
        s.down = down;
        s.reading = now;
    }
    if ((pressed & (ButtonA | ButtonStart)) != 0)
        pressKey(KeyPadAccept);
    if ((pressed & (ButtonB | ButtonBack)) != 0)
        pressKey(KeyPadCancel);
    if (upPressed)
        pressKey(KeyPadUp);
    if (downPressed)
        pressKey(KeyPadDown);
}

void takePads(FrameInput& input)
{
    std::lock_guard<std::mutex> hold(padsLock);
    for (int s = 0; s < maxPads; ++s) {
        const PadReading& r = padSlots[s].reading;
        PadInput& pad = input.pads[s];
        pad.connected = r.connected ? 1 : 0;
        pad.dpad = uint8_t(r.buttons & (ButtonUp | ButtonDown | ButtonLeft | ButtonRight));
        pad.stickX = r.stickX;
        pad.stickY = r.stickY;
    }
}

void forgetPads()
{
    std::lock_guard<std::mutex> hold(padsLock);
    for (PadSlot& s : padSlots)
        s = PadSlot{};
}
