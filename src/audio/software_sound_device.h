// A sound device done in software: buffers live in memory and mixSoundDevice
// sums every playing buffer into interleaved stereo S16 at softwareOutputRate.
// A platform backend (src/platform/sdl_audio) calls mixSoundDevice from its
// audio callback; tests call it directly.
//
// Resampling: each buffer's play position is a 32.32 frame count stepped by
// its own rate ÷ softwareOutputRate, with linear interpolation between frames.
// Mono buffers go to both channels. The sum is clipped to 16 bits.
//
// Threads. Any thread may create, release, lock and play buffers while another
// thread mixes. Every buffer's play state (position, step, flags) sits behind a
// short spinlock of that buffer; the mixer holds it while it mixes that buffer
// (at most one callback's worth of frames, a few microseconds). Lock hands out
// a staging copy of the locked bytes and Unlock copies them into the played
// bytes under the same spinlock, so the mixer sees a region either before or
// after a write, never half-written, and no byte is shared unguarded between
// the writer and the mixer. The device's table of buffers sits behind a
// device spinlock that the mixer holds for a whole mix, so releaseBuffer
// cannot free a buffer the mixer is reading. mixSoundDevice never allocates
// and never blocks on anything but those spinlocks (which yield their time
// slice only when a holder has been preempted).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/sound_device.h"
#include "data/fixed_point.h"

constexpr uint32_t softwareOutputRate = 44100; // frames per second, stereo S16
constexpr int softwareBufferLimit = 64;        // buffers one device holds at once
constexpr uint32_t softwareMinFrequency = 100;
constexpr uint32_t softwareMaxFrequency = 200000;

// A busy-wait lock for the few words of state the mixer shares.
struct SpinLock {
    std::atomic<bool> held{false};
    void lock();
    void unlock() { held.store(false, std::memory_order_release); }
};

struct SoftwareSoundBuffer final : SoundBuffer {
    SoftwareSoundBuffer(const PcmFormat& format, uint32_t bytes);

    bool lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
              uint32_t* size2) override;
    void unlock(void* region1, uint32_t size1, void* region2, uint32_t size2) override;
    void play(bool looping) override;
    void stop() override;
    void setCurrentPosition(uint32_t byteOffset) override;
    uint32_t getCurrentPosition() override;
    void setFrequency(uint32_t samplesPerSecond) override;

    // Fixed at creation.
    PcmFormat format;
    uint32_t bytes;
    uint32_t frames;
    uint32_t frameBytes;                // 2 for mono, 4 for stereo
    std::unique_ptr<int16_t[]> samples; // what the mixer plays, under guard
    std::unique_ptr<int16_t[]> staging; // what lock hands out, owned by the locking thread

    // Under guard.
    SpinLock guard;
    bool playing = false;
    bool looping = false;
    Fixed32_32 position = 0; // frames
    uint32_t startFrame = 0; // where a one-shot play begins again: the position last set
    Fixed32_32 step = 0;     // frames per output frame
    uint32_t frequency = 0;  // frames per second
};

struct SoftwareSoundDevice final : SoundDevice {
    ~SoftwareSoundDevice() override;
    // Mono or stereo, 16 bits, softwareMinFrequency..softwareMaxFrequency, a
    // whole number of frames; null otherwise or when the device is full.
    SoundBuffer* createBuffer(const PcmFormat& format, uint32_t bytes) override;
    void releaseBuffer(SoundBuffer* buffer) override;

    SpinLock guard; // guards buffers; held by the mixer for a whole mix
    SoftwareSoundBuffer* buffers[softwareBufferLimit] = {};
};

// Writes frames stereo frames (left, right) of the sum of every playing buffer
// into output, and moves their play positions on. Safe to call from an audio
// callback: no allocation, no blocking work.
void mixSoundDevice(SoftwareSoundDevice& device, int16_t* output, uint32_t frames);
