// The software mixer: up to 32 voices, each playing one 16-bit sample at its
// own rate with its own left and right gain, summed into a stereo float
// accumulator, and the conversion of that accumulator to 16-bit PCM.
//
// Positions and steps are unsigned 32.32 fixed point (Fixed32_32, kept as
// separate whole and fraction words in a voice).
// Neighbouring samples are interpolated linearly. Loop wraps, reflections and
// one-shot ends happen at the exact frame where the boundary is crossed: each
// call is cut into segments that never cross a boundary. A change of gain
// target ramps linearly over 128 frames (at 44100 Hz) so that volume and
// panning changes do not click. There is no master gain: the sum is clipped
// only when it is converted.
//
// Limits: a step must be at least 2^-24 sample and below 256 samples per frame;
// a looped sample must have a non-zero loop length, and its data must hold the
// guard sample and the zeroed samples that MixSample describes.
//
// Threads: one thread at a time mixes (the music stream's mixing thread, or
// the thread that fills its ring while none runs). Whoever drives the voices
// (the module player) writes them only between two mixFrames calls on that
// same thread; nothing locks.
#pragma once

#include <cstdint>

constexpr int mixVoiceCount = 32;

// Loop kinds of a sample, tested as bits.
enum LoopType : uint8_t {
    LoopNone = 1,
    LoopForward = 2,
    LoopBidirectional = 4,
};

// Zeroed samples that follow a sample's data: the interpolation of the last
// frames, and a frame count rounded up past a boundary, read into them.
constexpr int sampleGuardFrames = 8;

// What the mixer plays: signed 16-bit samples with a loop. A voice leaves the
// loop body at loopStart + loopLength (the sample's end when it is not looped)
// and data holds a guard sample there: a copy of the sample at loopStart for a
// forward loop, of the last loop sample for a bidirectional one, 0 unlooped.
struct MixSample {
    int16_t* data;      // length + sampleGuardFrames samples; null when length is 0
    int32_t length;     // samples
    int32_t loopStart;  // samples; 0 when not looped
    int32_t loopLength; // samples; length when not looped
    uint8_t loopType;   // LoopType
};

// The top of the 0..255 gain scale of a voice's targets and gains.
constexpr float gainFull = 255.0f;

enum MixDirection : int32_t {
    DirectionForward = 1,
    DirectionBackward = 2, // only in the return half of a bidirectional loop
};

struct MixVoice {
    // Set by the player.
    int32_t finalVolume;       // 0..255 gain scale (the player's values reach at most 32)
    int32_t finalPanning;      // 0..255, 0 = all to the right (second) sample of a frame
    uint32_t startOffset;      // sample index where the next trigger starts; consumed by the trigger
    const MixSample* sample;   // null = silent, skipped; the mixer clears it at a one-shot end
    uint8_t leftTarget;        // gain target 0..255 of the first (left) sample of a frame
    uint8_t rightTarget;       // gain target 0..255 of the second (right) sample
    uint32_t positionWhole;    // 32.32 position (Fixed32_32), whole part: a sample index
    uint32_t positionFraction; //  ... and fraction part
    uint32_t stepFraction;     // 32.32 step, source samples per output frame: fraction part
    int32_t stepWhole;         //  ... and whole part, 0..255
    int32_t direction;         // MixDirection; the mixer turns it at bidirectional loops
    // The mixer's own gain ramp.
    uint8_t rampLeftTarget; // the targets the running ramp was set up for
    uint8_t rampRightTarget;
    uint8_t leftGain; // gains in force, 0..255
    uint8_t rightGain;
    float leftGainStep; // per-frame change during a ramp; 1.0 = gain 255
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

// Rounds 2 x frames floats to the nearest integer (ties to even), clips them to
// -32768..32767 and stores them as 16-bit samples. Does nothing for frames
// below 1 or a null pointer.
void convertToPcm16(int16_t* destination, const float* source, int32_t frames);
