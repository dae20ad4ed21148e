#include "audio/sound_device.h"

SoundDevice* soundDevice = nullptr;
