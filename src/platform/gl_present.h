// The back buffer and Present: the scene is drawn into an offscreen
// framebuffer of the back buffer's size; Present draws it into the window,
// scaled with its aspect kept (fitPicture), swaps, and, where swapping does
// not wait for the display (no vsync, as under Xvfb), sleeps out the rest of
// a 1/60 s frame. Context current.
#pragma once

#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/gl_present_rules.h"

struct SDL_Window;

struct GlPresenter {
    SDL_Window* window = nullptr;
    int baseWidth = 640; // the picture's size in the game's own pixels
    int baseHeight = 480;
    bool followsWindow = false; // grow the back buffer by whole factors with the window
    int scale = 1;              // back buffer = base size x scale
    int backWidth = 640;
    int backHeight = 480;
    GLuint framebuffer = 0, colourBuffer = 0;
    GLuint program = 0, array = 0, sampler = 0; // what draws the picture into the window
    bool pacing = false;                        // present waits out the rest of a 1/60 s frame
    bool watching = false;                      // watch the first swaps to see whether swapping waits
    SwapWatch watch;
    std::chrono::steady_clock::time_point lastSwap;
    std::chrono::steady_clock::time_point lastPresent;
};

// Makes the back buffer at the base size times scale, cleared to black and
// bound for drawing with the viewport over it. False when the framebuffer is
// incomplete.
bool createBackBuffer(GlPresenter& presenter);

// When the back buffer follows the window: sizes it to the largest whole
// factor of the base size that the window holds (backBufferScale), cleared to
// black and bound for drawing. True when the factor changed. Between frames only.
bool fitBackBufferToWindow(GlPresenter& presenter);

// Makes what draws the picture into the window; false when it fails.
bool createPresentDrawing(GlPresenter& presenter);

// vsync: ask for swaps that wait for the display; when refused, pace from
// the start, else watch the first swaps. Without vsync Present never waits.
void startPacing(GlPresenter& presenter, bool vsync);

// Shows the back buffer, then binds it for drawing again, resized to the
// window if it follows it (see fitBackBufferToWindow; true when resized).
// Leaves the bound texture, sampler, program and vertex array and blending
// and culling changed; the caller sets its own again before drawing.
bool presentBackBuffer(GlPresenter& presenter);

// Draws the picture into one pixel of the window as Present draws it (which
// the first present clears), so that a driver that compiles at a program's
// first draw has done so; the back buffer is bound for drawing again after.
// Leaves the same bindings changed as presentBackBuffer.
void warmPresentDrawing(GlPresenter& presenter);

// The back buffer as it stands, 4 bytes per pixel, top row first, alpha 255.
void readBackPixels(const GlPresenter& presenter, std::vector<uint8_t>& rgba, int& width, int& height);

void deletePresenter(GlPresenter& presenter);
