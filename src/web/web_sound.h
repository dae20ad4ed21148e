// The sound device in the page: the software sound device (audio/
// software_sound_device) mixed into Web Audio.
//
// The page's audio output (web_audio.js: an AudioWorklet, or a
// ScriptProcessor where there is none) asks for blocks of mixed output
// through webMixAudio whenever what it holds runs low. Each request first mixes
// every playing buffer (music stream and effects) at 44100 Hz, which moves their
// play cursors on, then renders the music blocks the stream's cursor has left:
// the work the desktop's mixing thread does every 5 ms, done here each time the
// output asks, on the page's one thread. The output starts with the page's
// first key press or click, as browsers require.
//
// Threads: the browser's main thread only.
#pragma once

#include <cstdint>

#include "audio/sound_device.h"

// Opens the page's audio output (suspended until the first user gesture) and
// returns its device, owned here; null without Web Audio. At most one open at
// a time (a second call returns the open device).
SoundDevice* openWebSoundDevice();
// Closes the output and frees the device and every buffer still in it.
void closeWebSoundDevice();
// Mixes webRunAheadFrames more into the output at once, before the page's
// thread is held up for long, so that the output does not run dry meanwhile.
// Does nothing while the output is not running.
void runSoundAhead();
constexpr int32_t webRunAheadFrames = 44100;

extern "C" {
// Mixes frames stereo frames (at most webMixLimit) and returns them as two
// planes of floats, left then right, valid until the next call; null without
// a device. Called from the page's audio glue.
float* webMixAudio(int32_t frames);
}

constexpr int32_t webMixLimit = 16384;
