/*
 * Checks the netplay message codec against byte-exact tables. Each known message is encoded and
 * compared with bytes spelled out through the B builder, then decoded and encoded again. Cut,
 * overlong and malformed byte strings must each make the decoder return a NetError with one exact
 * reason, and a mended copy of each fault must decode. The encoder is held to the same limits as
 * the decoder, and the fuzz seed files and the frame-window helper are checked last. The tests
 * share the builders and the roundTrips table, and one test reads that table by position.
 */
#include "netplay/netplay.h"

#include "net/relay_envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Byte builders, so each table row spells its message field by field.
struct B {
    // Grows only by appending, and each call returns the builder, so a chain of calls writes
    // fields in wire order.
    Bytes bytes;
    B& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Multi-byte values go out low byte first: u16(0x1234) pushes 0x34 then 0x12, and u32 and u64
    // are built from two halves the same way, so every table row spells a little-endian message.
    B& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    B& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    B& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    B& f32(float v)
    {
        // The float's bit pattern is copied, not converted, so -0.0 and NaN reach the bytes
        // exactly as they are held in the float.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // One player's paddle control is five floats in a row, 20 bytes.
    B& paddle(float a, float b, float c, float d, float e) { return f32(a).f32(b).f32(c).f32(d).f32(e); }
    B& text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// Bytes are compared as hex text so that a mismatch prints both byte strings readably in the
// failure message.
std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Fails the current test if the encoder refuses, yet still returns whatever the encoder left in
// the buffer.
Bytes encode(const NetMessage& message)
{
    Bytes out;
    EXPECT_TRUE(encodeNetMessage(message, out));
    return out;
}

// Returns the decoder's reason only when the result is a NetError; any decoded message gives null,
// which the tests read as "accepted".
const char* errorOf(const Bytes& bytes)
{
    NetMessage decoded = decodeNetMessage(bytes.data(), bytes.size());
    const NetError* error = std::get_if<NetError>(&decoded);
    return error ? error->reason : nullptr;
}

// Sites are stored in the order given and counted in siteCount; the welcome rows below write each
// one as a 16-bit relay id followed by two bytes, a first player index and a player count.
WelcomeMessage welcome(uint16_t to, uint8_t delay, std::initializer_list<WelcomeSite> sites)
{
    WelcomeMessage w;
    w.toSite = to;
    w.inputDelay = delay;
    for (const WelcomeSite& site : sites)
        w.sites[w.siteCount++] = site;
    return w;
}

// Counts are taken from the list lengths and nothing here checks them against the message limits,
// so rows that need too many frames or keys set the count by hand afterwards.
NetFrameInput frameInput(uint8_t flags, std::initializer_list<KeyEvent> keys,
                         std::initializer_list<PaddleControl> players)
{
    NetFrameInput f;
    f.flags = flags;
    for (const KeyEvent& key : keys)
        f.keys[f.keyCount++] = key;
    for (const PaddleControl& player : players)
        f.players[f.playerCount++] = player;
    return f;
}

// The acknowledged frame is written after the last frame; noFrameAcknowledged encodes as
// 0xffffffff, as the "one still frame" row shows.
InputMessage input(uint32_t first, std::initializer_list<NetFrameInput> frames, uint32_t acknowledged)
{
    InputMessage m;
    m.firstFrame = first;
    for (const NetFrameInput& f : frames)
        m.frames[m.frameCount++] = f;
    m.acknowledged = acknowledged;
    return m;
}

// Every count is at its limit and the paddle values sit on the ±0.8 edges and at -0.0, so the
// message is as long as any valid input can be; key states alternate by k & 1, and the keys mix
// Return with Down.
InputMessage largestInput()
{
    InputMessage m;
    m.firstFrame = 1000;
    m.frameCount = maxInputFrames;
    for (NetFrameInput& f : m.frames) {
        f.flags = NetFlagPaused | NetFlagLeaving;
        f.keyCount = maxNetKeysPerFrame;
        for (int k = 0; k < maxNetKeysPerFrame; ++k)
            f.keys[k] = {static_cast<uint8_t>(k & 1), static_cast<uint8_t>(k % 4 == 0 ? KeyReturn : KeyDown)};
        f.playerCount = maxNetPlayers;
        for (PaddleControl& p : f.players)
            p = {0.8f, -0.8f, 0.25f, -0.0f, 0.1f};
    }
    m.acknowledged = 999;
    return m;
}

// The name is printed through SCOPED_TRACE; message and bytes must match exactly in both
// directions, encoding and decoding.
struct RoundTrip {
    const char* name;
    NetMessage message;
    Bytes bytes;
};

const std::vector<RoundTrip>& roundTrips()
{
    // Built once and returned by reference; DecodedInputHoldsTheFieldsSent reads row 9 by
    // position, so a row inserted before it breaks that test. An input frame is flags, key count,
    // keys, player count, then paddles; a key byte carries the down state in its top bit, so {1,
    // KeyReturn} is written as 0x80 | 13.
    static const std::vector<RoundTrip> table = {
        {"hello", HelloMessage{1, 0x0123456789abcdefull, 2},
         B{}.u8(0x01).u16(1).u64(0x0123456789abcdefull).u8(2).bytes},
        {"hello, no players, another version", HelloMessage{7, 0, 0}, B{}.u8(0x01).u16(7).u64(0).u8(0).bytes},
        {"welcome, one site", welcome(1, 1, {{1, 0, 3}}), B{}.u8(0x02).u16(1).u8(1).u8(1).u16(1).u8(0).u8(3).bytes},
        {"welcome, three sites", welcome(5, 2, {{1, 2, 1}, {3, 0, 0}, {5, 0, 2}}),
         B{}.u8(0x02).u16(5).u8(2).u8(3).u16(1).u8(2).u8(1).u16(3).u8(0).u8(0).u16(5).u8(0).u8(2).bytes},
        {"refuse", RefuseMessage{4, "another build of the rules"},
         B{}.u8(0x03).u16(4).u8(26).text("another build of the rules").bytes},
        {"refuse, longest reason", RefuseMessage{2, std::string(120, '~')},
         B{}.u8(0x03).u16(2).u8(120).text(std::string(120, '~')).bytes},
        {"start, one player", StartMessage{0, 1, {1}}, B{}.u8(0x04).u32(0).u8(1).u16(1).bytes},
        {"start, three players", StartMessage{0xfffffff0u, 3, {1, 2, 2}},
         B{}.u8(0x04).u32(0xfffffff0u).u8(3).u16(1).u16(2).u16(2).bytes},
        {"input, one still frame", input(0, {frameInput(0, {}, {})}, noFrameAcknowledged),
         B{}.u8(0x05).u32(0).u8(1).u8(0).u8(0).u8(0).u32(0xffffffffu).bytes},
        {"input, keys, players and flags",
         input(41,
               {frameInput(NetFlagPaused, {{1, KeyReturn}, {0, KeyEscape}}, {{0.5f, -0.5f, 0.8f, -0.8f, 0}}),
                frameInput(NetFlagLeaving, {{1, KeyUp}, {1, KeyDown}},
                           {{0, 0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.4f, -0.0f}})},
               40),
         B{}.u8(0x05)
             .u32(41)
             .u8(2)
             .u8(1)
             .u8(2)
             .u8(0x80 | 13)
             .u8(27)
             .u8(1)
             .paddle(0.5f, -0.5f, 0.8f, -0.8f, 0)
             .u8(2)
             .u8(2)
             .u8(0x80 | 38)
             .u8(0x80 | 40)
             .u8(2)
             .paddle(0, 0, 0, 0, 0)
             .paddle(0.1f, 0.2f, 0.3f, 0.4f, -0.0f)
             .u32(40)
             .bytes},
        {"input, last frames before the counter wraps",
         input(0xfffffffdu, {frameInput(0, {}, {}), frameInput(3, {}, {})}, 7),
         B{}.u8(0x05).u32(0xfffffffdu).u8(2).u8(0).u8(0).u8(0).u8(3).u8(0).u8(0).u32(7).bytes},
        {"hash", HashMessage{30, 0xfedcba9876543210ull}, B{}.u8(0x06).u32(30).u64(0xfedcba9876543210ull).bytes},
        {"out of sync", OutOfSyncMessage{1234}, B{}.u8(0x07).u32(1234).bytes},
        {"ping", PingMessage{9}, B{}.u8(0x08).u32(9).bytes},
        {"pong", PongMessage{0xffffffffu}, B{}.u8(0x09).u32(0xffffffffu).bytes},
        {"seat, a player's place", SeatMessage{496, 1, 3}, B{}.u8(0x0a).u32(496).u8(1).u16(3).bytes},
        {"seat, watching", SeatMessage{36000, 0xff, 0xffff}, B{}.u8(0x0a).u32(36000).u8(0xff).u16(0xffff).bytes},
        {"catch-up, a last piece", CatchUpMessage{3, 1003, 1000, {7, 8, 9}},
         B{}.u8(0x0b).u16(3).u32(1003).u32(1000).u16(3).u8(7).u8(8).u8(9).bytes},
    };
    return table;
}

TEST(NetplayMessages, EachMessageEncodesToItsBytesAndDecodesBack)
{
    for (const RoundTrip& row : roundTrips()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(encode(row.message)), hex(row.bytes));
        NetMessage decoded = decodeNetMessage(row.bytes.data(), row.bytes.size());
        // Variant indices are compared before the bytes, so a refused row reports the decoder's
        // reason instead of a hex mismatch.
        ASSERT_EQ(decoded.index(), row.message.index()) << (errorOf(row.bytes) ? errorOf(row.bytes) : "");
        // Encoding the decoded message again stands in for a field-by-field comparison: any field
        // the decoder drops or alters shows up as a byte difference.
        EXPECT_EQ(hex(encode(decoded)), hex(row.bytes));
    }
}

TEST(NetplayMessages, DecodedInputHoldsTheFieldsSent)
{
    // Row 9 is "input, keys, players and flags": its first frame holds Return down and Escape up,
    // and the last paddle value of its second frame is -0.0.
    const Bytes& bytes = roundTrips()[9].bytes;
    NetMessage decoded = decodeNetMessage(bytes.data(), bytes.size());
    const InputMessage* m = std::get_if<InputMessage>(&decoded);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->firstFrame, 41u);
    EXPECT_EQ(m->acknowledged, 40u);
    ASSERT_EQ(m->frameCount, 2);
    EXPECT_EQ(m->frames[0].flags, NetFlagPaused);
    ASSERT_EQ(m->frames[0].keyCount, 2);
    EXPECT_EQ(m->frames[0].keys[0].down, 1);
    EXPECT_EQ(m->frames[0].keys[0].key, KeyReturn);
    EXPECT_EQ(m->frames[0].keys[1].down, 0);
    EXPECT_EQ(m->frames[0].keys[1].key, KeyEscape);
    ASSERT_EQ(m->frames[0].playerCount, 1);
    EXPECT_EQ(m->frames[0].players[0].xForZWalls, 0.5f);
    EXPECT_EQ(m->frames[0].players[0].zForXWalls, -0.5f);
    EXPECT_EQ(m->frames[0].players[0].yForXZWalls, 0.8f);
    EXPECT_EQ(m->frames[0].players[0].xForYWalls, -0.8f);
    EXPECT_EQ(m->frames[1].flags, NetFlagLeaving);
    ASSERT_EQ(m->frames[1].playerCount, 2);
    EXPECT_EQ(m->frames[1].players[1].zForYWalls, 0.0f);
    EXPECT_TRUE(std::signbit(m->frames[1].players[1].zForYWalls)); // the bits, not just the value
}

