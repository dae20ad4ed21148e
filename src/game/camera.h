// The camera's motion. The eye sits on the line from the ball through
// cameraFocus, on the far side of the focus, cameraDistance away from it; the
// focus and the distance ease toward targets chosen by the view mode
// (setViewMode, game/game.h). The same distance runs the intro (held far away
// for 8192 ms) and the goodbye zoom-out (game/menu.h).
//
// Threads: game thread; setViewMode may run on the main thread and writes
// only atomic GameState fields.
#pragma once

// End of the ball step: renews the view-mode-2 focus target, the offset and the eye.
void followBall();
// After Present, once per frame: eases focus and distance by frameMs; in the
// intro holds the distance at 96 and, after 8192 ms of it, starts play.
void easeCamera();
