// The graphics device on WebGL2: the desktop's GL core (gl/gl_core.h) in its
// WebGL profile, drawing straight into the page's 640x480 canvas, so the
// fixed-function meaning (render/graphics_device.h) and every GL call of a
// draw are the desktop's. The page scales the canvas to the window with CSS,
// keeping 4:3; the browser shows each frame when the frame callback returns,
// so present() only finishes the frame.
//
// Threads: the browser's main thread only.
#pragma once

#include "render/graphics_device.h"

// A device drawing into the canvas named by selector (e.g. "#canvas"), whose
// drawing buffer is made 640x480. Null when the page has no WebGL2.
// beforeNewState (may be null) is called before the first draw with each new
// combination of states: the one step that can hold the page's thread for
// long (a software WebGL builds shaders and pipelines then), which the sound
// uses to run further ahead.
GraphicsDevice* createWebGlDevice(const char* selector, void (*beforeNewState)());
// Frees the device, its textures, programs and context; null is ignored.
void releaseWebGlDevice(GraphicsDevice* device);
// Whether the browser offers WebGL2 at all.
bool webGlPresent();

// Whether clears and draws reach WebGL (they do unless told otherwise). Frames
// run only to move the game on to a frame of interest need no pixels; every
// state, texture and shader is kept as usual meanwhile.
void setWebGlDrawing(GraphicsDevice* device, bool drawing);
