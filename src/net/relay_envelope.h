#pragma once
// The envelope between bounzer-relay and the sites of a room: every WebSocket message is one binary
// envelope, its first byte the kind, integers little-endian. The relay never looks inside a payload.
//
// relay -> site
//   Joined      0x01  version:u8 (=relayProtocolVersion)  room:10 bytes (ASCII, Crockford base32, upper case)
//                     you:u16  count:u8  ids:count x u16 (every site in the room in join order, you last)
//   PeerJoined  0x02  site:u16
//   PeerLeft    0x03  site:u16
//   From        0x04  sender:u16  payload (the rest of the message, 0..maxPayloadBytes)
// site -> relay
//   Send        0x10  target:u16 (0 = every other site of the room)  payload (the rest)
//
// Site ids start at 1 and grow in join order within a room and are never reused there, so the lowest id
// present is the site that has been in the room longest (the host). A Send to a site that is not (or no
// longer) in the room is dropped without a word: it may have just left.
//
// Plain code: no platform includes, so the relay, the desktop game and the page compile the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t relayProtocolVersion = 1;

enum EnvelopeKind : uint8_t {
    EnvelopeJoined = 0x01,
    EnvelopePeerJoined = 0x02,
    EnvelopePeerLeft = 0x03,
    EnvelopeFrom = 0x04,
    EnvelopeSend = 0x10,
};

constexpr size_t roomCodeLength = 10;
constexpr uint16_t everySite = 0; // a Send's target: all the others
// Three players, four who watch, and one coming back before its old connection is seen gone.
constexpr int maxSitesPerRoom = 8;
// The largest whole message the relay takes from a site; a larger one closes that site (close code 1009).
constexpr size_t maxSendBytes = 1024;
constexpr size_t sendHeaderBytes = 3;
constexpr size_t fromHeaderBytes = 3;
constexpr size_t maxPayloadBytes = maxSendBytes - sendHeaderBytes;

// WebSocket close codes the relay closes a site with; the close frame's reason says more in words.
enum RelayCloseCode : uint16_t {
    CloseGoingAway = 1001,     // the relay is shutting down
    CloseBadMessage = 1008,    // not a Send envelope, a flood of messages, a message left unfinished, or a
                               // site that reads too slowly
    CloseTooBig = 1009,        // a message over maxSendBytes
    CloseRelayFull = 1013,     // the relay holds its most connections; try again later (or another relay)
    CloseRoomFull = 4001,      // the room already holds maxSitesPerRoom sites
    CloseBadRoomCode = 4002,   // the path is neither "/", "/new" nor "/" and a room code
    CloseNoSuchRoom = 4003,    // a well-formed code that names no open room
    CloseRoomExhausted = 4004, // the room has handed out every site id
    // The relay is stopping and takes no new room; its open rooms go on. Not 1012: libwebsockets' client
    // takes 1012-1015 for a protocol error and reports 1002.
    CloseRestarting = 4005,
    CloseAddressFull = 4006,   // the client's address holds its most connections
    CloseTooManyGuesses = 4007, // the client's address named too many codes of no room; it waits
};

struct JoinedMessage {
    std::string room;
    uint16_t you = 0;
    std::vector<uint16_t> present; // join order, you last
};

struct FromMessage {
    uint16_t sender = 0;
    const uint8_t* payload = nullptr; // points into the decoded message
    size_t payloadSize = 0;
};

struct SendMessage {
    uint16_t target = everySite;
    const uint8_t* payload = nullptr; // points into the decoded message
    size_t payloadSize = 0;
};

// Encoders append to out; the site encoder refuses a payload over maxPayloadBytes (returns false).
void encodeJoined(const JoinedMessage& joined, std::vector<uint8_t>& out);
void encodePeerJoined(uint16_t site, std::vector<uint8_t>& out);
void encodePeerLeft(uint16_t site, std::vector<uint8_t>& out);
void encodeFrom(uint16_t sender, const uint8_t* payload, size_t size, std::vector<uint8_t>& out);
bool encodeSend(uint16_t target, const uint8_t* payload, size_t size, std::vector<uint8_t>& out);

// Decoders take one whole message and return false for anything not exactly that kind, well formed.
bool decodeJoined(const uint8_t* bytes, size_t size, JoinedMessage& joined);
bool decodePeerSite(const uint8_t* bytes, size_t size, EnvelopeKind kind, uint16_t& site); // PeerJoined, PeerLeft
bool decodeFrom(const uint8_t* bytes, size_t size, FromMessage& from);
bool decodeSend(const uint8_t* bytes, size_t size, SendMessage& send);
