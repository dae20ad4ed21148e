// The music stream: one looping 16-bit stereo buffer of the sound device, cut
// into a ring of 100 blocks of about 20 ms, kept full by a mixing thread.
//
// The mixing thread looks at the buffer's play cursor every 5 ms and renders
// again every block the cursor has left: the song's ticks at the exact frame
// where each falls, the mixer between them (the block renderer, player.h),
// then the conversion to PCM. The music heard was therefore rendered almost a
// whole ring (about two seconds) earlier; startSong renders the whole ring at
// once so that a new section is heard without waiting for the ring to drain.
//
// A MusicStream owns its buffer, its ring of floats, its mixing thread and the
// handshake with that thread; its fields are its own, to be read (by tests)
// but written only by the functions below.
//
// Threads: open and close run on the main thread at start-up and shutdown;
// startSong and stopSong on one thread at a time (the game thread, or the main
// thread at shutdown). While the mixing thread runs it alone touches the song,
// the channels, the voices, nextBlock and the accumulator. Rendering a block
// allocates nothing: startSong allocates the accumulator, stopSong frees it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/audio.h"

struct Song;

constexpr int32_t blockLengthMs = 20;    // nominal length of one block
constexpr int32_t streamLengthMs = 1000; // the ring holds twice this

// Frames per block at rate frames per second: the nominal length plus 3,
// rounded down to a multiple of 4 (884 at 44100 Hz, 444 at 22050 Hz).
constexpr int32_t blockFramesFor(int32_t rate)
{
    return (rate * blockLengthMs / 1000 + 3) & ~3;
}

struct MusicStream {
    MusicStream() = default;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;
    ~MusicStream(); // stops the song; the buffer is left to closeMusicStream, before its device goes

    int32_t outputRate = 0; // frames per second
    // Ring geometry, from outputRate: 884, 88400 and 100 at 44100 Hz.
    int32_t blockFrames = 0;
    int32_t ringFrames = 0;
    int32_t ringBlocks = 0;
    SoundDevice* device = nullptr; // the device that made buffer
    SoundBuffer* buffer = nullptr; // the looping buffer; null when there is none

    Song* song = nullptr; // the song the mixing thread drives; null when stopped
    // Two floats per frame (left, right), ringFrames frames, 16-byte aligned;
    // block k mixes into frames k * blockFrames onwards. Null when no song plays.
    float* accumulator = nullptr;
    void* accumulatorAllocation = nullptr; // what accumulator lies in, for freeing
    int32_t nextBlock = 0;                 // the next block to render, 0 .. ringBlocks - 1

    std::thread mixThread; // joinable while a mixing thread runs
    std::mutex stopMutex;  // guards stopRequested
    std::condition_variable stopSignal;
    bool stopRequested = false; // asks the mixing thread to end
};

// Sets the rate and the ring geometry for rate (frames per second), opens the
// looping buffer (16-bit stereo at that rate) on device and starts it, and
// readies the mixer for the rate. False when device is null or refuses the buffer: there is then no
// music output (the geometry is set all the same). Closes what was open first.
bool openMusicStream(MusicStream& stream, int32_t rate, SoundDevice* device);
// Stops the song, if one plays, then stops and releases the buffer, if any.
void closeMusicStream(MusicStream& stream);

// (Re)starts song at order-table position order: stops the mixing thread,
// resets the song and channels, renders the whole ring in the calling thread
// and starts a new mixing thread. False for a null song (nothing changes) or
// when the stream has no ring.
bool startSong(MusicStream& stream, Song* song, int32_t order);
// Ends the mixing thread and frees the accumulator. The buffer keeps looping
// its last ring. Does nothing when no song plays.
void stopSong(MusicStream& stream);

// One polling pass: renders the blocks the buffer's play cursor has left.
// The mixing thread makes one every 5 ms; a platform where no mixing thread
// can start (startSong goes on without one) makes them itself. Returns how
// many blocks it rendered.
int32_t keepStreamFull(MusicStream& stream);
// The same for a play cursor at cursorBytes.
int32_t renderDueBlocks(MusicStream& stream, uint32_t cursorBytes);
