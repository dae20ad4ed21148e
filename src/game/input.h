// One frame's input, latched: what the platform gathered since the previous
// frame, handed to the frame whole and applied at its start in the order it
// arrived. Nothing else writes the state of play from outside the frame, so a
// frame depends only on the state before it and this record; replays and
// play across machines carry these records.
#pragma once

#include <cstdint>

// Virtual-key codes of the keys the game reads (digits of the main row only),
// numbered as the classic window system's codes; all fit in a byte.
enum VirtualKey : uint32_t {
    KeyNone = 0,
    KeyReturn = 13,
    KeyEscape = 27,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    Key1 = 49,
    Key2 = 50,
    Key3 = 51,
    Key4 = 52,
    KeyA = 65,
    KeyD = 68,
    KeyS = 83,
    KeyW = 87,
    // A pad's menu buttons, numbered as the classic system numbers a pad's
    // keys. They act on the menus as Return, Escape, Up and Down do, but never
    // steer: a pad steers through its own PadInput.
    KeyPadAccept = 0xC3, // A or Start
    KeyPadCancel = 0xC4, // B or Back
    KeyPadUp = 0xCB,     // d-pad or stick pushed up
    KeyPadDown = 0xCC,   // d-pad or stick pushed down
};

struct CursorPoint {
    int32_t x;
    int32_t y;
};

struct KeyEvent {
    uint8_t down; // 1 pressed (repeats while held), 0 released
    uint8_t key;  // a VirtualKey
};

// Pads the game tells apart: slots the platform hands out to pads in the order
// they arrive, the lowest free slot first, kept until the pad leaves.
constexpr int maxPads = 4;

enum PadDirection : uint8_t {
    PadUp = 1,
    PadDown = 2,
    PadLeft = 4,
    PadRight = 8,
};

// One pad slot as the frame sees it: whether a pad is there, its d-pad
// (PadDirection bits) and its left stick as the device reports it, -32768 to
// 32767, up and left negative. The dead zone is the game's, so replays and
// every platform steer alike.
struct PadInput {
    uint8_t connected = 0;
    uint8_t dpad = 0;
    int16_t stickX = 0;
    int16_t stickY = 0;
};

// Keys beyond this many in one frame wait for the next frame, in order.
constexpr int maxKeysPerFrame = 16;

struct FrameInput {
    uint32_t now;       // the timer in ms, an unsigned count that wraps around
    CursorPoint cursor; // the mouse as if put back to (320, 240) after the last frame
    uint8_t keyCount = 0; // 0 .. maxKeysPerFrame
    KeyEvent keys[maxKeysPerFrame]{};
    PadInput pads[maxPads]{};
};
