// Camera, the ball's light and the scene material.
//
// The eye sits on the line from the ball through cameraFocus, on the far side
// of the focus, cameraDistance away from it; the focus and the distance ease
// toward targets chosen by the view mode. The one light is a point light on
// the ball. Camera fields live in GameState; the matrices, the material and
// the light here.
//
// Threads: setViewMode may run on the main thread (keys 1-4) while the game
// thread runs the rest; it writes only atomic GameState fields.
#pragma once

#include "render/graphics_device.h"

// Row-vector view transform, rebuilt each frame by buildViewMatrix.
extern Matrix viewMatrix;
// Constant: clip x = x, clip y = 1.5 y, depth 0, w = z + 1 (the centre of
// projection one unit behind the eye).
extern Matrix projectionMatrix;
// Colour comes only from emissive (written by each pass) plus the light's specular term.
extern Material sceneMaterial;
// Point light at the ball: bluish specular, range 2, attenuation 1 / (0.5 d^2).
extern Light ballLight;

// Renderer start-up, once, after the device exists: light, view matrix's
// constant column, textures, star field.
void initScene();
// End of the ball step: renews the view-mode-2 focus target, the offset and the eye.
void followBall();
// viewMatrix from cameraOffset and cameraEye.
void buildViewMatrix();
// After Present, once per frame: eases focus and distance by frameMs; runs the
// intro timer (8192 ms, then MenuPlay).
void easeCamera();
// mode AND 3: 0 centre/near, 1 centre/far, 2 behind the ball's flight/near,
// 3 the -z wall/far. Also writes the mode's digit into the main menu.
void setViewMode(int mode);
// Hands sceneMaterial to the device.
void applySceneMaterial();
