// The game thread's loop and one frame: time step, mouse and keys into
// movement requests, the rules, the passes, the text and menu, Present and
// camera easing.
//
// Threads: gameThread and runFrame run on the game thread (bounzer-capture
// and tests call runFrame on their own thread instead). They use
// platformServices (shell/shell.h) for the timer, the mouse and waking the
// main loop, and graphicsDevice, which must not be null.
#pragma once

#include <cstdint>

// The routine of the game thread: frames until quitFlags is raised, idling
// (without touching the device) while the window is inactive. Then wakes the
// main loop and returns 0.
int gameThread();

// One frame. A failed beginScene drops the rest of the frame: no rules, no
// drawing, no Present, no camera easing.
void runFrame();

// Asks for the music to play from module order `order`: restarts the song
// there when it differs from the last request, then remembers it. Called once
// per frame by the menu (17 while a menu is shown, else 0).
void startMusicSection(int8_t order);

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

// Movement-request scales: one key held moves 1/512 unit per ms; half a
// screen of mouse travel moves one unit.
constexpr float keyStepPerMs = 0.001953125f;
constexpr float mouseStepX = -0.003125f;
constexpr float mouseStepY = -0.004166667f;
constexpr uint32_t longestFrameMs = 64;
