#pragma once
// Shared parts of bounzer-xm's subcommands. Each subcommand lives in its own file and is listed in main.cpp.
#include "music/music.h"

// Loads FILE.xm, or the game's embedded module for "--embedded". On refusal prints one line
// "bounzer-xm: SOURCE: reason" to stderr and returns null. Free the song with freeSong.
Song* loadSongArgument(const char* source);

// Subcommands: argv[0] is the subcommand's name; they return the process exit status.
int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
