// The power-up item, the sparks and the game-over explosion.
//
// All on the game thread, at fixed points between the draws of a frame
// (game/frame.cpp): the catch test before each paddle is drawn, the particle
// steps before their drawing, the item step around the item's drawing.
#pragma once

#include "game/game.h"

// Places the item 6 units out on a random line through the centre and draws
// its type, drawing again while the type would be pointless for the ball's speed.
void launchBonus();

// The catch test for wall 0..5, whose paddle stands at paddleCentre with the
// owner's half-size `size`. A catch applies the item's effect, sounds, sets the
// caption, knocks the paddle and relaunches the item.
void catchBonus(int wall, const Vector3& paddleCentre, float size);

// Lets every player's paddle size drift back toward 0.3.
void relaxPaddleSizes();
// Moves the item and relaunches it when it has flown too far.
void stepBonus();

// Fills the next group of 128 sparks from the ball.
void sparkBurst();
// Fills all 2048 explosion particles from the ball.
void explosionStart();
// Moves every spark, with gravity.
void stepSparks();
// Shrinks both spark groups' point sizes by 1 %: once per frame, after the
// sparks are drawn.
void shrinkSparks();
// Moves every explosion particle, with gravity.
void stepExplosion();
// Ages the caption of the last caught item while it is shown.
void ageBonusCaption();
