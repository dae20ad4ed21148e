// Audio output: what the rest of the program may use of src/audio.
//
// - The sound device (sound_device.h): the seam to the platform's sound
//   output, buffers of PCM that it plays and mixes; and a sound device done in
//   software (software_sound_device.h) that platform backends and tests build on.
// - The software mixer (mixer.h): up to 32 voices, each playing a MixSample at
//   its own 32.32 step with linear interpolation, loops and gain ramps, summed
//   into a float accumulator and converted to clipped 16-bit PCM.
// - The sound effects (effects.h): six effects synthesised once by a
//   fixed-point modular synthesizer and played through one buffer each.
//
// Audio knows nothing of songs: the module player (src/music) drives the
// mixer's voices, and the music stream there feeds a sound-device buffer.
#pragma once

#include "audio/effects.h"
#include "audio/mixer.h"
#include "audio/software_sound_device.h"
#include "audio/sound_device.h"

// Raises the calling thread to the highest priority the platform gives, for a
// thread that must keep a sound buffer fed (the music's mixing thread calls it
// first thing). Null skips it. The platform sets it when it makes its sound
// device; refusal is fine.
extern void (*raiseMixThreadPriority)();
