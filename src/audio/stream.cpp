/*
 * Plays music through one looping device buffer split into a ring of blocks. initAudioStream sizes
 * the ring and opens the buffer. startSong resets the song, allocates the float accumulator,
 * renders the whole ring, then starts a mixing thread that polls the play cursor and renders again
 * each block the cursor has left. mixBlock fills a block's slice of the accumulator, and
 * renderBlock converts it into the buffer through lock and unlock. stopSong ends the thread
 * through stopRequested, rendering and threadExited before it frees the accumulator, and startSong
 * calls it first.
 */
#include "audio/stream.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "audio/mixer.h"
#include "music/module_stream.h"
#include "music/player.h"
#include "music/song.h"

int32_t outputRate;
PcmFormat streamFormat;
SoundBuffer* streamBuffer;
int32_t blockFrames;
int32_t ringFrames;
int32_t ringBlocks;
float* mixAccumulator;
int32_t nextBlock;
Song* currentSong;
std::atomic<uint8_t> stopRequested{0};
std::atomic<uint8_t> rendering{0};
std::atomic<uint8_t> threadExited{1};
void (*raiseMixThreadPriority)() = nullptr;

namespace {

SoundDevice* streamDevice;      // the device that made streamBuffer
void* accumulatorAllocation;    // what mixAccumulator lies in, for freeing
std::thread mixThread;          // not joinable when none runs

// At 44100 Hz, 5 ms is about a quarter of a 884-frame block.
constexpr auto pollInterval = std::chrono::milliseconds(5);
// The mixing thread sees a stop request within one poll, so the stopping
// thread looks often: a song change runs on the game thread between two
// frames, and a longer wait shows as a stall whenever a menu opens or closes.
constexpr auto exitPollInterval = std::chrono::milliseconds(1);

} // namespace

bool initAudioStream(int32_t rate, SoundDevice* device)
{
    installModuleCallbacks();
    // A second call replaces the earlier buffer instead of keeping two.
    releaseAudioStream();
    outputRate = rate;
    streamFormat = PcmFormat{2, uint32_t(rate), 16};
    // Rounds up to a multiple of 4: 882 + 3 = 885 becomes 884.
    blockFrames = (rate * blockLengthMs / 1000 + 3) & ~3;
    // 50 blocks per second, times two: 88400 frames and 100 blocks.
    ringFrames = (streamLengthMs / blockLengthMs) * blockFrames * 2;
    ringBlocks = blockFrames > 0 ? ringFrames / blockFrames : 0;
    if (device == nullptr || ringBlocks < 1)
        return false;
    // Four bytes per stereo 16-bit frame: 353600 bytes.
    streamBuffer = device->createBuffer(streamFormat, uint32_t(ringFrames) * 4);
    if (streamBuffer == nullptr)
        return false;
    streamDevice = device;
    streamBuffer->play(true);
    initMixer(outputRate);
    return true;
}

void releaseAudioStream()
{
    if (streamBuffer == nullptr)
        return;
    streamBuffer->stop();
    streamDevice->releaseBuffer(streamBuffer);
    streamBuffer = nullptr;
    streamDevice = nullptr;
}

