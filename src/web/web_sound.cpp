/*
 * Backs the page's audio output with a single software sound device. openWebSoundDevice asks the
 * page's glue to open output and only then creates the device. webMixAudio mixes into that device
 * each time the output asks and returns planar floats. closeWebSoundDevice undoes both steps. The
 * device pointer and the two scratch arrays are shared file state, so each returned block is
 * overwritten by the next mix.
 */
#include "web/web_sound.h"

#include <emscripten/emscripten.h>

#include "audio/software_sound_device.h"
#include "game/game.h"
#include "music/music.h"

namespace {

SoftwareSoundDevice* openDevice = nullptr;
// Interleaved stereo straight from the device, two shorts per frame, hence twice the frame limit.
int16_t mixed[2 * webMixLimit];
// Left plane in the first webMixLimit floats and right plane after it; this is the layout
// webMixAudio's return value points at.
float planes[2 * webMixLimit];

} // namespace

SoundDevice* openWebSoundDevice()
{
    if (openDevice)
        return openDevice;
    const int opened =
        EM_ASM_INT({ return Module.openAudioOutput($0, $1) ? 1 : 0; }, softwareOutputRate, webMixLimit);
    if (!opened)
        return nullptr;
    openDevice = new SoftwareSoundDevice;
    return openDevice;
}

void closeWebSoundDevice()
{
    if (!openDevice)
        return;
    EM_ASM({ Module.closeAudioOutput(); });
    delete openDevice;
    openDevice = nullptr;
}

void runSoundAhead()
{
    if (openDevice)
        EM_ASM({ Module.runAudioAhead($0); }, webRunAheadFrames);
}

EMSCRIPTEN_KEEPALIVE float* webMixAudio(int32_t frames)
{
    if (!openDevice || frames <= 0)
        return nullptr;
    // Clamped so that neither array above can overflow, whatever the page asks for.
    if (frames > webMixLimit)
        frames = webMixLimit;
    mixSoundDevice(*openDevice, mixed, uint32_t(frames));
    // The cursor moved on: render again every music block it has left.
    if (gameMusic.song != nullptr)
        keepStreamFull(gameMusic);
    // Maps the 16-bit range onto -1..1: -32768 becomes exactly -1.0, and 32767 lands just under
    // 1.0.
    constexpr float scale = 1.0f / 32768.0f;
    for (int32_t i = 0; i < frames; ++i) {
        planes[i] = float(mixed[2 * i]) * scale;
        planes[webMixLimit + i] = float(mixed[2 * i + 1]) * scale;
    }
    return planes;
}
