#include "platform/gl_window.h"

#include <SDL2/SDL.h>

#include "platform/gl_device.h"

namespace {

constexpr GlAttemptPlan attemptPlans[] = {
    /* GlAttemptFullScreen */    {true, 640, 480, GlWindowFullScreen, true},
    /* GlAttemptWindowed */      {false, 80, 60, GlWindowPlain, true},
    /* GlAttemptWindowedAgain */ {false, 80, 60, GlWindowPlain, true},
    /* GlAttemptCapture */       {false, 640, 480, GlWindowAsItIs, false},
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
    case GlWindowAsItIs: break;
    }
}