void mixBlock(Song* song, float* region, int32_t frames)
{
    std::memset(region, 0, sizeof(float) * 2 * size_t(frames > 0 ? frames : 0));
    int32_t left = song->samplesUntilTick;
    int32_t done = 0;
    while (done < frames) {
        if (left <= 0) {
            if (song->tickCallback != nullptr)
                song->tickCallback(song);
            // A non-positive samplesPerTick counts as 1, so the loop always advances.
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        // With 300 frames left before a tick and samplesPerTick 882, a 884-frame block mixes 300,
        // ticks, mixes 584 and carries 298.
        const int32_t chunk = left < frames - done ? left : frames - done;
        mixFrames(region + 2 * size_t(done), chunk);
        done += chunk;
        left -= chunk;
    }
    song->samplesUntilTick = left;
}

void renderBlock()
{
    if (currentSong == nullptr || mixAccumulator == nullptr || ringBlocks < 1)
        return;
    const int32_t k = nextBlock;
    float* region = mixAccumulator + 2 * size_t(k) * size_t(blockFrames);
    mixBlock(currentSong, region, blockFrames);
    if (streamBuffer != nullptr) {
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t size1 = 0;
        uint32_t size2 = 0;
        // A block never crosses the ring's end, since the ring is exactly ringBlocks blocks, so
        // only region1 is filled.
        if (streamBuffer->lock(uint32_t(k * blockFrames) * 4, uint32_t(blockFrames) * 4, &region1, &size1, &region2,
                               &size2)) {
            convertToPcm16(static_cast<int16_t*>(region1), region, int32_t(size1 / 4));
            streamBuffer->unlock(region1, size1, region2, size2);
        }
    }
    nextBlock = k + 1 == ringBlocks ? 0 : k + 1;
}

int32_t renderDueBlocks(uint32_t cursorBytes)
{
    if (ringBlocks < 1)
        return 0;
    // Cursor byte 17680 is frame 4420, in block 5; with nextBlock 3, blocks 3 and 4 are rendered.
    const int32_t p = int32_t((cursorBytes / 4) % uint32_t(ringFrames)) / blockFrames;
    const int32_t q = p == 0 ? ringBlocks - 1 : p - 1;
    int32_t rendered = 0;
    // In steady state nextBlock is p. Behind the cursor it catches up to it;
    // across the wrap it catches up only while the cursor stands in block 0 or 1.
    while (nextBlock != p && (nextBlock <= q || (q == 0 && nextBlock != 1))) {
        // Lets stopSong wait for a block that is half rendered.
        rendering.store(1, std::memory_order_release);
        renderBlock();
        rendering.store(0, std::memory_order_release);
        ++rendered;
    }
    return rendered;
}

int mixThreadMain()
{
    if (raiseMixThreadPriority != nullptr)
        raiseMixThreadPriority();
    while (!stopRequested.load(std::memory_order_acquire)) {
        if (streamBuffer != nullptr)
            renderDueBlocks(streamBuffer->getCurrentPosition());
        std::this_thread::sleep_for(pollInterval);
    }
    threadExited.store(1, std::memory_order_release);
    return 0;
}

bool startSong(Song* song, int32_t order)
{
    if (song == nullptr || ringBlocks < 1)
        return false;
    stopSong(song);
    resetPlayback(song, order);
    currentSong = song;
    // 8 bytes per frame, two floats, plus slack so that rounding the address up to 16 still leaves
    // the whole ring.
    const size_t bytes = size_t(ringFrames) * 8 + 256;
    accumulatorAllocation = std::calloc(1, bytes);
    if (accumulatorAllocation == nullptr) {
        currentSong = nullptr;
        return false;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(accumulatorAllocation);
    mixAccumulator = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));
    nextBlock = 0;
    // nextBlock starts at 0 and comes back to 0, so this renders all ringBlocks blocks on the
    // calling thread.
    do
        renderBlock();
    while (nextBlock != 0);
    // Cleared before the thread exists, so a stopSong that follows waits for it to exit.
    threadExited.store(0, std::memory_order_release);
    stopRequested.store(0, std::memory_order_release);
    try {
        mixThread = std::thread(mixThreadMain);
    } catch (const std::system_error&) {
        // No thread: the ring keeps what the pre-fill wrote.
        threadExited.store(1, std::memory_order_release);
    }
    return true;
}

bool stopSong(Song* song)
{
    if (song == nullptr)
        return false;
    stopRequested.store(1, std::memory_order_release);
    // Waits out any block being rendered before the accumulator is freed.
    while (rendering.load(std::memory_order_acquire))
        std::this_thread::yield();
    if (mixThread.joinable()) {
        while (!threadExited.load(std::memory_order_acquire))
            std::this_thread::sleep_for(exitPollInterval);
        mixThread.join();
    }
    // Freeing happens only after the thread has joined, so nothing still writes the accumulator.
    std::free(accumulatorAllocation);
    accumulatorAllocation = nullptr;
    mixAccumulator = nullptr;
    currentSong = nullptr;
    return true;
}
