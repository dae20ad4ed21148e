// A shared game on the desktop (bounzer --join): the game thread of a site of
// a room on bounzer-relay, in place of the local one. It waits in the room
// with a notice in the game's font, then steps the shared game on the fixed
// clock, predicting the others and stepping again when they differ, and shows
// why the game stopped when it does.
#pragma once

#include <string>

// The room to join: "ws://HOST:PORT/" makes a new one, "ws://HOST:PORT/CODE"
// joins one. Set before runProgram(platform, joinThread).
void setJoinAddress(const std::string& url);

// The game thread's routine for a shared game. Returns the exit status that
// tells how it ended (netplay/room.h: left by choice or the game ended 0, out
// of sync 1, could not join 2, connection lost 3); the window stays open with
// the reason until the player closes it or presses Escape.
int joinThread();

// Where to keep the shared game as a replay (bounzer --join URL --record
// FILE): its log, every site's input of every confirmed frame, written when
// the game ends; "" for nowhere.
void setJoinRecording(const std::string& path);

// A shared game's replay watched again (bounzer --replay FILE of a log): the
// game thread's routine. It steps the log on the fixed clock, drawing each
// frame, until its end or Escape; returns 0, 1 where a hash differs from the
// logged one, 2 when the file is no log of this build's rules.
bool isSharedReplayFile(const std::string& path);
void setSharedReplay(const std::string& path);
int sharedReplayThread();
