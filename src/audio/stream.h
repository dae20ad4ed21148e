// The music stream: one looping 16-bit stereo buffer of the sound device, cut
// into a ring of 100 blocks of about 20 ms, kept full by the mixing thread.
//
// The mixing thread looks at the buffer's play cursor every 5 ms and renders
// again every block the cursor has left: the song's ticks at the exact frame
// where each falls, the mixer between them, then the conversion to PCM. The
// music heard was therefore rendered almost a whole ring (about two seconds)
// earlier; startSong renders the whole ring at once so that a new section is
// heard without waiting for the ring to drain.
//
// Threads: initAudioStream and releaseAudioStream run on the main thread at
// start-up and shutdown; startSong and stopSong on one thread at a time (the
// game thread, or the main thread through freeSong at shutdown). While a
// mixing thread runs it alone touches the song, the channels, the voices,
// nextBlock and the accumulator; start and stop hand over through the three
// flags below. renderBlock allocates nothing: startSong allocates the
// accumulator, stopSong frees it.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/sound_device.h"

struct Song;

constexpr int32_t blockLengthMs = 20;    // nominal length of one block
constexpr int32_t streamLengthMs = 1000; // the ring holds twice this

// Output rate in frames per second (44100); the player's steps and tick
// lengths come from it.
extern int32_t outputRate;
extern PcmFormat streamFormat;
// The looping music buffer; null when there is none.
extern SoundBuffer* streamBuffer;
// Ring geometry, from outputRate: 884, 88400 and 100 at 44100 Hz.
extern int32_t blockFrames;
extern int32_t ringFrames;
extern int32_t ringBlocks;
// Two floats per frame (left, right), ringFrames frames, 16-byte aligned;
// block k mixes into frames k * blockFrames onwards. Null when no song plays.
extern float* mixAccumulator;
// The next block to render, 0 .. ringBlocks - 1.
extern int32_t nextBlock;
// The song the mixing thread drives; null when stopped.
extern Song* currentSong;

// Start/stop handshake; each read with acquire, written with release.
extern std::atomic<uint8_t> stopRequested; // asks the mixing thread to end
extern std::atomic<uint8_t> rendering;     // set by the mixing thread around each block
extern std::atomic<uint8_t> threadExited;  // set while no mixing thread runs

// Called first thing on each new mixing thread to ask for time-critical
// priority; null skips it. The platform sets it at start-up (failure is fine).
extern void (*raiseMixThreadPriority)();

// Sets outputRate, the format and the ring geometry for rate (frames per
// second), then opens the looping buffer on device and starts it. False when
// device is null or refuses the buffer: there is then no music output.
bool initAudioStream(int32_t rate, SoundDevice* device);
// Stops and releases the music buffer, if any. After the song is stopped.
void releaseAudioStream();

// (Re)starts song at order-table position order: stops the mixing thread,
// resets the song and channels, renders the whole ring in the calling thread
// and starts a new mixing thread. False for a null song (nothing changes) or
// when the stream was never opened.
bool startSong(Song* song, int32_t order);
// Ends the mixing thread and frees the accumulator; stops whatever song plays.
// False for a null song. The buffer keeps looping its last ring.
bool stopSong(Song* song);

// Renders block nextBlock into the buffer and advances nextBlock.
void renderBlock();
// Runs song's ticks and the mixer for frames frames into region (2 floats a
// frame, cleared first), keeping song->samplesUntilTick across calls. The
// block renderer's core, usable without a sound device.
void mixBlock(Song* song, float* region, int32_t frames);
// One polling pass of the mixing thread for a play cursor at cursorBytes:
// renders the blocks the cursor has left. Returns how many it rendered.
int32_t renderDueBlocks(uint32_t cursorBytes);
// The mixing thread's routine.
int mixThreadMain();
