// The sound device on SDL: one output device at 44100 Hz, S16, stereo, whose
// 512-frame callback mixes the software sound device's buffers (SDL's audio
// thread). SDL converts to whatever the hardware takes.
#pragma once

#include "audio/sound_device.h"

// Opens the audio output and returns its device, owned here; null when SDL has
// no audio driver or cannot open a device. Main thread; at most one open at a
// time (a second call returns the open device).
SoundDevice* openSdlSoundDevice();

// Stops the callback, then frees the device and every buffer still in it.
// Callers drop their buffer pointers first. Safe without an open device.
void closeSdlSoundDevice();

// Called on the audio thread with every block of mixed output, right before it
// leaves the callback; null (the default) calls nothing. For measuring how
// soon a sound reaches the output.
using AudioOutputObserver = void (*)(const int16_t* frames, uint32_t frameCount);
void observeSdlAudioOutput(AudioOutputObserver observer);
