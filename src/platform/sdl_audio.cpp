/*
 * Opens one SDL audio output whose callback mixes a SoftwareSoundDevice into each block and then
 * hands that block to an observer, if one is set. openSdlSoundDevice starts SDL's audio subsystem
 * only when nothing has yet, and closeSdlSoundDevice quits it only when this file started it. The
 * file-level pointers hold the single open device, and the observer is atomic because the audio
 * thread reads it.
 */
#include "platform/sdl_audio.h"

#include <SDL2/SDL.h>

#include <atomic>

#include "audio/software_sound_device.h"

namespace {

SDL_AudioDeviceID openDevice = 0;
SoftwareSoundDevice* openSoftwareDevice = nullptr;
bool initialisedAudio = false; // whether this file started SDL's audio subsystem
std::atomic<AudioOutputObserver> outputObserver{nullptr};

void audioCallback(void* userdata, Uint8* stream, int len)
{
    auto* device = static_cast<SoftwareSoundDevice*>(userdata);
    // len is in bytes and a stereo S16 frame takes 4 of them, so a 2048-byte block is 512 frames.
    mixSoundDevice(*device, reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
    if (AudioOutputObserver observer = outputObserver.load(std::memory_order_acquire))
        observer(reinterpret_cast<const int16_t*>(stream), uint32_t(len) / 4);
}

} // namespace

SoundDevice* openSdlSoundDevice()
{
    if (openSoftwareDevice)
        return openSoftwareDevice;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        initialisedAudio = true;
    }
    auto* device = new SoftwareSoundDevice;
    SDL_AudioSpec wanted{};
    wanted.freq = int(softwareOutputRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = audioCallback;
    wanted.userdata = device;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts our format to the hardware's.
    openDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    // Undoes everything done so far, so that a later call starts from scratch.
    if (openDevice == 0) {
        delete device;
        if (initialisedAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialisedAudio = false;
        return nullptr;
    }
    openSoftwareDevice = device;
    // SDL opens devices paused; the callback starts only once openSoftwareDevice already names the
    // device.
    SDL_PauseAudioDevice(openDevice, 0);
    return device;
}

void closeSdlSoundDevice()
{
    if (!openSoftwareDevice)
        return;
    // Closing waits for a running callback to return.
    SDL_CloseAudioDevice(openDevice);
    openDevice = 0;
    delete openSoftwareDevice;
    openSoftwareDevice = nullptr;
    if (initialisedAudio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialisedAudio = false;
}

void observeSdlAudioOutput(AudioOutputObserver observer)
{
    outputObserver.store(observer, std::memory_order_release);
}
