#pragma once
// Shared parts of bounzer-xm's subcommands (xm_tool.cpp). Each subcommand lives in its own file and is listed
// in main.cpp.
#include <cstdint>

#include "music/music.h"

constexpr int32_t toolRate = 44100;         // frames per second of everything the tool renders or plays
constexpr double longestPassSeconds = 3600; // a pass that never ends is cut here

// Loads FILE.xm, or the game's embedded module for "--embedded". On refusal prints one line
// "bounzer-xm: SOURCE: reason" to stderr and returns null. Free the song with freeSong.
Song* loadSongArgument(const char* source);

// Where and how long to play, from the options render and play share.
struct SongSpan {
    double seconds = -1; // --seconds S; below 0: one pass of the song
    int32_t order = 0;   // --order N: the order-table position to start at
};

enum class OptionResult {
    Taken,
    NotMine,
    Bad
};
// Reads the option at argv[i] if it is --seconds or --order, moving i past its value. Bad: a message naming
// command went to stderr.
OptionResult readSpanOption(const char* command, int argc, char** argv, int& i, SongSpan& span);
// True when the song has the span's order; otherwise says so on stderr, naming source.
bool songHasOrder(const Song& song, const char* source, const SongSpan& span);
// True when argv[1..] holds --help or -h.
bool asksForHelp(int argc, char** argv);

// Subcommands: argv[0] is the subcommand's name; they return the process exit status. Play is a program of
// its own, bounzer-xm-play, which bounzer-xm starts for `play`: it alone links the sound output.
int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runPlay(int argc, char** argv);
