/*
 * Keeps each buffer's PCM in memory and sums every playing buffer into 16-bit stereo. Each buffer
 * has two sample arrays: the played one, and a staging copy that lock fills and hands out and
 * unlock copies back. mixSoundDevice holds the device guard for the whole call and walks the table
 * of buffers in chunks of up to 512 frames. For each playing buffer, under that buffer's own
 * guard, it adds interpolated frames into an int32 sum, which is then clipped to 16 bits. Play
 * positions are 32.32 frame counts moved on by the buffer's rate ÷ softwareOutputRate.
 */
#include "audio/software_sound_device.h"

#include <algorithm>
#include <cstring>
#include <thread>

void SpinLock::lock()
{
    // The holders keep it for a few microseconds at most. Threads other than
    // the mixer give up their slice after a while; the mixer only ever waits
    // for one short critical section.
    for (int spins = 0; held.exchange(true, std::memory_order_acquire); ++spins) {
        // Waits with plain loads instead of repeated exchanges, so a waiting thread only reads the
        // flag; once it clears, the outer exchange tries again to take it.
        while (held.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        // Counts lost exchanges, not inner spins: after 1000 of them every further attempt yields
        // once.
        if (spins > 1000)
            std::this_thread::yield();
    }
}

namespace {

// Releases the lock on every way out of a scope, including createBuffer's return from inside its
// loop.
struct Guarded {
    explicit Guarded(SpinLock& lock) : lock(lock) { lock.lock(); }
    ~Guarded() { lock.unlock(); }
    SpinLock& lock;
};

// 22050 Hz gives a step of 0.5, so each buffer frame lasts two output frames.
Fixed32_32 stepFor(uint32_t frequency)
{
    return ratioToFixed32_32(frequency, softwareOutputRate);
}

// memcpy offsets count bytes while the arrays hold int16, so callers index through this byte view.
uint8_t* bytesOf(const std::unique_ptr<int16_t[]>& samples)
{
    return reinterpret_cast<uint8_t*>(samples.get());
}

} // namespace

// Both arrays start zeroed. A stereo buffer of 4000 bytes has 1000 frames and 2000 samples.
SoftwareSoundBuffer::SoftwareSoundBuffer(const PcmFormat& format, uint32_t bytes)
    : format(format), bytes(bytes), frames(bytes / (2u * format.channels)), frameBytes(2u * format.channels),
      samples(new int16_t[bytes / 2]()), staging(new int16_t[bytes / 2]()), step(stepFor(format.samplesPerSecond)),
      frequency(format.samplesPerSecond)
{
}

bool SoftwareSoundBuffer::lock(uint32_t offset, uint32_t count, void** region1, uint32_t* size1, void** region2,
                               uint32_t* size2)
{
    *region1 = nullptr;
    *region2 = nullptr;
    *size1 = 0;
    *size2 = 0;
    // A count of 0 locks the whole buffer from its start, whatever offset was passed.
    if (count == 0) {
        offset = 0;
        count = bytes;
    }
    if (offset >= bytes || count > bytes)
        return false;
    // Bytes before the end go in the first region and the rest wrap to the start. For 1000 bytes,
    // offset 900 and count 300 give 100 bytes at 900 and 200 bytes at 0.
    uint32_t first = std::min(count, bytes - offset);
    Guarded held(guard);
    // Staging gets the played bytes, so a caller writing only part of a region leaves the rest
    // unchanged when unlock copies it back. This line copies nothing when the range does not wrap.
    std::memcpy(bytesOf(staging) + offset, bytesOf(samples) + offset, first);
    std::memcpy(bytesOf(staging), bytesOf(samples), count - first);
    *region1 = bytesOf(staging) + offset;
    *size1 = first;
    if (count > first) {
        *region2 = bytesOf(staging);
        *size2 = count - first;
    }
    return true;
}

void SoftwareSoundBuffer::unlock(void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    Guarded held(guard);
    // A null or empty region is skipped, which is the usual case for region2.
    for (auto [region, size] : {std::pair{region1, size1}, std::pair{region2, size2}}) {
        if (!region || size == 0)
            continue;
        uintptr_t start = reinterpret_cast<uintptr_t>(bytesOf(staging));
        uintptr_t at = reinterpret_cast<uintptr_t>(region);
        // Only regions this buffer handed out are copied back.
        if (at < start || at - start > bytes || size > bytes - (at - start))
            continue;
        std::memcpy(bytesOf(samples) + (at - start), region, size);
    }
}

// The position is left alone: a one-shot buffer that ended was already rewound to startFrame by
// the mixer.
void SoftwareSoundBuffer::play(bool loop)
{
    Guarded held(guard);
    playing = true;
    looping = loop;
}

void SoftwareSoundBuffer::stop()
{
    Guarded held(guard);
    playing = false;
}

// Offsets round down to a frame: stereo offset 10 gives frame 2. startFrame also changes, so later
// one-shot plays begin here.
void SoftwareSoundBuffer::setCurrentPosition(uint32_t byteOffset)
{
    if (byteOffset >= bytes)
        return;
    Guarded held(guard);
    startFrame = byteOffset / frameBytes;
    position = wholeToFixed32_32(startFrame);
}

uint32_t SoftwareSoundBuffer::getCurrentPosition()
{
    Guarded held(guard);
    // The fraction of the position is dropped.
    return wholePart(position) * frameBytes;
}

void SoftwareSoundBuffer::setFrequency(uint32_t samplesPerSecond)
{
    // Clamped before the guard is taken: 50 becomes 100.
    uint32_t rate = std::clamp(samplesPerSecond, softwareMinFrequency, softwareMaxFrequency);
    Guarded held(guard);
    frequency = rate;
    step = stepFor(rate);
}

SoftwareSoundDevice::~SoftwareSoundDevice()
{
    for (SoftwareSoundBuffer*& buffer : buffers) {
        delete buffer;
        buffer = nullptr;
    }
}

SoundBuffer* SoftwareSoundDevice::createBuffer(const PcmFormat& format, uint32_t bytes)
{
    bool channelsOk = format.channels == 1 || format.channels == 2;
    if (!channelsOk || format.bitsPerSample != 16 || format.samplesPerSecond < softwareMinFrequency ||
        format.samplesPerSecond > softwareMaxFrequency || bytes == 0 || bytes % (2u * format.channels) != 0)
        return nullptr;
    // Allocated before the guard is taken, so a mix in progress is not held up by new.
    auto* buffer = new SoftwareSoundBuffer(format, bytes);
    {
        Guarded held(guard);
        for (SoftwareSoundBuffer*& slot : buffers) {
            if (!slot) {
                slot = buffer;
                return buffer;
            }
        }
    }
    // Every one of the 64 slots is taken.
    delete buffer;
    return nullptr;
}

void SoftwareSoundDevice::releaseBuffer(SoundBuffer* buffer)
{
    if (!buffer)
        return;
    bool found = false;
    {
        Guarded held(guard);
        for (SoftwareSoundBuffer*& slot : buffers) {
            if (slot == buffer) {
                // Only pointers found in the table are deleted, so a stranger or an already
                // released buffer is not freed.
                slot = nullptr;
                found = true;
            }
        }
    }
    // The mixer holds the device guard for a whole mix, so it is done with the buffer.
    if (found)
        delete static_cast<SoftwareSoundBuffer*>(buffer);
}

namespace {

// Keeps the sum on the stack at 1024 int32, 4 KiB.
constexpr uint32_t mixChunk = 512; // frames summed at a time

// Adds up to frames frames of buffer into sum (two int32 per frame) and moves
// its position on. Called with the buffer's guard held.
void mixBuffer(SoftwareSoundBuffer& buffer, int32_t* sum, uint32_t frames)
{
    const int16_t* samples = buffer.samples.get();
    const uint32_t channels = buffer.format.channels;
    const Fixed32_32 end = wholeToFixed32_32(buffer.frames);
    Fixed32_32 position = buffer.position;
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t frame = wholePart(position);
        uint32_t fraction = fractionPart(position);
        const int16_t* here = samples + frame * channels;
        int32_t left = here[0];
        // A mono buffer reads its one sample twice, feeding both channels.
        int32_t right = here[channels - 1];
        if (fraction != 0) {
            // The frame after the last is the first when looping, else the last held.
            uint32_t nextFrame = frame + 1 < buffer.frames ? frame + 1 : (buffer.looping ? 0 : frame);
            const int16_t* next = samples + nextFrame * channels;
            left += scaleByFraction(next[0] - left, fraction);
            right += scaleByFraction(next[channels - 1] - right, fraction);
        }
        sum[2 * i] += left;
        sum[2 * i + 1] += right;
        position += buffer.step;
        if (position >= end) {
            if (!buffer.looping) {
                buffer.playing = false;
                // The rest of this chunk stays silent for the buffer, which then waits at its
                // start frame for the next play.
                position = wholeToFixed32_32(buffer.startFrame);
                break;
            }
            // Looping keeps the overshoot: with 1000 frames, 1000.25 becomes 0.25, and any larger
            // step is wrapped the same way.
            position %= end;
        }
    }
    buffer.position = position;
}

} // namespace

void mixSoundDevice(SoftwareSoundDevice& device, int16_t* output, uint32_t frames)
{
    int32_t sum[2 * mixChunk];
    Guarded heldDevice(device.guard);
    while (frames > 0) {
        uint32_t chunk = std::min(frames, mixChunk);
        // Each chunk starts from zero because the sum holds only one chunk.
        std::fill(sum, sum + 2 * chunk, 0);
        for (SoftwareSoundBuffer* buffer : device.buffers) {
            if (!buffer)
                continue;
            Guarded held(buffer->guard);
            if (buffer->playing)
                mixBuffer(*buffer, sum, chunk);
        }
        for (uint32_t i = 0; i < 2 * chunk; ++i)
            output[i] = int16_t(std::clamp(sum[i], -32768, 32767));
        output += 2 * chunk;
        frames -= chunk;
    }
}
