/*
 * Storage for the global device pointer and the priority hook, both null at start.
 */
#include "audio/audio.h"

SoundDevice* soundDevice = nullptr;
void (*raiseMixThreadPriority)() = nullptr;
