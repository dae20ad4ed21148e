// Latency from a key press to the first sample of its sound leaving the audio
// callback: Enter in the main menu goes through windowProc, which plays the
// menu effect on the real SDL backend; the output observer notes the first
// block in which the effect's play cursor has moved, that is the block that
// carries its first sample. (The menu effect itself begins with 41 ms of
// silence, so the first audible sample comes that much later by design.) SDL's
// dummy driver runs the callback in real time, as a sound card would.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "game/game.h"
#include "platform/sdl_audio.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<int64_t> heardAt{0};   // ns since the clock's epoch; 0 while nothing was heard
SoundBuffer* menuBuffer = nullptr; // effect buffers are made in effect order

void listen(const int16_t*, uint32_t)
{
    if (heardAt.load(std::memory_order_relaxed) == 0 && menuBuffer->getCurrentPosition() != 0)
        heardAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
}

} // namespace

int main(int, char**)
{
    if (!SDL_getenv("SDL_AUDIODRIVER"))
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDevice* device = openSdlSoundDevice();
    if (!device || !createEffectBuffers(device)) {
        std::fprintf(stderr, "no sound device\n");
        return 1;
    }
    soundDevice = device;
    menuBuffer = static_cast<SoftwareSoundDevice*>(device)->buffers[EffectMenu];
    observeSdlAudioOutput(listen);
    gameState.menuLevel = MenuMain;

    const int presses = 100;
    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        // Let the previous sound end, then press at an arbitrary point of the callback's period.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + (i * 7) % 12));
        menuBuffer->stop();
        menuBuffer->setCurrentPosition(0);
        heardAt.store(0);
        const auto pressed = Clock::now();
        windowProc(MessageKeyDown, KeyReturn);
        windowProc(MessageKeyUp, KeyReturn);
        while (heardAt.load(std::memory_order_acquire) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto heard = Clock::time_point(Clock::duration(heardAt.load()));
        ms.push_back(std::chrono::duration<double, std::milli>(heard - pressed).count());
    }
    observeSdlAudioOutput(nullptr);
    releaseEffectBuffers();
    closeSdlSoundDevice();

    std::sort(ms.begin(), ms.end());
    std::printf("key press to the effect's first sample leaving the audio callback, %d presses\n", presses);
    std::printf("  median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (goal: under 15 ms)\n", ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
    std::printf("  (the callback mixes 512 frames, 11.6 ms at 44100 Hz)\n");
    return 0;
}
