#pragma once
// Turns an XM ("Extended Module") file into a Song: patterns unpacked into five-byte cells, instruments with
// their envelopes and auto-vibrato settings, samples converted to signed 16-bit PCM with a guard frame.
//
// Any byte sequence either loads or is refused with a one-line reason; the loader reads through the module
// stream (module_stream.h) with explicit little-endian decoding and checks every count and offset against
// the limits in song.h. Beyond the format it refuses: more than 32 channels, 256 orders, 256 patterns,
// 128 instruments, 16 samples per instrument or 12 envelope points; patterns of 0 or more than 256 rows;
// envelopes in use whose sustain or loop points lie beyond their points, whose times go backwards or whose
// values exceed 64; files that end early; files asking for far more memory than their size explains.
// Loops reaching beyond their sample are cut at its end (a loop starting beyond it is dropped).
//
// Main thread only; loading and freeing never run while the song plays.
#include <cstddef>
#include <cstdint>

#include "music/song.h"

// Loads the embedded module through a stream opened with argument (the game passes 0). Null when it cannot
// be loaded (nothing is left allocated then). The caller owns the song; release it with freeSong.
Song* createSong(int32_t argument = 0);

// Loads an XM file from size bytes at bytes (read during the call only). Null when refused, with the reason
// in *reason unless it is null. Uses the in-memory stream source and sets it back to the embedded module.
Song* loadSongFromMemory(const uint8_t* bytes, size_t size, const char** reason = nullptr);

// Releases the song and everything it owns. False for null. A music stream that plays the song must be
// stopped first (stopSong).
bool freeSong(Song* song);
