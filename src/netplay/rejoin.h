#pragma once
// Joining a game that runs: a site that lost its connection (or a page that
// was reloaded) joins the room again with the same code and takes back the
// player of a site that left, the one that left first; with none left to
// take, it watches. The host decides and says so in a Seat stamped with the
// next frame of its own input, so every site hands the player over at that
// frame; once the host has confirmed that frame it sends the newcomer its log
// of the game so far in CatchUp pieces, and the newcomer steps it without
// drawing and plays on. Each site that plays also sends the newcomer again
// the frames of its own input from the Seat's frame, which may have left
// before the newcomer was in the room. Watchers send nothing: nobody waits
// for them.
//
// Plain code without a transport, as the room it serves (netplay/room.h).
#include <cstdint>
#include <utility>
#include <vector>

#include "netplay/messages.h"

// Sites that watch, at most, besides the players.
constexpr int maxWatchers = 4;

struct RoomLateJoin {
    // At the host: the catch-ups still to send, in the order their Seats went.
    struct CatchUpDue {
        uint16_t site = 0;
        uint32_t frame = 0;
        std::vector<uint8_t> bytes; // the log as it was once frame was logged
        size_t sent = 0;
    };
    std::vector<CatchUpDue> due;
    std::vector<uint16_t> watchers;
    uint32_t leftAs[maxNetSites]{}; // by place in the Welcome: 1 for the first site to leave, 2 the next ...
    uint32_t leavings = 0;
    int pieceTokens = 0; // pieces the host may send now without crowding the relay's limit

    // At a site that joined a running game.
    bool seated = false;
    SeatMessage seat;
    std::vector<uint8_t> bytes; // the host's log, as its pieces come
    uint32_t bytesIn = 0;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> held; // what the others said meanwhile
    bool caughtUp = false; // the session began from a catch-up
    uint32_t caughtUpFrames = 0;
    // A watcher's inputs further ahead than the session keeps (nobody waits
    // for a watcher, so the players may be well ahead of it), by site.
    std::vector<InputMessage> ahead[maxNetSites];
};

struct RoomSite;
struct RelayEvent;

// The host: a Hello came while the game runs.
void admitLateSite(RoomSite& room, uint16_t from);
// Every site: the host's Seat.
void takeSeat(RoomSite& room, uint16_t from, const SeatMessage& seat);
// The newcomer: a piece of the game so far.
void takeCatchUpPiece(RoomSite& room, uint16_t from, const CatchUpMessage& piece);
// The newcomer, before its game began: keeps what the others say until it
// has caught up. True when kept.
bool holdForCatchUp(RoomSite& room, const RelayEvent& event);
// A peer's Input that starts past what this site holds: on a site that caught
// up, the frames between come again (sent to it alone), so it waits for them
// rather than taking the peer for broken. True when it is to be set aside.
bool inputPastGap(const RoomSite& room, uint16_t from, const InputMessage& input);
// A watcher: keeps a player's Input to hand to the session as it steps
// (takeInputsAhead). True when kept.
bool keepInputAhead(RoomSite& room, uint16_t from, const InputMessage& input);
void takeInputsAhead(RoomSite& room);
// The host: sends the catch-ups whose frame is logged, a few pieces a frame.
void sendCatchUps(RoomSite& room);
// A site left the room: a catch-up or a watcher's place no longer waits.
void lateSiteLeft(RoomSite& room, uint16_t site);
