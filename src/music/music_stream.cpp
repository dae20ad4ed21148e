/*
 * Keeps a looping sound buffer fed from the module player. openMusicStream sets the ring geometry
 * and the buffer. startSong allocates the float accumulator, renders every block once, and starts
 * a mixing thread. That thread polls the play cursor and re-renders each block the cursor has
 * left, through mixBlock and a PCM16 conversion into the locked buffer region. stopRequested,
 * under stopMutex, is the only state it shares with other threads while it runs. stopSong joins it
 * before freeing the accumulator.
 */
#include "music/music_stream.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "audio/audio.h"
#include "music/player.h"
#include "music/song.h"

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(5);
constexpr uint32_t frameBytes = 4; // 16-bit stereo

// Renders block nextBlock of the song into the buffer and advances nextBlock.
void renderBlock(MusicStream& stream)
{
    // When this returns early, nextBlock does not move. renderDueBlocks checks the same conditions
    // first, so its loop cannot spin on this.
    if (stream.song == nullptr || stream.accumulator == nullptr || stream.ringBlocks < 1)
        return;
    const int32_t k = stream.nextBlock;
    // Block k's floats start at 2 * k * blockFrames; at 44100 Hz, block 3 starts at float 5304.
    float* region = stream.accumulator + 2 * size_t(k) * size_t(stream.blockFrames);
    mixBlock(stream.song, region, stream.blockFrames);
    if (stream.buffer != nullptr) {
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t size1 = 0;
        uint32_t size2 = 0;
        // Each frame takes 4 bytes, so at 44100 Hz block 3 locks 3536 bytes starting at byte
        // 10608.
        if (stream.buffer->lock(uint32_t(k * stream.blockFrames) * frameBytes,
                                uint32_t(stream.blockFrames) * frameBytes, &region1, &size1, &region2, &size2)) {
            convertToPcm16(static_cast<int16_t*>(region1), region, int32_t(size1 / frameBytes));
            stream.buffer->unlock(region1, size1, region2, size2);
        }
    }
    stream.nextBlock = k + 1 == stream.ringBlocks ? 0 : k + 1;
}

void mixThreadMain(MusicStream& stream)
{
    if (raiseMixThreadPriority != nullptr)
        raiseMixThreadPriority();
    // The lock is released around keepStreamFull, so stopSong can set stopRequested without
    // waiting for a render to finish.
    std::unique_lock<std::mutex> lock(stream.stopMutex);
    while (!stream.stopRequested) {
        lock.unlock();
        keepStreamFull(stream);
        lock.lock();
        // A stop request ends the wait at once: a song change runs on the game
        // thread between two frames, where every millisecond shows.
        stream.stopSignal.wait_for(lock, pollInterval, [&] { return stream.stopRequested; });
    }
}

} // namespace

MusicStream::~MusicStream()
{
    stopSong(*this);
}

bool openMusicStream(MusicStream& stream, int32_t rate, SoundDevice* device)
{
    // Closing first also stops any running song and releases the previous buffer.
    closeMusicStream(stream);
    stream.outputRate = rate;
    stream.blockFrames = blockFramesFor(rate);
    // At 44100 Hz this is (1000 / 20) * 884 * 2 = 88400 frames, or 100 blocks. A rate whose
    // blockFrames is 0 leaves ringBlocks at 0, and the open fails.
    stream.ringFrames = (streamLengthMs / blockLengthMs) * stream.blockFrames * 2;
    stream.ringBlocks = stream.blockFrames > 0 ? stream.ringFrames / stream.blockFrames : 0;
    if (device == nullptr || stream.ringBlocks < 1)
        return false;
    const PcmFormat format{2, uint32_t(rate), 16};
    stream.buffer = device->createBuffer(format, uint32_t(stream.ringFrames) * frameBytes);
    if (stream.buffer == nullptr)
        return false;
    stream.device = device;
    stream.buffer->play(true);
    initMixer(rate);
    return true;
}

void closeMusicStream(MusicStream& stream)
{
    stopSong(stream);
    if (stream.buffer == nullptr)
        return;
    stream.buffer->stop();
    stream.device->releaseBuffer(stream.buffer);
    stream.buffer = nullptr;
    stream.device = nullptr;
}

int32_t keepStreamFull(MusicStream& stream)
{
    return stream.buffer != nullptr ? renderDueBlocks(stream, stream.buffer->getCurrentPosition()) : 0;
}

int32_t renderDueBlocks(MusicStream& stream, uint32_t cursorBytes)
{
    if (stream.ringBlocks < 1 || stream.song == nullptr || stream.accumulator == nullptr)
        return 0; // nothing plays: no block would move on
    // At 44100 Hz, a cursor at byte 10608 is frame 2652, which is block 3; q is then 2.
    const int32_t p = int32_t((cursorBytes / frameBytes) % uint32_t(stream.ringFrames)) / stream.blockFrames;
    const int32_t q = p == 0 ? stream.ringBlocks - 1 : p - 1;
    int32_t rendered = 0;
    // In steady state nextBlock is p. Behind the cursor it catches up to it;
    // across the wrap it catches up only while the cursor stands in block 0 or 1.
    while (stream.nextBlock != p && (stream.nextBlock <= q || (q == 0 && stream.nextBlock != 1))) {
        renderBlock(stream);
        ++rendered;
    }
    return rendered;
}

bool startSong(MusicStream& stream, Song* song, int32_t order)
{
    if (song == nullptr || stream.ringBlocks < 1)
        return false;
    stopSong(stream);
    // No mixing thread runs at this point, so resetting the song and channels races with nothing.
    resetPlayback(song, order, stream.outputRate);
    stream.song = song;
    // The extra 256 bytes leave room to round the start up to 16 bytes; at 44100 Hz, 88400 * 8 =
    // 707200 bytes are used.
    const size_t bytes = size_t(stream.ringFrames) * 2 * sizeof(float) + 256;
    stream.accumulatorAllocation = std::calloc(1, bytes);
    if (stream.accumulatorAllocation == nullptr) {
        stream.song = nullptr;
        return false;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(stream.accumulatorAllocation);
    // Rounds the address up to the next multiple of 16, skipping at most 15 bytes of the slack.
    stream.accumulator = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));
    stream.nextBlock = 0;
    // Runs ringBlocks times, from block 0 until nextBlock wraps back to 0, so the whole ring is
    // filled before the thread starts.
    do
        renderBlock(stream);
    while (stream.nextBlock != 0);
    stream.stopRequested = false; // no mixing thread runs to read it
    try {
        // std::thread throws system_error when no thread can start; keepStreamFull then has to be
        // called from outside.
        stream.mixThread = std::thread(mixThreadMain, std::ref(stream));
    } catch (const std::system_error&) {
        // No thread: the ring keeps what the pre-fill wrote.
    }
    return true;
}

void stopSong(MusicStream& stream)
{
    // Only a started thread is joinable; without one, the function goes straight to freeing.
    if (stream.mixThread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(stream.stopMutex);
            // Setting the flag under the mutex means the thread cannot miss it between checking
            // the predicate and starting to wait.
            stream.stopRequested = true;
        }
        stream.stopSignal.notify_one();
        // The join comes before the free, because the thread may be rendering into the
        // accumulator.
        stream.mixThread.join();
    }
    std::free(stream.accumulatorAllocation);
    stream.accumulatorAllocation = nullptr;
    stream.accumulator = nullptr;
    // With song null, renderBlock and renderDueBlocks return at once until the next startSong.
    stream.song = nullptr;
}
