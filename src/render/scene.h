// The view and projection transforms, the ball's light and the scene
// material: what every pass of a frame shares. Render's own header.
//
// Threads: game thread only (initScene at start-up, before it exists).
#pragma once

#include "render/graphics_device.h"

// Constant: clip x = x, clip y = 1.5 y, depth 0, w = z + 1 (the centre of
// projection one unit behind the eye).
constexpr Matrix projectionMatrix{1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
// Colour comes only from emissive (written by each pass) plus the light's
// specular term; specular and power are written by the arena pass each frame.
extern Material sceneMaterial;
// Point light at the ball: bluish specular, range 2, attenuation 1 / (0.5 d^2).
// Set up by initScene; the arena pass moves it to the ball.
extern Light ballLight;

// The row-vector view transform of an eye at cameraEye looking along
// -cameraOffset. The right axis is always horizontal; with the ball straight
// above or below the focus it is zero and the picture collapses for that frame.
Matrix viewMatrixFor(const Vector3& cameraOffset, const Vector3& cameraEye);
// Hands sceneMaterial to the device.
void applySceneMaterial();