TEST(NetplayMessages, TheLargestInputFitsOneRelayPayload)
{
    Bytes bytes;
    ASSERT_TRUE(encodeInput(largestInput(), bytes));
    // Worked size: type, first frame, frame count and acknowledgement take 10 bytes; each of 8
    // frames takes flags, key count, 16 keys, player count and three 20-byte paddles, 79 bytes, so
    // 10 + 8 × 79 = 642.
    EXPECT_EQ(bytes.size(), 642u);
    EXPECT_EQ(bytes.size(), maxInputMessageBytes);
    EXPECT_LE(bytes.size(), maxPayloadBytes);
    NetMessage decoded = decodeNetMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(std::holds_alternative<InputMessage>(decoded));
    EXPECT_EQ(hex(encode(decoded)), hex(bytes));
}

TEST(NetplayMessages, EveryCutOfEveryMessageIsRefusedAsTruncated)
{
    std::vector<RoundTrip> rows = roundTrips();
    rows.push_back({"largest input", largestInput(), encode(largestInput())});
    for (const RoundTrip& row : rows) {
        // Cuts run from one byte to one short of the whole; length 0 is left out because the empty
        // input is refused as "empty". Every shorter prefix of a valid message, even the type byte
        // alone, must be reported as truncated and not as any other fault.
        for (size_t cut = 1; cut < row.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(row.name) + ", cut at " + std::to_string(cut));
            Bytes bytes(row.bytes.begin(), row.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            const char* error = errorOf(bytes);
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error, "truncated");
        }
    }
}

