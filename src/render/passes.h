// The draw passes of one frame and the device states around them.
//
// The frame loop calls them in this order, between beginScene and endScene:
//   setFrameStatesBeforeScene (before beginScene), setFrameStates,
//   [stepBall, buildViewMatrix, view and projection transforms],
//   drawArenaPass, drawPaddlesPass, drawReflectionsPass, drawPointsPass,
//   drawBonus, [drawTextPass, runMenu], setClosingStates.
// There is no depth buffer, so this order alone decides what covers what;
// every pass after the arena blends onto the picture. Device states persist
// from pass to pass and frame to frame: the arena pass relies on the texture
// the closing states unbound, and the reflection pass on the texture factor
// as the text pass left stage 0's second colour argument.
// Some game steps run inside the passes (power-up catch, particle steps, the
// game-over timer, the power-up item step) at fixed points between draws.
//
// Threads: game thread only. No device result is tested: a failed call only
// spoils the picture of that frame.
#pragma once

#include "render/graphics_device.h"

// State the passes own (read by tests).
extern Matrix paddleMatrix;     // world matrix of the paddle being drawn
extern Matrix reflectionMatrix; // texture transform of the wall reflections
extern float reflectionSide;    // -1 or +1: which face of the pair is next
extern Matrix bonusMatrix;      // world matrix of the power-up item
extern Material bonusMaterial;  // only its emissive colour is ever non-zero

// Clears the target to black (colour only).
void setFrameStatesBeforeScene();
// After a successful beginScene: clamp addressing, specular on, no culling.
void setFrameStates();
// The arena box: dark blue faces, bright blue edges, lit by the ball.
void drawArenaPass();
// The six paddles in their owners' colours; the power-up catch test runs per wall.
void drawPaddlesPass();
// The ball's glow mirrored onto each wall, while no game-over explosion runs.
void drawReflectionsPass();
// One face of the current pair at the spot where the ball mirrors toward the
// eye. n, p, q: the ball across the pair, along the texture's v and u; en, ep,
// eq: the eye likewise. Advances currentBatch by one face.
void drawWallReflection(float n, float p, float q, float en, float ep, float eq);
// Point sprites: ball, stars, explosion, sparks (with their steps).
void drawPointsPass();
// The spinning power-up item in its type's colour (with its step).
void drawBonus();
// Leaves the device as the next frame's arena pass expects it.
void setClosingStates();
