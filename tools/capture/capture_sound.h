// A silent sound device for bounzer-capture: buffers hold their bytes but are
// never heard, their play cursors stand still (so the music's mixing thread
// has nothing to do and cannot make two runs differ), and playing one of the
// first six buffers, the effects, is noted in frameEvents. Each buffer keeps the
// playback rate last set, so the trace can tell the rate of a hit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio.h"

struct CaptureSoundBuffer final : SoundBuffer {
    CaptureSoundBuffer(int index, uint32_t bytes, uint32_t frequency) : index(index), data(bytes), frequency(frequency)
    {
    }

    bool lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
              uint32_t* size2) override;
    void unlock(void*, uint32_t, void*, uint32_t) override {}
    void play(bool looping) override;
    void stop() override {}
    void setCurrentPosition(uint32_t) override {}
    uint32_t getCurrentPosition() override { return 0; }
    void setFrequency(uint32_t samplesPerSecond) override { frequency = samplesPerSecond; }

    int index; // creation order
    std::vector<uint8_t> data;
    uint32_t frequency; // samples per second, as created or last set
};

struct CaptureSoundDevice final : SoundDevice {
    SoundBuffer* createBuffer(const PcmFormat& format, uint32_t bytes) override;
    void releaseBuffer(SoundBuffer* buffer) override;
    // The playback rate of the buffer made index-th, 0 when there is none.
    uint32_t frequencyOf(int index) const;

    int created = 0;
    std::vector<std::unique_ptr<CaptureSoundBuffer>> buffers;
};
