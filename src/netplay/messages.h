#pragma once
// The netplay messages: the payloads the relay carries between the sites of a room (one message per
// relay payload). Little-endian; the first byte is the type; every message has an exact size, so a
// message with a byte too few or too many is refused.
//
//   Hello      0x01  version:u16  rulesBuildId:u64  localPlayers:u8 (0..3)                       12 bytes
//   Welcome    0x02  toSite:u16  inputDelay:u8 (1..2)  siteCount:u8 (1..3)
//                    siteCount x { relayId:u16 (>0, distinct)  firstPlayer:u8  playerCount:u8 }
//                    (players 0..2, the sites' ranges do not overlap; toSite is one of the sites)  5+4n bytes
//   Refuse     0x03  toSite:u16  length:u8 (1..120)  reason:length bytes (printable ASCII 0x20..0x7e)
//   Start      0x04  startFrame:u32  playerCount:u8 (1..3)  owner:playerCount x u16 (relay ids, >0)
//   Input      0x05  firstFrame:u32  frameCount:u8 (1..8; firstFrame + frameCount does not wrap)
//                    frameCount x { flags:u8 (bit 0 paused, bit 1 leaving, no other bit)
//                                   keyCount:u8 (0..16)  keys:keyCount x u8 (bit 7 down, bits 0-6 the
//                                   key: Return, Escape, Up or Down)
//                                   playerCount:u8 (0..3)  playerCount x 5 x f32 (PaddleControl in field
//                                   order, each finite and within -0.8..0.8) }
//                    acknowledged:u32
//   Hash       0x06  frame:u32  stateHash:u64                                                    13 bytes
//   OutOfSync  0x07  frame:u32                                                                     5 bytes
//   Ping       0x08  sequence:u32                                                                  5 bytes
//   Pong       0x09  sequence:u32 (the Ping's)                                                     5 bytes
//   Seat       0x0a  frame:u32  slot:u8 (0..2 a site's place in the Welcome, 0xff none: watches)
//                    site:u16 (relay id, >0)                                                       8 bytes
//   CatchUp    0x0b  toSite:u16  total:u32 (1..maxCatchUpBytes)  offset:u32  length:u16 (1..1000)
//                    bytes:length (offset + length <= total)                                  13+n bytes
//
// The largest Input (8 frames, 16 keys and 3 players each) is 6 + 8 x 79 + 4 = 642 bytes, well under the
// relay's payload limit. Pause and leave travel as flags on a frame's input rather than as messages of
// their own: every site then applies them at the same frame, they are resent with the input until
// acknowledged, and a rolled-back frame replays them exactly.
//
// Plain code: no platform, no sockets; it includes nothing of the game but its input and paddle records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "game/game_state.h"
#include "game/input.h"

constexpr uint16_t netplayProtocolVersion = 1;
constexpr int maxNetSites = 3;
constexpr int maxNetPlayers = 3;
constexpr int maxInputFrames = 8;      // an Input carries the newest frames, oldest first
constexpr int maxNetKeysPerFrame = 16; // the host's menu keys only
constexpr size_t maxRefuseReason = 120;
constexpr float maxPaddleControl = 0.8f; // the rules clamp every PaddleControl field to +-this
constexpr uint32_t hashIntervalFrames = 30;
constexpr size_t maxInputMessageBytes = 6 + maxInputFrames * (3 + maxNetKeysPerFrame + maxNetPlayers * 20) + 4;
// acknowledged before a site holds any frame from every other site
constexpr uint32_t noFrameAcknowledged = 0xffffffffu;
// A Seat's slot for a site that joins a running game with no place left: it watches.
constexpr uint8_t watchingSlot = 0xff;
constexpr size_t maxCatchUpChunk = 1000;                  // 13 + 1000 bytes, under the relay's payload limit
constexpr uint32_t maxCatchUpBytes = uint32_t{64} << 20; // a game's log never grows past this

enum NetMessageType : uint8_t {
    NetHello = 0x01,
    NetWelcome = 0x02,
    NetRefuse = 0x03,
    NetStart = 0x04,
    NetInput = 0x05,
    NetHash = 0x06,
    NetOutOfSync = 0x07,
    NetPing = 0x08,
    NetPong = 0x09,
    NetSeat = 0x0a,
    NetCatchUp = 0x0b,
};

enum NetInputFlags : uint8_t {
    NetFlagPaused = 0x01,
    NetFlagLeaving = 0x02,
};

struct HelloMessage {
    uint16_t version = netplayProtocolVersion;
    uint64_t rulesBuildId = 0;
    uint8_t localPlayers = 0; // 0..3
};

