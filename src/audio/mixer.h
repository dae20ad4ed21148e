// The software mixer: up to 32 voices, each playing one 16-bit sample at its
// own rate with its own left and right gain, summed into a stereo float
// accumulator, and the conversion of that accumulator to 16-bit PCM.
//
// Positions and steps are unsigned 32.32 fixed point (whole . fraction).
// Neighbouring samples are interpolated linearly. Loop wraps, reflections and
// one-shot ends happen at the exact frame where the boundary is crossed: each
// call is cut into segments that never cross a boundary. A change of gain
// target ramps linearly over 128 frames (at 44100 Hz) so that volume and
// panning changes do not click. There is no master gain: the sum is clipped
// only when it is converted.
//
// Limits: a step must be at least 2^-24 sample and below 256 samples per frame;
// samples must hold the loader's guard sample and 8 zeroed samples after their
// data; a looped sample must have a non-zero loop length.
//
// Threads: mixFrames and convertToPcm16 run on the mixing thread, or on the
// thread that starts a song while no mixing thread runs. The player writes the
// voices only between two mixFrames calls on that same thread; nothing locks.
#pragma once

#include <cstdint>

struct Sample;

constexpr int mixVoiceCount = 32;

enum MixDirection : int32_t {
    DirectionForward = 1,
    DirectionBackward = 2, // only in the return half of a bidirectional loop
};

struct MixVoice {
    // Set by the player.
    int32_t finalVolume;      // 0..255 gain scale (the player's values reach at most 32)
    int32_t finalPanning;     // 0..255, 0 = all to the right (second) sample of a frame
    uint32_t startOffset;     // sample index where the next trigger starts; consumed by the trigger
    const Sample* sample;     // null = silent, skipped; the mixer clears it at a one-shot end
    uint8_t leftTarget;       // gain target 0..255 of the first (left) sample of a frame
    uint8_t rightTarget;      // gain target 0..255 of the second (right) sample
    uint32_t positionWhole;   // 32.32 position: sample index
    uint32_t positionFraction; //  ... and fraction in 2^-32 sample
    uint32_t stepFraction;    // 32.32 step, source samples per output frame: fraction
    int32_t stepWhole;        //  ... and whole part, 0..255
    int32_t direction;        // MixDirection; the mixer turns it at bidirectional loops
    // The mixer's own gain ramp.
    uint8_t rampLeftTarget;   // the targets the running ramp was set up for
    uint8_t rampRightTarget;
    uint8_t leftGain;         // gains in force, 0..255
    uint8_t rightGain;
    float leftGainStep;       // per-frame change during a ramp; 1.0 = gain 255
    float rightGainStep;
    int32_t rampFramesRemaining; // 0 = no ramp running
};

// Voice i belongs to pattern channel i.
extern MixVoice mixVoices[mixVoiceCount];
// Length of a gain ramp in frames (128 at 44100 Hz) and its reciprocal.
extern int32_t rampFrames;
extern float rampFrameReciprocal;

// Sets the ramp length for the output rate (frames per second, > 0), zeroes
// every voice and gives each a step of exactly 1.0.
void initMixer(int32_t rate);

// Adds frames (stereo frames, left then right) of voices 0..31, in that order,
// into destination. Does nothing for frames below 1.
void mixFrames(float* destination, int32_t frames);

// Mixes frames of one voice into destination; mixFrames calls it for each voice.
void mixVoice(MixVoice& voice, float* destination, int32_t frames);

// Rounds 2 x frames floats to the nearest integer (ties to even), clips them to
// -32768..32767 and stores them as 16-bit samples. Does nothing for frames
// below 1 or a null pointer.
void convertToPcm16(int16_t* destination, const float* source, int32_t frames);