TEST(NetplayMessages, AByteMoreThanAnyMessageIsRefused)
{
    for (const RoundTrip& row : roundTrips()) {
        SCOPED_TRACE(row.name);
        // Zero, one and 0xff are each tried as the extra byte, so neither a zero-padded tail nor a
        // high byte slips through unnoticed.
        for (uint8_t extra : {0x00, 0x01, 0xff}) {
            Bytes bytes = row.bytes;
            bytes.push_back(extra);
            const char* error = errorOf(bytes);
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error, "trailing bytes");
        }
    }
}

struct Malformed {
    const char* name;
    Bytes bytes;
    const char* reason;
};

// A hello up to its last field, the local player count, which each row appends.
B hello()
{
    return B{}.u8(0x01).u16(1).u64(5);
}
// The admitted site is relay id 1, so rows must list a site with id 1; otherwise they trip the
// "not listed" check instead of their own fault.
B welcomeHead(uint8_t delay, uint8_t sites)
{
    return B{}.u8(0x02).u16(1).u8(delay).u8(sites);
}
// Only the head; each row adds its frames and the trailing acknowledgement itself.
B inputHead(uint32_t first, uint8_t frames)
{
    return B{}.u8(0x05).u32(first).u8(frames);
}
// One frame with one key and one player, the player's values given.
Bytes inputWith(uint8_t flags, uint8_t key, float a, float b = 0, float c = 0, float d = 0, float e = 0)
{
    // The key byte is passed raw, down bit included, so a row can put any key code on the wire.
    return inputHead(1, 1).u8(flags).u8(1).u8(key).u8(1).paddle(a, b, c, d, e).u32(0).bytes;
}

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