struct WelcomeSite {
    uint16_t relayId = 0;
    uint8_t firstPlayer = 0;
    uint8_t playerCount = 0;
};

struct WelcomeMessage {
    uint16_t toSite = 0;
    uint8_t inputDelay = 1; // 1..2 frames
    uint8_t siteCount = 0;  // 1..maxNetSites
    WelcomeSite sites[maxNetSites]{};
};

struct RefuseMessage {
    uint16_t toSite = 0;
    std::string reason; // 1..maxRefuseReason printable ASCII characters
};

struct StartMessage {
    uint32_t startFrame = 0;
    uint8_t playerCount = 0;         // 1..maxNetPlayers
    uint16_t owner[maxNetPlayers]{}; // the relay id of the site steering each player
};

struct NetFrameInput {
    uint8_t flags = 0;                   // NetInputFlags
    uint8_t keyCount = 0;                // 0..maxNetKeysPerFrame
    KeyEvent keys[maxNetKeysPerFrame]{}; // down 0/1; key KeyReturn, KeyEscape, KeyUp or KeyDown
    uint8_t playerCount = 0;             // 0..maxNetPlayers, the sending site's players in order
    PaddleControl players[maxNetPlayers]{};
};

struct InputMessage {
    uint32_t firstFrame = 0;
    uint8_t frameCount = 0; // 1..maxInputFrames
    NetFrameInput frames[maxInputFrames]{};
    uint32_t acknowledged = noFrameAcknowledged; // newest frame held from every other site (their minimum)
};

struct HashMessage {
    uint32_t frame = 0;
    uint64_t stateHash = 0;
};

struct OutOfSyncMessage {
    uint32_t frame = 0;
};

struct PingMessage {
    uint32_t sequence = 0;
};

struct PongMessage {
    uint32_t sequence = 0;
};

// The host's word that from frame on, site steers the players of the Welcome's slot (a site that left
// comes back, or another takes its place), or watches (slot watchingSlot). Every site applies it at that
// frame; it travels before the host's input of that frame, so no site can have confirmed the frame.
struct SeatMessage {
    uint32_t frame = 0;
    uint8_t slot = watchingSlot;
    uint16_t site = 0;
};

// One piece of the game so far (the host's log, netplay/room_log.h, up to the Seat's frame) for a site
// that joins a running game: the pieces in order make total bytes.
struct CatchUpMessage {
    uint16_t toSite = 0;
    uint32_t total = 0;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes; // 1..maxCatchUpChunk
};

// What a payload that is not a well-formed message decodes to; reason is a static string.
struct NetError {
    const char* reason = "no message";
};

using NetMessage = std::variant<NetError, HelloMessage, WelcomeMessage, RefuseMessage, StartMessage, InputMessage,
                                HashMessage, OutOfSyncMessage, PingMessage, PongMessage, SeatMessage, CatchUpMessage>;

// Encoders append one message to out. A record the decoder would refuse (a count or a float out of
// bounds, overlapping players, an unprintable reason) appends nothing and returns false.
bool encodeHello(const HelloMessage& hello, std::vector<uint8_t>& out);
bool encodeWelcome(const WelcomeMessage& welcome, std::vector<uint8_t>& out);
bool encodeRefuse(const RefuseMessage& refuse, std::vector<uint8_t>& out);
bool encodeStart(const StartMessage& start, std::vector<uint8_t>& out);
bool encodeInput(const InputMessage& input, std::vector<uint8_t>& out);
bool encodeHash(const HashMessage& hash, std::vector<uint8_t>& out);
bool encodeOutOfSync(const OutOfSyncMessage& outOfSync, std::vector<uint8_t>& out);
bool encodePing(const PingMessage& ping, std::vector<uint8_t>& out);
bool encodePong(const PongMessage& pong, std::vector<uint8_t>& out);
bool encodeSeat(const SeatMessage& seat, std::vector<uint8_t>& out);
bool encodeCatchUp(const CatchUpMessage& catchUp, std::vector<uint8_t>& out);
// Any of the above, by what the variant holds; a NetError encodes nothing and returns false.
bool encodeNetMessage(const NetMessage& message, std::vector<uint8_t>& out);

// One whole payload to one message, or a NetError naming the first thing wrong. Trusts nothing: every
// message that decodes re-encodes to the same bytes.
NetMessage decodeNetMessage(const uint8_t* bytes, size_t size);

// Whether a frame a peer names lies within window frames either side of the newest confirmed frame, in
// 64-bit arithmetic so that neither end wraps near 0 or 2^32.
bool frameWithinWindow(uint32_t frame, uint32_t newestConfirmed, uint32_t window);
