// What the game offers: the state of play, one frame of play and drawing, the
// plain step that replays and play across machines run, and the few
// operations start-up needs.
//
// A frame (runFrame) is a step and a drawing: the step (beginStep, then
// finishStep) applies the latched input and runs the rules in their order,
// noting what each drawing pass is to be handed and the sounds it started; the
// drawing (drawFrame) draws what the step noted and changes nothing. The game
// draws through the renderer (render/render.h), sounds through audio and
// restarts the music through the module player, only after a step; it knows
// nothing of the platform beyond what a frame is handed.
//
// Threads: everything here runs on one thread at a time (the game thread, or
// whatever drives frames: bounzer-capture, the page, tests).
#pragma once

#include <cstdint>

#include "game/frame_record.h"
#include "game/game_state.h"
#include "game/input.h"
#include "game/rules_id.h"

enum FrameOutcome {
    FrameShown,
    FrameDropped,  // beginScene failed: only the keys, the time step and the movement requests were taken
    FrameEndedRun, // a key ended the run before anything else of the frame ran
};

// One frame of local play. Needs graphicsDevice. A failed beginScene drops
// the rest of the frame: no rules, no drawing, no Present.
FrameOutcome runFrame(const FrameInput& input);

// The first part of a step: the keys, the time step, the movement requests
// and the controllers. False when a key ended the run.
bool beginStep(const FrameInput& input);
// The rest of the step: the rules in the frame's order, noting the drawing.
void finishStep(FrameDrawing& drawing);
// A whole step without a device: beginStep and finishStep. Its sounds wait in
// frameSounds for playFrameSounds, or for the next step to drop them.
bool stepGame(const FrameInput& input);
// Every drawing pass of a step, from what it noted. Needs graphicsDevice.
void drawFrame(const FrameDrawing& drawing);
// Plays the effects and starts the music section the last step cued, in order.
void playFrameSounds();

// What a player does, as where their paddles go (game/steering.cpp): the
// movement requests of the arrows, W/A/S/D (by their levels, over ms) and the
// mouse; a human controller moved by a request relative to the camera; a
// steering key's level after a key event.
void movementRequests(const KeyLevels& keys, CursorPoint cursor, int32_t ms, ControlInput requests[3]);
void steerPaddle(PaddleControl& paddle, const ControlInput& request, const Vector3& cameraOffset);
void trackKeyLevel(KeyLevels& levels, const KeyEvent& event);
// Every pad's movement request over ms together, each direction no faster
// than a held key's (game/pads.cpp): how a site sharing a game steers its
// player by pad, whichever controller the shared menu gave that player.
ControlInput padsRequest(const PadInput (&pads)[maxPads], int32_t ms);

// The whole state that decides later frames, as a value: a copy saves it and
// restoreState puts it back (with the menu lines' digits it implies).
void restoreState(const GameState& saved);
// The same, but the view (the view mode and the camera's targets) stays as it
// is now: a site sharing a game keeps its own view when it goes back.
void restoreStateKeepingView(const GameState& saved);
// A canonical 64-bit hash of a state: its fields in a fixed order, floats as
// their bits, little-endian, so every build of the rules agrees. Without the
// view (the view mode and the camera), which sites sharing a game keep each
// for themselves.
uint64_t hashState(const GameState& state, bool withView = true);

// The time the fixed clock stands at for frame n: steps of 17, 17 and 16 ms,
// exactly 60 frames a second in whole milliseconds.
uint32_t fixedStepTime(uint64_t frame);

// What the frame in progress played, as a trace wants to see it. Written on
// the thread that runs the frame; read and cleared between frames by whoever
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

// The pads (bit s for pad slot s) whose player's paddle the last step
// missed with: cleared as a step begins; whoever drives the frames hands them
// to the platform to shake.
extern uint8_t frameRumble;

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
// main menu. Keys 1-4 and the menu.
void setViewMode(int mode);
// The ball's start velocity, about (0.000432, 0.000344, 0.000376) units per ms.
void resetBallVelocity();
// Makes the star field from the first random numbers: once, at start-up,
// after the renderer's initScene.
void buildStarField();
