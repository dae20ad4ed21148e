// Module music: what the rest of the program may use of src/music.
//
// - The song (song.h): a loaded XM module as records, with the player's
//   running state.
// - The loader (xm_loader.h): the embedded module or any XM file's bytes into
//   a Song, read through the byte stream of module_stream.h; freeSong.
// - The player (player.h): the tick routine that turns rows and effects into
//   the mixer's voice settings, and the block renderer that runs ticks and
//   mixer in turn at the exact frame of each tick.
// - The music stream (music_stream.h): the object that plays a song through a
//   looping buffer of the sound device, kept full by its own mixing thread.
//
// Music builds on audio (the mixer and the sound device), never the reverse.
#pragma once

#include "music/module_stream.h"
#include "music/music_stream.h"
#include "music/player.h"
#include "music/song.h"
#include "music/xm_loader.h"
