// The rules of play: controllers, ball flight, bounces, hits and misses,
// scoring, the paddles' knock-back springs and the game-over timer.
//
// Everything works on the global gameState and runs on the game thread, in
// every phase of play: behind the menus the computer plays the rally and its
// bounces score and sound like any others.
#pragma once

#include "game/game.h"

// Moves the three human controllers by this frame's movement requests,
// relative to the camera, and sets the computer controller from the ball.
// Runs first in each frame, before the ball moves.
void updateControllers();

// Advances the ball by frameMs, bouncing on the planes at +-0.9 and testing
// each wall's paddle, then lets the camera follow and steps the springs.
void stepBall();

// The consequences of one bounce on wall 0..5: points, sound, sparks, the
// start of the game-over explosion, and the speed-up in play.
void paddleEvent(bool hit, int wall);

// One step of every paddle's knock-back spring; per frame, not scaled by time.
void stepPaddleSprings();

// While the explosion runs: advances gameOverTimer and, past 4, returns to the
// main menu with the ball at the centre.
void stepGameOverTimer();

// Where wall 0..5's paddle stands: its controller's in-wall coordinates and
// its knocked-back position along the wall's axis.
Vector3 paddleCentre(int wall);

bool ballBelowMaxSpeed(); // squared speed below 3.5e-6 (units per ms)^2
bool ballAboveMinSpeed(); // squared speed above 7e-7

// Limits a paddle coordinate to -0.8 .. 0.8; a NaN becomes 0.8.
void clampPaddleCoordinate(float& p);
// -1 or +1 by the sign of x; 0 for 0 and NaN.
float signOf(float x);
// -1 when x > 0, +1 otherwise (0, negative values and NaN): the rim of a
// paddle sends the ball away from its centre.
float signAway(float x);
