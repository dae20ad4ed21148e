// One frame of local play: the latched input, then a step of the rules, then
// its sounds, then the drawing of what the step noted (game/step.cpp,
// game/draw_frame.cpp). A failed beginScene drops the step: the game pauses
// while the device fails.
#include "audio/effects.h"
#include "game/frame_record.h"
#include "game/game.h"
#include "music/music.h"

FrameEvents frameEvents{{}, 0, -1};
FrameSounds frameSounds{{}, 0, -1};

void clearFrameEvents()
{
    frameEvents.effectCount = 0;
    frameEvents.musicStarted = -1;
}

void noteEffect(int effect)
{
    if (frameEvents.effectCount < FrameEvents::maxEffects)
        frameEvents.effects[frameEvents.effectCount] = static_cast<int8_t>(effect);
    ++frameEvents.effectCount;
}

void cueEffect(int effect)
{
    if (frameSounds.cueCount < FrameSounds::maxCues)
        frameSounds.cues[frameSounds.cueCount++] = {static_cast<int8_t>(effect), -1};
}

void cueHit(int wall)
{
    if (frameSounds.cueCount < FrameSounds::maxCues)
        frameSounds.cues[frameSounds.cueCount++] = {static_cast<int8_t>(EffectHit), static_cast<int8_t>(wall)};
}

void playFrameSounds()
{
    for (int i = 0; i < frameSounds.cueCount; ++i) {
        const SoundCue cue = frameSounds.cues[i];
        if (cue.hitWall >= 0)
            setHitPitch(cue.hitWall);
        playEffect(cue.effect);
    }
    if (frameSounds.musicSection >= 0) {
        startSong(gameMusic, gameSong, frameSounds.musicSection); // without a song nothing starts
        frameEvents.musicStarted = frameSounds.musicSection;
    }
    frameSounds.cueCount = 0;
    frameSounds.musicSection = -1;
}

FrameOutcome runFrame(const FrameInput& input)
{
    if (!beginStep(input)) {
        playFrameSounds();
        return FrameEndedRun;
    }
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    if (!device.beginScene()) {
        playFrameSounds(); // the keys' clicks still sound
        return FrameDropped;
    }
    FrameDrawing drawing;
    finishStep(drawing);
    playFrameSounds();
    drawFrame(drawing);
    device.endScene();
    device.present(); // a failure (lost device) is ignored; the device is never reset
    return FrameShown;
}