const std::vector<Malformed>& malformed()
{
    // Several rows end right after a bad count ("welcome, no site", "input, 9 frames", "input, 17
    // keys", "input, 4 players"), so the decoder must refuse the count before it reads what the
    // count promises, or those rows would report truncated. Worked case: a catch-up piece with
    // total 5, offset 3 and 3 bytes ends at 6, past the total.
    static const std::vector<Malformed> table = {
        {"empty", {}, "empty"},
        {"unknown type 0", B{}.u8(0x00).u32(0).bytes, "unknown message type"},
        {"unknown type 0x0c", B{}.u8(0x0c).u32(0).bytes, "unknown message type"},
        {"seat, slot 3", B{}.u8(0x0a).u32(9).u8(3).u16(2).bytes, "seat: slot not 0..2 or watching"},
        {"seat, relay id 0", B{}.u8(0x0a).u32(9).u8(0xff).u16(0).bytes, "seat: relay id 0"},
        {"catch-up, total 0", B{}.u8(0x0b).u16(2).u32(0).u32(0).u16(1).u8(1).bytes, "catch-up: total not 1..64 MB"},
        {"catch-up, empty piece", B{}.u8(0x0b).u16(2).u32(5).u32(0).u16(0).bytes, "catch-up: length not 1..1000"},
        {"catch-up, 1001 bytes", B{}.u8(0x0b).u16(2).u32(2000).u32(0).u16(1001).text(std::string(1001, 'a')).bytes,
         "catch-up: length not 1..1000"},
        {"catch-up, past the total", B{}.u8(0x0b).u16(2).u32(5).u32(3).u16(3).u8(1).u8(2).u8(3).bytes,
         "catch-up: piece past the total"},
        {"unknown type 0xff", B{}.u8(0xff).bytes, "unknown message type"},
        {"hello, 4 local players", hello().u8(4).bytes, "hello: more than 3 local players"},
        {"hello, 255 local players", hello().u8(255).bytes, "hello: more than 3 local players"},
        {"welcome, delay 0", welcomeHead(0, 1).u16(1).u8(0).u8(1).bytes, "welcome: input delay not 1 or 2"},
        {"welcome, delay 3", welcomeHead(3, 1).u16(1).u8(0).u8(1).bytes, "welcome: input delay not 1 or 2"},
        {"welcome, no site", welcomeHead(1, 0).bytes, "welcome: site count not 1..3"},
        {"welcome, 4 sites",
         welcomeHead(1, 4).u16(1).u8(0).u8(0).u16(2).u8(0).u8(0).u16(3).u8(0).u8(0).u16(4).u8(0).u8(0).bytes,
         "welcome: site count not 1..3"},
        {"welcome, relay id 0", welcomeHead(1, 2).u16(1).u8(0).u8(1).u16(0).u8(1).u8(1).bytes, "welcome: relay id 0"},
        {"welcome, a site twice", welcomeHead(1, 2).u16(1).u8(0).u8(1).u16(1).u8(1).u8(1).bytes,
         "welcome: a site listed twice"},
        {"welcome, player 3", welcomeHead(1, 1).u16(1).u8(3).u8(1).bytes, "welcome: a player index past 2"},
        {"welcome, 4 players at one site", welcomeHead(1, 1).u16(1).u8(0).u8(4).bytes,
         "welcome: a player index past 2"},
        {"welcome, 4 players over two sites", welcomeHead(1, 2).u16(1).u8(0).u8(2).u16(2).u8(2).u8(2).bytes,
         "welcome: a player index past 2"},
        {"welcome, players overlap", welcomeHead(1, 2).u16(1).u8(0).u8(2).u16(2).u8(1).u8(1).bytes,
         "welcome: sites share a player"},
        {"welcome, admitted site not listed", B{}.u8(0x02).u16(9).u8(1).u8(1).u16(1).u8(0).u8(1).bytes,
         "welcome: the admitted site is not listed"},
        {"refuse, empty reason", B{}.u8(0x03).u16(1).u8(0).bytes, "refuse: reason length not 1..120"},
        {"refuse, 121 characters", B{}.u8(0x03).u16(1).u8(121).text(std::string(121, 'a')).bytes,
         "refuse: reason length not 1..120"},
        {"refuse, a newline", B{}.u8(0x03).u16(1).u8(3).text("a\nb").bytes, "refuse: reason not printable ASCII"},
        {"refuse, delete", B{}.u8(0x03).u16(1).u8(1).u8(0x7f).bytes, "refuse: reason not printable ASCII"},
        {"refuse, a byte over 127", B{}.u8(0x03).u16(1).u8(2).u8(0xc3).u8(0xa9).bytes,
         "refuse: reason not printable ASCII"},
        {"refuse, a zero byte", B{}.u8(0x03).u16(1).u8(1).u8(0).bytes, "refuse: reason not printable ASCII"},
        {"start, no player", B{}.u8(0x04).u32(0).u8(0).bytes, "start: player count not 1..3"},
        {"start, 4 players", B{}.u8(0x04).u32(0).u8(4).u16(1).u16(1).u16(1).u16(1).bytes,
         "start: player count not 1..3"},
        {"start, owner 0", B{}.u8(0x04).u32(0).u8(2).u16(1).u16(0).bytes, "start: owner relay id 0"},
        {"input, no frame", inputHead(1, 0).u32(0).bytes, "input: frame count not 1..8"},
        {"input, 9 frames", inputHead(1, 9).bytes, "input: frame count not 1..8"},
        {"input, frames wrap", inputHead(0xffffffffu, 1).u8(0).u8(0).u8(0).u32(0).bytes, "input: frames wrap around"},
        {"input, frames reach the wrap", inputHead(0xfffffffeu, 2).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u32(0).bytes,
         "input: frames wrap around"},
        {"input, flag bit 2", inputWith(4, 13, 0), "input: unknown flag bits"},
        {"input, flag bit 7", inputWith(0x80, 13, 0), "input: unknown flag bits"},
        {"input, 17 keys", inputHead(1, 1).u8(0).u8(17).bytes, "input: more than 16 keys"},
        {"input, key code 0", inputWith(0, 0, 0), "input: not a menu key"},
        {"input, key Left", inputWith(0, 0x80 | KeyLeft, 0), "input: not a menu key"},
        {"input, key W", inputWith(0, KeyW, 0), "input: not a menu key"},
        {"input, key 1", inputWith(0, Key1, 0), "input: not a menu key"},
        {"input, key code 14", inputWith(0, 14, 0), "input: not a menu key"},
        {"input, 4 players", inputHead(1, 1).u8(0).u8(0).u8(4).bytes, "input: more than 3 players"},
        {"input, NaN", inputWith(0, 13, nan), "input: paddle value not finite within -0.8..0.8"},
        {"input, NaN in the last field", inputWith(0, 13, 0, 0, 0, 0, nan),
         "input: paddle value not finite within -0.8..0.8"},
        {"input, infinity", inputWith(0, 13, 0, inf), "input: paddle value not finite within -0.8..0.8"},
        {"input, minus infinity", inputWith(0, 13, 0, 0, -inf), "input: paddle value not finite within -0.8..0.8"},
        {"input, 0.81", inputWith(0, 13, 0, 0, 0, 0.81f), "input: paddle value not finite within -0.8..0.8"},
        {"input, -0.81", inputWith(0, 13, -0.81f), "input: paddle value not finite within -0.8..0.8"},
        {"input, the float after 0.8", inputWith(0, 13, std::nextafter(0.8f, 1.0f)),
         "input: paddle value not finite within -0.8..0.8"},
        {"input, a bad value in the second frame",
         inputHead(1, 2).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).paddle(0, 0, 0.9f, 0, 0).u32(0).bytes,
         "input: paddle value not finite within -0.8..0.8"},
    };
    return table;
}

