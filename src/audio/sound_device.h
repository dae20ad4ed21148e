// The sound device: secondary buffers of PCM that the device mixes together
// into its output.
//
// A buffer holds signed 16-bit little-endian PCM, mono or stereo, at any rate.
// Its play cursor advances at the buffer's own rate (changed by setFrequency,
// which changes pitch and duration together) and wraps at its end when the
// buffer loops; a one-shot buffer stops at its end and, played again, starts
// from the position last set.
//
// Threads: buffers are played from the main thread (menu keys) and the game
// thread, the music stream is locked and written by the mixing thread, and the
// device mixes on its own thread. Every operation is safe from any thread.
#pragma once

#include <cstdint>

struct PcmFormat {
    uint16_t channels;         // 1 or 2
    uint32_t samplesPerSecond; // frames per second
    uint16_t bitsPerSample;    // 16
};

struct SoundBuffer {
    virtual ~SoundBuffer() = default;

    // Write access to bytes [offset, offset + bytes) of the buffer, wrapping at
    // its end: the second region is null (and its size 0) unless the range
    // wraps. bytes 0 locks the whole buffer. False leaves both regions null.
    virtual bool lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
                      uint32_t* size2) = 0;
    virtual void unlock(void* region1, uint32_t size1, void* region2, uint32_t size2) = 0;

    virtual void play(bool looping) = 0;
    virtual void stop() = 0;
    virtual void setCurrentPosition(uint32_t byteOffset) = 0;
    // The play cursor in bytes.
    virtual uint32_t getCurrentPosition() = 0;
    virtual void setFrequency(uint32_t samplesPerSecond) = 0;
};

struct SoundDevice {
    virtual ~SoundDevice() = default;

    // Null when refused. The buffer starts silent and stopped at position 0.
    virtual SoundBuffer* createBuffer(const PcmFormat& format, uint32_t bytes) = 0;
    // Stops and frees a buffer; null is ignored.
    virtual void releaseBuffer(SoundBuffer* buffer) = 0;
};

// The device effects and music play through; null without one.
extern SoundDevice* soundDevice;
