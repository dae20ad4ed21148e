// For tests and measurements of a shared game's pace on the desktop:
// BOUNZER_PICTURES_PER_SECOND=N holds the drawing to N pictures a second, as
// on a machine where a picture takes 1/N s to draw, and the site then says
// once a second on stdout how its game keeps time:
//   bounzer: pace frames=F ms=T pictures=P
// F frames stepped in the T ms since the game began here, P pictures drawn
// meanwhile. Without the variable nothing is held or said.
#pragma once

#include <cstdint>

struct DrawingHold {
    uint32_t pictureMs = 0; // 0: not held
    bool begun = false;
    uint32_t begunAt = 0; // ms, when the game began here
    uint32_t saidAt = 0;
    long pictures = 0;
};

DrawingHold drawingHoldFromEnvironment();
// After a picture drawn from startMs: the rest of its held time passes.
void holdPicture(DrawingHold& hold, uint32_t startMs);
// Once the game has begun, the pace line about every second.
void sayPace(DrawingHold& hold, uint32_t frames, uint32_t nowMs);
