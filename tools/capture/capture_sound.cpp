/*
 * Keeps the capture's silent buffers: the device owns each buffer it makes and numbers it by
 * creation order, frequencyOf finds a buffer by that number, and a buffer hands out its own bytes
 * as a ring when locked and notes its effect index when played once.
 */
#include "capture_sound.h"

#include <algorithm>

#include "game/frame_loop.h"
#include "game/game_state.h"

bool CaptureSoundBuffer::lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
                              uint32_t* size2)
{
    *region1 = nullptr;
    *region2 = nullptr;
    *size1 = 0;
    *size2 = 0;
    const uint32_t size = static_cast<uint32_t>(data.size());
    if (size == 0 || offset >= size || bytes > size)
        return false;
    // Zero bytes locks the whole buffer, from offset round to it again.
    if (bytes == 0)
        bytes = size;
    // Example: size 100, offset 80, bytes 50 gives 20 bytes at 80 and 30 wrapped to the start.
    const uint32_t first = std::min(bytes, size - offset);
    *region1 = data.data() + offset;
    *size1 = first;
    if (first < bytes) {
        *region2 = data.data();
        *size2 = bytes - first;
    }
    return true;
}

void CaptureSoundBuffer::play(bool looping)
{
    // The effect buffers are made first, in effect order; the music loops.
    if (!looping && index <= EffectBonus)
        noteEffect(index);
}

SoundBuffer* CaptureSoundDevice::createBuffer(const PcmFormat& format, uint32_t bytes)
{
    buffers.push_back(std::make_unique<CaptureSoundBuffer>(created++, bytes, format.samplesPerSecond));
    return buffers.back().get();
}

void CaptureSoundDevice::releaseBuffer(SoundBuffer* buffer)
{
    std::erase_if(buffers, [buffer](const std::unique_ptr<CaptureSoundBuffer>& b) { return b.get() == buffer; });
}

uint32_t CaptureSoundDevice::frequencyOf(int index) const
{
    for (const auto& b : buffers)
        if (b->index == index)
            return b->frequency;
    return 0;
}
