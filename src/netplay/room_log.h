#pragma once
// A shared game's log: what one site knows for sure of it, the Welcome that
// began it, every site's input of every confirmed frame and this site's own
// hashes, so that the game can be stepped again anywhere, frame for frame,
// and the frame where two sites' logs part found. A site that went out of
// sync keeps its log as a file; bounzer-capture --replay-room steps it again.
//
// Bytes: "BZROOMLG" (8), rulesBuildId:u64 little-endian, then records of
// length:u16 little-endian and that many bytes of one netplay message
// (netplay/messages.h): the Welcome (toSite: the site that wrote the log),
// then, frame after frame, one Input message of that one frame for each
// site in the Welcome's order (an Input with the leaving flag marks the
// first frame a site did not send; from there it has none), with Hash
// messages between frames, and a Seat message where a site came back (from
// its frame that site's inputs follow again, under the relay id it names).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netplay/session.h"

constexpr char roomLogMagic[9] = "BZROOMLG";
// Past this the log stops growing (about 9 hours of three sites) and says so.
constexpr size_t maxRoomLogBytes = size_t{64} << 20;

struct RoomLog {
    std::vector<uint8_t> bytes;
    uint32_t logged = 0; // frames below this are in the log
    bool full = false;
};

// Starts the log of a game the Welcome began; toSite names the writer.
void startRoomLog(RoomLog& log, const WelcomeMessage& welcome);
// Adds the frames the session has confirmed since the last call: each
// frame's inputs in the Welcome's order, a site gone skipped after its mark.
void logConfirmedFrames(RoomLog& log, const NetSession& session);
// Adds one of this site's hashes.
void logHash(RoomLog& log, const HashMessage& hash);
// Adds the host's word that a site came back (written when the host gives it,
// before the frames it takes effect at are logged).
void logSeat(RoomLog& log, const SeatMessage& seat);

// A log read back: the Welcome, each site's inputs by frame (a site gone has
// fewer frames and goneFrom; the frames a site was away before it came back
// hold an input with the leaving flag alone), the writer's hashes, the Seats.
struct RoomLogContents {
    WelcomeMessage welcome;
    std::vector<std::vector<NetFrameInput>> inputs; // by site index, then frame
    std::vector<long> goneFrom;                     // by site index; -1 while playing
    std::vector<HashMessage> hashes;
    std::vector<SeatMessage> seats;
};
// False with why for bytes that are no log of this build's rules, or damaged.
bool readRoomLog(const std::vector<uint8_t>& bytes, RoomLogContents& contents, std::string& why);

// Steps the logged game again from its start, as the site that wrote it did,
// handing each frame to afterFrame (to be shown, traced). Returns the first
// frame whose state's hash differs from the log's, or -1 when all match.
long replayRoomLog(const RoomLogContents& contents, const std::function<void(uint32_t, const FrameDrawing&)>& afterFrame);
// The same into a session of one's own: it starts at frame 0 and waits for
// every input; stepping stops once upTo frames are shown or the log has no
// more. Returns as replayRoomLog.
long stepRoomLog(NetSession& session, const RoomLogContents& contents, uint32_t upTo,
                 const std::function<void(uint32_t, const FrameDrawing&)>& afterFrame);

// Whether the file at path begins as a log of a shared game does (a shared
// game's replay is its log).
bool isRoomLogFile(const std::string& path);

// The log to a file, and back (a file over maxRoomLogBytes is refused unread).
bool saveRoomLog(const RoomLog& log, const std::string& path);
bool loadRoomLog(const std::string& path, RoomLogContents& contents, std::string& why);
