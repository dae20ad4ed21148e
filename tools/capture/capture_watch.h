// What a capture site notes of its shared game beside the trace: when its own
// steering was pressed and when each player's paddles began to move on its
// screen (how late a press shows, here and on the other sites), the nudge a
// test asks for, and the session's figures at the end.
#pragma once

#include <cstdio>
#include <string>

#include "netplay/netplay.h"

struct SiteWatch {
    FILE* moves = nullptr;
    PaddleControl last[maxPlayers]{}; // each player's paddles as last shown
    bool moving[maxPlayers]{};
    long nudgeAt = -1;
    long stalls = 0;        // frames that waited for the others, being as far ahead as the window allows
    long stepCpuUs = 0;     // processor time spent stepping, the silent re-steps included
    long playMs = 0;        // wall time from the game's start here to its end
};

// False when the moves file cannot be written.
bool openWatch(SiteWatch& watch, const std::string& movesPath, long nudgeAt);
void closeWatch(SiteWatch& watch);

// The input read before frame: a steering key pressed or the mouse moved is a
// press, logged as "press FRAME MICROSECONDS".
void notePress(SiteWatch& watch, long frame, const FrameInput& input);
// Steps the next frame when it may be (advanceRoom), counting the processor
// time it took.
bool stepTimed(SiteWatch& watch, RoomSite& room, FrameDrawing& drawing);
// Frame has just been stepped and is about to be shown: a player whose paddles
// move now and did not on the frame before is logged as "moved PLAYER FRAME
// MICROSECONDS". The nudge is made here.
void noteShown(SiteWatch& watch, RoomSite& room, long frame);

// "netplay frames=N rollbacks=R stepped-again=S longest=L stalls=W
// hash-frame=F hash=H cpu-ms=C step-cpu-ms=D play-ms=P" on stdout. F is the newest
// multiple of hashIntervalFrames that every site has confirmed once each has
// shown N frames, whatever the others did meanwhile, so the sites' H compare.
void printFigures(const SiteWatch& watch, const RoomSite& room);
