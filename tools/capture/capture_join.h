// bounzer-capture --join: the capture as one site of a room on bounzer-relay.
// A waiting site steps only frames whose every site's input has arrived, so
// that scripted sessions on several sites give the same trace, frame for
// frame; a predicting site (--rollback) plays as the game does, on the real
// clock, stepping on guesses and stepping again when they prove wrong.
#pragma once

#include <functional>
#include <string>

struct JoinOptions {
    std::string url;  // ws://HOST:PORT/ for a new room (this site hosts), ws://HOST:PORT/CODE to join one
    int sites = 2;    // the host starts once this many sites are in the room
    long frames = 1;
    std::string roomLog; // where to keep this site's log of the game, "" for nowhere
    bool rollback = false; // predict instead of waiting, paced on the real clock
    long nudgeAt = -1;     // a test aid: this site alone changes the shared state at this frame
    std::string moves;     // where to log this site's steering presses and when each player's paddles started moving
    long helloAfterMs = 0; // a test aid: this site's Hello waits this long after it is in the room
};

// Runs the frames: beforeFrame(frame) hands the frame's scripted events to the
// window procedure, afterFrame(frame) writes its trace line and pictures.
// At the end prints one line of the session's figures ("netplay frames=...").
// Every change of the room's notice is printed as it comes, "notice
// LINE|LINE" ("notice" alone once there is none). Escape in the input leaves
// the room as the game's does. Returns the exit status of the room's table
// (0 left or played to the end, 1 out of sync, 2 could not join, 3 lost the
// connection), 1 too when no input came for a minute.
int runJoinedCapture(const JoinOptions& options, const std::function<void(long)>& beforeFrame,
                     const std::function<void(long)>& afterFrame);

// Steps a log of a shared game again (bounzer-capture --replay-room), at most
// frames frames, afterFrame(frame) after each. Returns 0, 1 at the first frame
// whose hash differs from the log's, 2 when the file is no such log.
int replayRoomCapture(const std::string& path, long frames, const std::function<void(long)>& afterFrame);
