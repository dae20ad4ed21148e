// What each attempt at making the graphics device asks for, and the window
// policy that goes with it: full screen over the whole display, a plain
// 640x480 window, or the window left as it is (tools and tests); and the
// resizable window that full screen switches to (F11, Alt+Enter, --window).
#pragma once

#include <cstdint>

struct SDL_Window;

enum GlWindowPolicy : uint32_t {
    GlWindowFullScreen, // the desktop's display mode, covering the display
    GlWindowPlain,      // windowed, bordered, 640x480
    GlWindowAsItIs,     // left alone
    GlWindowResizable,  // windowed, bordered, resizable, 640x480 times the whole factor that fits the desktop, centred
};

struct GlAttemptPlan {
    bool accelerated;          // a hardware context only
    int backWidth, backHeight; // the base size of the back buffer
    bool followsWindow;        // the back buffer is the base size times the largest whole factor the window holds
    GlWindowPolicy window;
    bool vsync; // ask for swaps that wait for the display, and pace where they do not
};

// The plan of a GlAttempt value (gl_device.h); null for any other value.
const GlAttemptPlan* glAttemptPlan(int attempt);

// Puts window into the policy's shape.
void applyWindowPolicy(SDL_Window* window, GlWindowPolicy policy);
