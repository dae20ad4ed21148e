// What the game offers: the state of play, one frame of play and drawing, and
// the few operations start-up and the window procedure need.
//
// A frame (runFrame) owns the order of everything in it: the time step, the
// movement requests, the rules, the draw passes with the game steps that run
// between them, the text layer, the menu, Present and the camera's easing.
// The game draws through the renderer (render/render.h), sounds through audio
// and restarts the music through the module player; it knows nothing of the
// platform beyond what a frame is handed.
//
// Threads: runFrame and everything it calls run on one thread at a time (the
// game thread, or whatever drives frames: bounzer-capture, tests). setViewMode
// may also run on the main thread; see game_state.h for what crosses threads.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// What the platform tells one frame.
struct FrameInput {
    uint32_t now;       // the timer in ms, an unsigned count that wraps around
    CursorPoint cursor; // the mouse as if put back to (320, 240) after the last frame
};

// One frame. Needs graphicsDevice. A failed beginScene drops the rest of the
// frame: no rules, no drawing, no Present, no camera easing (the time step and
// the movement requests are still taken).
void runFrame(const FrameInput& input);

// What the frame in progress did that a trace wants to see. Written on the
// thread that runs the frame; read and cleared between frames by whoever
// drives the frames (bounzer-capture).
struct FrameEvents {
    static constexpr int maxEffects = 32;
    int8_t effects[maxEffects]; // effect indices in the order played
    int effectCount;            // may exceed maxEffects; only the first are kept
    int32_t musicStarted;       // order whose section started, -1 for none
};

extern FrameEvents frameEvents;

void clearFrameEvents();
// Called by whatever plays an effect where a trace is wanted.
void noteEffect(int effect);

struct Song;
// The song the menu restarts at a section (order 17 in the menus, 0 outside):
// null when the music stream did not open or the module did not load. Set and
// freed by start-up and shutdown on the main thread, while no frame runs.
extern Song* gameSong;
struct MusicStream;
// The stream gameSong plays through: opened at start-up, closed at shutdown.
extern MusicStream gameMusic;

// Chooses view mode mode AND 3: 0 centre/near, 1 centre/far, 2 behind the
// ball's flight/near, 3 the -z wall/far; also writes the mode's digit into the
// main menu. Keys 1-4 (main thread) and the menu (game thread).
void setViewMode(int mode);
// The ball's start velocity, about (0.000432, 0.000344, 0.000376) units per ms.
void resetBallVelocity();
// Makes the star field from the first random numbers: once, at start-up,
// after the renderer's initScene.
void buildStarField();
