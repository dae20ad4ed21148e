#pragma once
// Where play stands, seen from a tick routine wrapped around the player's: the output frame at which each
// tick begins, and the first row tick that plays an order and row already played, which ends one pass of
// the song. Runs wherever the song's ticks run (the rendering loop, or the music stream's mixing thread).
#include <cstdint>

#include "music/music.h"

// Called on every row tick, after the player has read the row: frame is the output frame at which the row
// begins, and song's currentOrder and currentRow name it.
using RowStarted = void (*)(const Song& song, int64_t frame);

struct PassWatch {
    bool played[maxOrders * maxRows]; // order and row pairs played so far
    int64_t tickFrame;                // output frame at which the current tick begins
    int64_t endFrame;                 // first frame of the first repeated row; -1 until found
    RowStarted rowStarted;            // null: nobody listens
};

// One song is watched at a time.
extern PassWatch passWatch;

// Starts watching song from output frame 0 with nothing played, and makes the watch the song's tickCallback.
// Call after the song's playback was reset, before its first tick.
void watchPass(Song* song, RowStarted rowStarted);