// ASSERT_NE stops at a null reason, which means the bytes were accepted as a message.
TEST(NetplayMessages, EveryMalformedMessageIsRefusedWithItsReason)
{
    for (const Malformed& row : malformed()) {
        SCOPED_TRACE(row.name);
        const char* error = errorOf(row.bytes);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, row.reason);
    }
}

// The same table with the one wrong byte put right decodes, so each row above fails for its own reason.
TEST(NetplayMessages, TheMalformedRowsDecodeWhenTheirFaultIsMended)
{
    struct Mended {
        const char* name;
        Bytes bytes;
    };
    // Each row puts right the fault of one malformed row. The 0.8 row shows the paddle bound is
    // inclusive, while the float just above 0.8 is refused. Input from 0xfffffffe with one frame
    // gives first + count = 0xffffffff and decodes, while two frames overflow 32 bits and are
    // refused.
    const std::vector<Mended> rows = {
        {"hello, 3 local players", hello().u8(3).bytes},
        {"welcome, players side by side", welcomeHead(1, 2).u16(1).u8(0).u8(2).u16(2).u8(2).u8(1).bytes},
        {"refuse, printable", B{}.u8(0x03).u16(1).u8(3).text("a b").bytes},
        {"input, flags 3, Escape up", inputWith(3, KeyEscape, 0.8f, -0.8f, 0, 0, 0)},
        {"input, 0.8 in the last field", inputWith(0, 0x80 | KeyDown, 0, 0, 0, 0, 0.8f)},
        {"input, frames end at the last number", inputHead(0xfffffffeu, 1).u8(0).u8(0).u8(0).u32(0).bytes},
        {"seat, slot 2", B{}.u8(0x0a).u32(9).u8(2).u16(2).bytes},
        {"catch-up, 1000 bytes", B{}.u8(0x0b).u16(2).u32(2000).u32(0).u16(1000).text(std::string(1000, 'a')).bytes},
        {"catch-up, up to the total", B{}.u8(0x0b).u16(2).u32(6).u32(3).u16(3).u8(1).u8(2).u8(3).bytes},
    };
    for (const Mended& row : rows) {
        SCOPED_TRACE(row.name);
        const char* error = errorOf(row.bytes);
        EXPECT_EQ(error, nullptr) << error;
    }
}

