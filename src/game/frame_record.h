// What one step of play leaves for the drawing and for the speakers. The step
// runs the rules in their order and notes, at each point where a frame draws,
// the values as they stood there; the drawing then draws from this record
// alone (and the particles, which nothing moves after they are drawn), so it
// changes no state and a step can run again without drawing or sounding.
#pragma once

#include <cstdint>

#include "game/game_state.h"

struct PaddleDrawing {
    Vector3 centre;
    float size; // the owner's size at this wall's catch test, before a catch
    float red;
    float green;
};

constexpr int maxMenuLines = 5;
constexpr int menuLineBytes = 16; // leading byte, at most 10 glyphs, glyphEnd

struct FrameDrawing {
    // After the ball step
    Vector3 cameraOffset;
    Vector3 cameraEye;
    Vector3 ballPosition;
    PaddleDrawing paddles[wallCount];
    bool ballShown;       // no explosion ran when the ball was drawn
    bool explosionShown;
    float explosionTimer; // as the explosion was drawn, before the timer stepped
    float sparkPointSize[2];
    Vector3 bonusPosition;
    int8_t bonusType;

    // The text layer
    float cameraDistance;
    bool captionShown;
    float captionX;
    float captionTime;
    int8_t captionType;
    uint32_t captionColour;
    int8_t menuLevel; // before the menu ran
    uint32_t playerCount;
    uint8_t playerControl[maxPlayers];
    int32_t playerScore[maxPlayers];
    PlayerColour playerColour[maxPlayers];
    uint8_t padConnected[maxPads];
    float goodbyeScroll;
    // The "ENTER=MENU" hint: not on a site of a shared game whose Enter does
    // nothing there, nor under a notice that takes its place.
    bool statusLineShown = true;

    // The menu lines, as the menu drew them
    uint32_t menuLineCount; // 0 outside the main and options menus
    uint8_t menuLines[maxMenuLines][menuLineBytes];
    float menuLineZoom[maxMenuLines];
    uint32_t menuCursor;
};

// A sound the step started: an effect, and for a hit the wall whose pitch it
// plays at.
struct SoundCue {
    int8_t effect;
    int8_t hitWall; // -1 for anything but a hit
};

struct FrameSounds {
    static constexpr int maxCues = 32;
    SoundCue cues[maxCues];
    int cueCount;         // at most maxCues; later cues of a frame are dropped
    int32_t musicSection; // order of the music section to start, -1 for none
};

// The sounds of the step in progress: cleared as a step begins, played (or
// not, when a step runs again) once it ends.
extern FrameSounds frameSounds;

void cueEffect(int effect);
void cueHit(int wall);

// Applies the frame's keys in order; false when one of them ended the run
// (the frame does not go on then).
bool applyKeys(const FrameInput& input);

// The menu's part of a step: consumes menuSelect, asks for the music
// section, runs the main or options menu and notes the lines it shows.
void runMenu(FrameDrawing& drawing);
// The menu lines runMenu noted, each at its zoom, the cursor's highlighted:
// the first at text height menuFirstLineY, each next one menuLineStepY lower.
void drawMenuLines(const FrameDrawing& drawing);
constexpr float menuFirstLineY = 0.75f;
constexpr float menuLineStepY = 0.4f;
