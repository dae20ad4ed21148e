// The OpenGL 3.3 core backend of the graphics device.
//
// The device draws into an offscreen back buffer (a framebuffer object) and
// present() scales it into the window with its 4:3 aspect kept (black bars),
// swaps, and, where swapping does not wait for the display (no vsync, as under
// Xvfb), sleeps out the rest of a 1/60 s frame. All drawing reproduces the
// fixed-function meaning documented in render/graphics_device.h with generated
// shaders, one small program per combination of states, all of those the game
// uses built at start-up.
//
// Threads: the context is created on the calling thread and handed, before
// createGlDevice returns, to a thread of the device's that prepares the
// shaders while start-up goes on (see gl_variants.h); the first operation that
// needs the context waits for it. The first thread that draws (clear,
// beginScene, drawPrimitiveUp, present or readBackBuffer) becomes the drawing
// thread and keeps the context; from then on only that thread may use the
// device. Textures are made and written without the context (they go to GL
// when first drawn), and state setters never touch GL, so start-up needs the
// context on no thread of its own.
//
// The device is put together from pieces with one job each (context, state
// to shader key and uniforms, shaders, vertex stream, textures, present,
// window policy); platform/platform.h lists them.
//
// Limits: no depth buffer, texture stage 0 only, one light (index 0).
#pragma once

#include <cstdint>
#include <vector>

#include "render/graphics_device.h"

struct SDL_Window;

// Values of createGlDevice's attempt argument.
enum GlAttempt : int {
    GlAttemptFullScreen = 0, // accelerated context, desktop full screen, 640x480 back buffer (or a multiple)
    GlAttemptWindowed = 1,   // context may be software, windowed 640x480, 80x60 back buffer
    GlAttemptWindowedAgain = 2,
    // For tools and tests: context may be software, the window is left as it is
    // (no full screen), 640x480 back buffer (or the multiple the window holds),
    // and present() never waits.
    GlAttemptCapture = 3,
};

// Creates a device drawing into window, which must have been created with
// SDL_WINDOW_OPENGL, and gives the window the attempt's shape; windowed: a
// full-screen attempt opens in a resizable window instead. Null when no GL
// 3.3 core context can be had (or, for GlAttemptFullScreen, no accelerated
// one). The caller owns the device and frees it with releaseGlDevice, never
// with delete.
//
// Where the attempt's back buffer follows the window (GlAttemptFullScreen,
// GlAttemptCapture), the picture is drawn at the largest whole multiple of
// 640x480 that the window holds, and whatever is sized in pixels (points,
// lines) grows by the same factor: the picture looks the same, only sharper.
GraphicsDevice* createGlDevice(SDL_Window* window, int attempt, bool windowed = false);

// Frees the device, its textures and its context; accepts null. Call it once
// the drawing thread has stopped using the device.
void releaseGlDevice(GraphicsDevice* device);

// Copies the back buffer as it stands (after present() it still holds the
// picture presented) into rgba, 4 bytes per pixel, top row first, alpha 255.
// False when device is null. Only on the drawing thread.
bool readBackBuffer(GraphicsDevice* device, std::vector<uint8_t>& rgba, int& width, int& height);