TEST(NetplayMessages, EncodersRefuseWhatAPeerWouldRefuse)
{
    // Each row breaks one rule the decoder enforces, and NetError is included as something the
    // encoder must refuse. Counts are raised by hand past what input() and frameInput() filled,
    // and a key state of 2 cannot fit the single down bit of the key byte.
    InputMessage tooHigh = input(1, {frameInput(0, {}, {{0, 0, 0.81f, 0, 0}})}, 0);
    InputMessage notFinite = input(1, {frameInput(0, {}, {{nan, 0, 0, 0, 0}})}, 0);
    InputMessage wrongKey = input(1, {frameInput(0, {{1, KeyLeft}}, {})}, 0);
    InputMessage downTwo = input(1, {frameInput(0, {{2, KeyUp}}, {})}, 0);
    InputMessage manyFrames = input(1, {frameInput(0, {}, {})}, 0);
    manyFrames.frameCount = 9;
    InputMessage manyKeys = input(1, {frameInput(0, {}, {})}, 0);
    manyKeys.frames[0].keyCount = 17;
    const std::vector<std::pair<const char*, NetMessage>> rows = {
        {"hello, 4 players", HelloMessage{1, 0, 4}},
        {"welcome, overlap", welcome(1, 1, {{1, 0, 2}, {2, 1, 1}})},
        {"welcome, delay 3", welcome(1, 3, {{1, 0, 1}})},
        {"refuse, 121 characters", RefuseMessage{1, std::string(121, 'x')}},
        {"refuse, a tab", RefuseMessage{1, "a\tb"}},
        {"start, 0 players", StartMessage{0, 0, {}}},
        {"input, 0.81", tooHigh},
        {"input, NaN", notFinite},
        {"input, Left", wrongKey},
        {"input, key state 2", downTwo},
        {"input, 9 frames", manyFrames},
        {"input, 17 keys", manyKeys},
        {"seat, slot 3", SeatMessage{1, 3, 2}},
        {"catch-up, empty", CatchUpMessage{2, 1, 0, {}}},
        {"catch-up, past the total", CatchUpMessage{2, 2, 1, {1, 2}}},
        {"error", NetError{"x"}},
    };
    for (const auto& [name, message] : rows) {
        SCOPED_TRACE(name);
        // The buffer starts with one byte so the test can see that a refused encode neither clears
        // the buffer nor appends to it: the hex must still read "aa".
        Bytes out{0xaa};
        EXPECT_FALSE(encodeNetMessage(message, out));
        EXPECT_EQ(hex(out), "aa");
    }
}

