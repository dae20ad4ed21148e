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

// Answers --help or -h anywhere among argv[1..] (usage and help on stdout: status 0) and fewer than least or
// more than most arguments after the subcommand's name (usage on stderr: status 2); -1 when neither.
int answerHelpOrUsage(const char* usage, const char* help, int argc, char** argv, int least, int most);

// A subcommand that plays a module over a span (render, play): its words for --help and usage errors, how
// many arguments come before its options (the module first), and whether it takes --loop.
struct SongCommand {
    const char* name;
    const char* usage;
    const char* help;
    int leading;
    bool takesLoop;
};

// What its command line asked for, with the song loaded.
struct SongRequest {
    Song* song = nullptr; // free with freeSong
    SongSpan span;
    bool loop = false;
};

// Reads command's arguments (argv[1] the module: FILE.xm or --embedded), loads the song and checks it has
// the span's order. Returns -1 to go on with request.song, or the exit status to end with: 0 once --help is
// answered, 2 for a usage error, 1 when the module is refused or has no such order (each said on stderr).
int openSongRequest(const SongCommand& command, int argc, char** argv, SongRequest& request);

// Subcommands: argv[0] is the subcommand's name; they return the process exit status. Play is a program of
// its own, bounzer-xm-play, which bounzer-xm starts for `play`: it alone links the sound output.
int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runPlay(int argc, char** argv);
