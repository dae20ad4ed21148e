#pragma once
// The relay's rooms as plain records, without sockets: which connection is in which room under which site
// id, what each event makes the relay send and to whom, and which connections it closes and why. The
// WebSocket side (relay_server.cpp) turns socket callbacks into these calls and carries out the actions;
// the unit tests and the fuzzer call them directly.
//
// Limits: maxSitesPerRoom sites a room, a whole message of at most limits.maxMessageBytes, a token bucket
// per connection (limits.messagesPerSecond sustained, limits.burstMessages at once; every message costs one
// token, however many pieces it arrives in), a message finished within limits.unfinishedUs of its first
// piece, at most limits.maxConnections connections. Breaking a limit closes only that
// connection, with a close code and a reason; its room hears PeerLeft.
//
// Times are microseconds on any steady clock the caller chooses; nothing here reads a clock.
// One thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/relay_envelope.h"

using ConnectionId = uint32_t;

struct RelayLimits {
    size_t maxMessageBytes = maxSendBytes;
    double messagesPerSecond = 240; // four times the 60 a frame's input needs
    double burstMessages = 480;     // two seconds of a site's inputs caught up after a stall
    size_t maxConnections = 4096;
    int64_t unfinishedUs = 5'000'000; // a site's link may stall, but a message trickled in is an attack
    int64_t delayUs = 0;  // added to every message the relay sends within a room (a test option)
    int64_t jitterUs = 0; // plus a uniform draw in 0..jitterUs
};

// One message for one connection, to be written once releaseUs has come.
struct Delivery {
    ConnectionId to = 0;
    int64_t releaseUs = 0;
    std::vector<uint8_t> bytes;
};

// A connection the relay closes: the socket side sends a close frame with code and reason.
struct Closure {
    ConnectionId who = 0;
    uint16_t code = 0;
    std::string reason;
};

// A room opened or ended, for the relay's log: one line each.
struct RoomRecord {
    std::string code;
    bool opened = false;
    int sites = 0;        // sites that joined it over its life
    int64_t lastedUs = 0; // when it ended: how long it was open
    std::string reason;   // when it ended: why its last site went
};

struct RelayActions {
    std::vector<Delivery> deliveries;
    std::vector<Closure> closures;
    std::vector<RoomRecord> rooms;
};

struct TokenBucket {
    double tokens = 0;
    int64_t lastUs = 0;
};

struct RoomSite {
    ConnectionId connection = 0;
    uint16_t id = 0;
};

struct Room {
    std::string code;
    int64_t openedUs = 0;
    uint16_t nextSite = 1;
    std::vector<RoomSite> sites; // join order
};

struct Connection {
    std::string room;
    uint16_t site = 0;
    TokenBucket bucket;
    std::vector<uint8_t> partial; // a message's fragments received so far
    int64_t messageSinceUs = -1;  // when the unfinished message's first piece came; -1 between messages
    int64_t lastReleaseUs = 0;    // keeps this site's messages in order when delayed by a jitter
};

struct Relay {
    RelayLimits limits;
    std::function<uint64_t()> random; // fresh random bits for room codes and jitter
    char shard = 0;                   // every room code drawn begins with this letter (0: any)
    std::unordered_map<std::string, Room> rooms;
    std::unordered_map<ConnectionId, Connection> connections;
    ConnectionId nextConnection = 1;
    bool draining = false; // stopping: no new rooms, the open ones go on (rejoins too)
};

// A WebSocket opened on path ("/" or "/new": a new room, refused while draining; "/CODE": that room).
// Returns the connection's id; a refused connection gets an id too, a Closure, and is not kept.
ConnectionId connectSite(Relay& relay, std::string_view path, int64_t nowUs, RelayActions& actions);

// One received piece of a message; final says it ends the message.
void receiveFragment(Relay& relay, ConnectionId connection, const uint8_t* bytes, size_t size, bool final,
                     int64_t nowUs, RelayActions& actions);

// When the connection's unfinished message began (-1: none, or no such connection).
int64_t unfinishedSinceUs(const Relay& relay, ConnectionId connection);

// Closes the connection if its message has stayed unfinished for limits.unfinishedUs.
void closeIfUnfinished(Relay& relay, ConnectionId connection, int64_t nowUs, RelayActions& actions);

// The socket is gone (closed by either side). Unknown connections are ignored.
void disconnectSite(Relay& relay, ConnectionId connection, int64_t nowUs, RelayActions& actions);

// The relay closes a connection for a reason found outside this file (a site that reads too slowly).
void closeSite(Relay& relay, ConnectionId connection, uint16_t code, std::string reason, int64_t nowUs,
               RelayActions& actions);
