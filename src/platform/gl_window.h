// What each attempt at making the graphics device asks for, and the window
// policy that goes with it: full screen over the whole display, a plain
// 640x480 window, or the window left as it is (tools and tests).
#pragma once

#include <cstdint>

struct SDL_Window;

enum GlWindowPolicy : uint32_t {
    GlWindowFullScreen, // the desktop's display mode, covering the display
    GlWindowPlain,      // windowed, bordered, 640x480
    GlWindowAsItIs,     // left alone
};

struct GlAttemptPlan {
    bool accelerated;    // a hardware context only
    int backWidth, backHeight;
    GlWindowPolicy window;
    bool vsync;          // ask for swaps that wait for the display, and pace where they do not
};

// The plan of a GlAttempt value (gl_device.h); null for any other value.
const GlAttemptPlan* glAttemptPlan(int attempt);

// Puts window into the policy's shape.
void applyWindowPolicy(SDL_Window* window, GlWindowPolicy policy);