// The fuzzer starts from these files; a seed that no longer decodes would start it outside every message.
TEST(NetplayMessages, TheFuzzSeedsAreMessages)
{
    const std::vector<std::pair<const char*, size_t>> seeds = {
        {"hello.msg", 1},         {"welcome.msg", 2}, {"refuse.msg", 3},      {"start.msg", 4}, {"input.msg", 5},
        {"input_largest.msg", 5}, {"hash.msg", 6},    {"out_of_sync.msg", 7}, {"ping.msg", 8},  {"pong.msg", 9},
        {"seat.msg", 10},         {"catch_up.msg", 11},
    };
    for (const auto& [name, index] : seeds) {
        SCOPED_TRACE(name);
        // Seeds are read as raw bytes from the netplay folder under BOUNZER_TEST_DATA; the
        // expected number is the seed's alternative's position in NetMessage, the same index the
        // round-trip test compares.
        std::ifstream file(std::filesystem::path(BOUNZER_TEST_DATA) / "netplay" / name, std::ios::binary);
        ASSERT_TRUE(file.good());
        Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        NetMessage decoded = decodeNetMessage(bytes.data(), bytes.size());
        EXPECT_EQ(decoded.index(), index) << (errorOf(bytes) ? errorOf(bytes) : "");
    }
}

TEST(NetplayMessages, FrameWithinWindow)
{
    struct Row {
        uint32_t frame, newest, window;
        bool within;
    };
    // The rows pin a plain distance with no wrap: 108 and 92 are 8 from 100 and lie inside a
    // window of 8, while 109 and 91 lie outside. 0xfffffffb and 3 are 8 apart only across the
    // 32-bit wrap, yet both orders are expected outside, while 0xffffffff near 0xfffffff7 is
    // inside. A window of 0 admits only the newest frame itself.
    const Row rows[] = {
        {100, 100, 8, true},
        {108, 100, 8, true},
        {109, 100, 8, false},
        {92, 100, 8, true},
        {91, 100, 8, false},
        {0, 3, 8, true},
        {0xfffffffbu, 3, 8, false},
        {3, 0xfffffffbu, 8, false},
        {0xffffffffu, 0xfffffff7u, 8, true},
        {0, 0, 0, true},
        {1, 0, 0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(frameWithinWindow(row.frame, row.newest, row.window), row.within)
            << row.frame << " near " << row.newest << " by " << row.window;
}

} // namespace
