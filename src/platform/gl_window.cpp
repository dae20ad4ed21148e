#include "platform/gl_window.h"

#include <SDL2/SDL.h>

#include "platform/gl_device.h"
#include "platform/gl_present_rules.h"

namespace {

constexpr GlAttemptPlan attemptPlans[] = {
    /* GlAttemptFullScreen */ {true, 640, 480, true, GlWindowFullScreen, true},
    /* GlAttemptWindowed */ {false, 80, 60, false, GlWindowPlain, true},
    /* GlAttemptWindowedAgain */ {false, 80, 60, false, GlWindowPlain, true},
    /* GlAttemptCapture */ {false, 640, 480, true, GlWindowAsItIs, false},
};
static_assert(sizeof attemptPlans / sizeof attemptPlans[0] == GlAttemptCapture + 1);

} // namespace

const GlAttemptPlan* glAttemptPlan(int attempt)
{
    if (attempt < GlAttemptFullScreen || attempt > GlAttemptCapture)
        return nullptr;
    return &attemptPlans[attempt];
}

void applyWindowPolicy(SDL_Window* window, GlWindowPolicy policy)
{
    switch (policy) {
    case GlWindowFullScreen: {
        // Without a window manager nobody answers the full-screen request, yet
        // SDL then reports the display's size as the window's: cover the
        // display ourselves first, so the window really has the size the
        // picture is scaled to, with or without a window manager.
        SDL_Rect display;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0) {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, display.x, display.y);
            SDL_SetWindowSize(window, display.w, display.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
    }
    case GlWindowPlain:
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, 640, 480);
        break;
    case GlWindowResizable: {
        const int display = SDL_GetWindowDisplayIndex(window);
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_TRUE);
        SDL_Rect usable;
        int scale = 1;
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0)
            scale = windowScale(usable.w, usable.h, 640, 480);
        SDL_SetWindowSize(window, 640 * scale, 480 * scale);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        break;
    }
    case GlWindowAsItIs:
        break;
    }
}
