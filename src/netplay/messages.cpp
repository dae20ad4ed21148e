/*
 * Turns netplay message records into little-endian byte payloads and back. Each encoder first runs
 * the same check function the decoder applies, then appends the type byte and fields through the
 * put helpers, so a refused record appends nothing. The decoder reads the type byte and fills a
 * record through Reader, whose reads past the end yield zeros and raise a flag. It then hands the
 * record to finish, which refuses truncation, a parse error, trailing bytes or a failed check, in
 * that order.
 */
#include "netplay/messages.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// One rule set for both directions: the decoder reads the bytes into a record and asks these; an encoder
// asks them before writing, so nothing leaves a site that a peer would refuse.
const char* checkHello(const HelloMessage& hello)
{
    // localPlayers is unsigned, so this one bound covers the whole range; zero local players
    // passes.
    if (hello.localPlayers > maxNetPlayers)
        return "hello: more than 3 local players";
    return nullptr;
}

const char* checkWelcome(const WelcomeMessage& welcome)
{
    if (welcome.inputDelay < 1 || welcome.inputDelay > 2)
        return "welcome: input delay not 1 or 2";
    // siteCount is bounded before the loop touches sites[], so a large count never indexes past
    // the array.
    if (welcome.siteCount < 1 || welcome.siteCount > maxNetSites)
        return "welcome: site count not 1..3";
    // taken[p] marks each player index claimed so far. Example: a site with firstPlayer 0 and
    // playerCount 2 marks 0 and 1; a second site with firstPlayer 1 hits taken[1] and is refused.
    bool taken[maxNetPlayers]{};
    bool toSiteListed = false;
    for (int i = 0; i < welcome.siteCount; ++i) {
        const WelcomeSite& site = welcome.sites[i];
        if (site.relayId == 0)
            return "welcome: relay id 0";
        // Each relay id is compared with every earlier one, at most maxNetSites entries.
        for (int j = 0; j < i; ++j)
            if (welcome.sites[j].relayId == site.relayId)
                return "welcome: a site listed twice";
        // The uint8_t fields promote to int, so the sum cannot wrap, and this bound keeps the
        // marking loop inside taken[]. Example: firstPlayer 2 with playerCount 2 sums to 4 and is
        // refused.
        if (site.firstPlayer + site.playerCount > maxNetPlayers)
            return "welcome: a player index past 2";
        for (int p = site.firstPlayer; p < site.firstPlayer + site.playerCount; ++p) {
            if (taken[p])
                return "welcome: sites share a player";
            taken[p] = true;
        }
        // toSite must equal one listed relay id; a site with zero players is accepted.
        toSiteListed = toSiteListed || site.relayId == welcome.toSite;
    }
    if (!toSiteListed)
        return "welcome: the admitted site is not listed";
    return nullptr;
}

const char* checkRefuse(const RefuseMessage& refuse)
{
    // The upper bound keeps the length within the one byte the encoder writes for it.
    if (refuse.reason.empty() || refuse.reason.size() > maxRefuseReason)
        return "refuse: reason length not 1..120";
    // Where char is signed, bytes 0x80 and above read as negative and fail the first test; where
    // it is unsigned they fail the second, so either way they are refused.
    for (char c : refuse.reason)
        if (c < 0x20 || c > 0x7e)
            return "refuse: reason not printable ASCII";
    return nullptr;
}

const char* checkSeat(const SeatMessage& seat)
{
    // Slots 0..maxNetSites-1 name a Welcome place; watchingSlot is the only other value accepted.
    if (seat.slot >= maxNetSites && seat.slot != watchingSlot)
        return "seat: slot not 0..2 or watching";
    if (seat.site == 0)
        return "seat: relay id 0";
    return nullptr;
}

const char* checkCatchUp(const CatchUpMessage& catchUp)
{
    // total is bounded because takeCatchUpPiece reserves that many bytes on the first piece.
    if (catchUp.total == 0 || catchUp.total > maxCatchUpBytes)
        return "catch-up: total not 1..64 MB";
    if (catchUp.bytes.empty() || catchUp.bytes.size() > maxCatchUpChunk)
        return "catch-up: length not 1..1000";
    // Widened to 64 bits so the sum cannot wrap past the test: offset 0xfffffff0 plus 1000 bytes
    // wraps to 984 in 32 bits but here exceeds any total.
    if (uint64_t{catchUp.offset} + catchUp.bytes.size() > catchUp.total)
        return "catch-up: piece past the total";
    return nullptr;
}

const char* checkStart(const StartMessage& start)
{
    // Only the first playerCount owners are checked, and only they are encoded.
    if (start.playerCount < 1 || start.playerCount > maxNetPlayers)
        return "start: player count not 1..3";
    for (int i = 0; i < start.playerCount; ++i)
        if (start.owner[i] == 0)
            return "start: owner relay id 0";
    return nullptr;
}

bool menuKey(uint8_t key)
{
    return key == KeyReturn || key == KeyEscape || key == KeyUp || key == KeyDown;
}

bool paddleValue(float value)
{
    // NaN fails both comparisons; infinities fail one.
    return value >= -maxPaddleControl && value <= maxPaddleControl;
}

const char* checkFrameInput(const NetFrameInput& frame)
{
    // Any bit other than paused and leaving refuses the whole message.
    if (frame.flags & ~(NetFlagPaused | NetFlagLeaving))
        return "input: unknown flag bits";
    if (frame.keyCount > maxNetKeysPerFrame)
        return "input: more than 16 keys";
    for (int k = 0; k < frame.keyCount; ++k) {
        // down travels as bit 7 of one byte, so only 0 or 1 survives encoding.
        if (frame.keys[k].down > 1)
            return "input: key state not 0 or 1";
        if (!menuKey(frame.keys[k].key))
            return "input: not a menu key";
    }
    if (frame.playerCount > maxNetPlayers)
        return "input: more than 3 players";
    for (int p = 0; p < frame.playerCount; ++p) {
        const PaddleControl& c = frame.players[p];
        // All five paddle fields of each listed player must pass; players past playerCount are
        // neither checked nor sent.
        for (float value : {c.xForZWalls, c.zForXWalls, c.yForXZWalls, c.xForYWalls, c.zForYWalls})
            if (!paddleValue(value))
                return "input: paddle value not finite within -0.8..0.8";
    }
    return nullptr;
}

const char* checkInput(const InputMessage& input)
{
    if (input.frameCount < 1 || input.frameCount > maxInputFrames)
        return "input: frame count not 1..8";
    // The frames run from firstFrame to firstFrame+frameCount-1. Example: firstFrame 0xfffffffc
    // with 4 frames sums to 0x100000000 and is refused; with 3 frames the sum is 0xffffffff, the
    // last frame is 0xfffffffe, and it passes.
    if (uint64_t{input.firstFrame} + input.frameCount > 0xffffffffu)
        return "input: frames wrap around";
    for (int f = 0; f < input.frameCount; ++f)
        if (const char* wrong = checkFrameInput(input.frames[f]))
            return wrong;
    return nullptr;
}

void put8(std::vector<uint8_t>& out, uint8_t v)
{
    out.push_back(v);
}

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12. put32 and put64 follow the same
// order.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(out, bits); // the bits, so the peer steps with exactly this value
}

// Reads past the end yield zeros and mark the reader short, so a parse runs to its end and is then
// refused as truncated.
struct Reader {
    // The payload is only borrowed: bytes must stay valid for as long as the Reader is used.
    const uint8_t* bytes;
    size_t size;
    // Counts the bytes consumed; finish compares it with size to detect trailing bytes.
    size_t at = 0;
    // Set by any read at or past size and never cleared.
    bool shortRead = false;

    uint8_t u8()
    {
        if (at >= size) {
            shortRead = true;
            return 0;
        }
        return bytes[at++];
    }
    uint16_t u16()
    {
        // The low byte is read in its own statement because the evaluation order of the two
        // operands of | is unspecified, so a single expression could swap the bytes.
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t{u8()} << (8 * i);
        return v;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t{u8()} << (8 * i);
        return v;
    }
    float f32()
    {
        // The bits are copied, not converted, so the float is exactly the one putFloat sent, NaN
        // and infinities included; checkFrameInput refuses those afterwards.
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

// Counts are checked against the arrays while parsing (they bound the reads); everything else after.
const char* readWelcome(Reader& in, WelcomeMessage& welcome)
{
    // Only the upper bound of siteCount is needed here, to keep the writes inside sites[]; a count
    // of 0 reads no sites and is then refused by checkWelcome.
    welcome.toSite = in.u16();
    welcome.inputDelay = in.u8();
    welcome.siteCount = in.u8();
    if (welcome.siteCount > maxNetSites)
        return "welcome: site count not 1..3";
    for (int i = 0; i < welcome.siteCount; ++i) {
        welcome.sites[i].relayId = in.u16();
        welcome.sites[i].firstPlayer = in.u8();
        welcome.sites[i].playerCount = in.u8();
    }
    return nullptr;
}

const char* readRefuse(Reader& in, RefuseMessage& refuse)
{
    refuse.toSite = in.u16();
    // One length byte can claim up to 255; above maxRefuseReason the parse stops before reading
    // the reason. A length of 0 parses, and checkRefuse refuses it.
    uint8_t length = in.u8();
    if (length > maxRefuseReason)
        return "refuse: reason length not 1..120";
    for (int i = 0; i < length; ++i)
        refuse.reason.push_back(static_cast<char>(in.u8()));
    return nullptr;
}

const char* readCatchUp(Reader& in, CatchUpMessage& catchUp)
{
    catchUp.toSite = in.u16();
    catchUp.total = in.u32();
    catchUp.offset = in.u32();
    // A u16 can claim up to 65535; stopping above maxCatchUpChunk bounds how many bytes get
    // appended.
    const uint16_t length = in.u16();
    if (length > maxCatchUpChunk)
        return "catch-up: length not 1..1000";
    for (int i = 0; i < length; ++i)
        catchUp.bytes.push_back(in.u8());
    return nullptr;
}

const char* readStart(Reader& in, StartMessage& start)
{
    start.startFrame = in.u32();
    start.playerCount = in.u8();
    // Stops before the loop would write past owner[].
    if (start.playerCount > maxNetPlayers)
        return "start: player count not 1..3";
    for (int i = 0; i < start.playerCount; ++i)
        start.owner[i] = in.u16();
    return nullptr;
}

const char* readInput(Reader& in, InputMessage& input)
{
    input.firstFrame = in.u32();
    input.frameCount = in.u8();
    if (input.frameCount > maxInputFrames)
        return "input: frame count not 1..8";
    for (int f = 0; f < input.frameCount; ++f) {
        NetFrameInput& frame = input.frames[f];
        frame.flags = in.u8();
        frame.keyCount = in.u8();
        if (frame.keyCount > maxNetKeysPerFrame)
            return "input: more than 16 keys";
        for (int k = 0; k < frame.keyCount; ++k) {
            uint8_t key = in.u8();
            // Bit 7 is the down state and bits 0..6 the key, so 0x81 splits into down 1 with key
            // 0x01, and 0x01 into down 0 with the same key.
            frame.keys[k] = KeyEvent{static_cast<uint8_t>(key >> 7), static_cast<uint8_t>(key & 0x7f)};
        }
        frame.playerCount = in.u8();
        if (frame.playerCount > maxNetPlayers)
            return "input: more than 3 players";
        for (int p = 0; p < frame.playerCount; ++p) {
            PaddleControl& c = frame.players[p];
            c.xForZWalls = in.f32();
            c.zForXWalls = in.f32();
            c.yForXZWalls = in.f32();
            c.xForYWalls = in.f32();
            c.zForYWalls = in.f32();
        }
        // Once the reader has run short, the remaining frames are not read and acknowledged keeps
        // its default; returning no error lets finish report the message as truncated.
        if (in.shortRead)
            return nullptr; // truncated: said once, after the parse
    }
    input.acknowledged = in.u32();
    return nullptr;
}

// A short read is checked first because every field after it was read as zero, which would make a
// parse error or a failed check misleading. A parse error comes before the trailing-bytes test
// because a parse that stopped early leaves at short of size. check is null for messages with no
// rules, and those callers name Message explicitly because nullptr cannot deduce it.
template <typename Message>
NetMessage finish(const Reader& in, const char* wrong, Message&& message, const char* (*check)(const Message&))
{
    if (in.shortRead)
        return NetError{"truncated"};
    if (wrong)
        return NetError{wrong};
    if (in.at != in.size)
        return NetError{"trailing bytes"};
    if (check)
        if (const char* invalid = check(message))
            return NetError{invalid};
    return NetMessage{std::forward<Message>(message)};
}

} // namespace

bool encodeHello(const HelloMessage& hello, std::vector<uint8_t>& out)
{
    // Each encoder checks before it appends its first byte, so a refused record leaves out
    // untouched.
    if (checkHello(hello))
        return false;
    put8(out, NetHello);
    put16(out, hello.version);
    put64(out, hello.rulesBuildId);
    put8(out, hello.localPlayers);
    return true;
}

bool encodeWelcome(const WelcomeMessage& welcome, std::vector<uint8_t>& out)
{
    if (checkWelcome(welcome))
        return false;
    put8(out, NetWelcome);
    put16(out, welcome.toSite);
    put8(out, welcome.inputDelay);
    put8(out, welcome.siteCount);
    for (int i = 0; i < welcome.siteCount; ++i) {
        put16(out, welcome.sites[i].relayId);
        put8(out, welcome.sites[i].firstPlayer);
        put8(out, welcome.sites[i].playerCount);
    }
    return true;
}

bool encodeRefuse(const RefuseMessage& refuse, std::vector<uint8_t>& out)
{
    if (checkRefuse(refuse))
        return false;
    put8(out, NetRefuse);
    put16(out, refuse.toSite);
    // The cast is exact because checkRefuse holds the reason to at most maxRefuseReason
    // characters.
    put8(out, static_cast<uint8_t>(refuse.reason.size()));
    out.insert(out.end(), refuse.reason.begin(), refuse.reason.end());
    return true;
}

bool encodeStart(const StartMessage& start, std::vector<uint8_t>& out)
{
    if (checkStart(start))
        return false;
    put8(out, NetStart);
    put32(out, start.startFrame);
    put8(out, start.playerCount);
    for (int i = 0; i < start.playerCount; ++i)
        put16(out, start.owner[i]);
    return true;
}

bool encodeInput(const InputMessage& input, std::vector<uint8_t>& out)
{
    if (checkInput(input))
        return false;
    put8(out, NetInput);
    put32(out, input.firstFrame);
    put8(out, input.frameCount);
    for (int f = 0; f < input.frameCount; ++f) {
        const NetFrameInput& frame = input.frames[f];
        put8(out, frame.flags);
        put8(out, frame.keyCount);
        for (int k = 0; k < frame.keyCount; ++k)
            put8(out, static_cast<uint8_t>(frame.keys[k].down << 7 | frame.keys[k].key));
        put8(out, frame.playerCount);
        for (int p = 0; p < frame.playerCount; ++p) {
            const PaddleControl& c = frame.players[p];
            // The fields go out in the order readInput reads them back.
            for (float value : {c.xForZWalls, c.zForXWalls, c.yForXZWalls, c.xForYWalls, c.zForYWalls})
                putFloat(out, value);
        }
    }
    // acknowledged follows the last frame, matching the decoder's order.
    put32(out, input.acknowledged);
    return true;
}

bool encodeHash(const HashMessage& hash, std::vector<uint8_t>& out)
{
    // No rules apply to a hash, so this always appends 1 + 4 + 8 = 13 bytes and returns true.
    put8(out, NetHash);
    put32(out, hash.frame);
    put64(out, hash.stateHash);
    return true;
}

bool encodeOutOfSync(const OutOfSyncMessage& outOfSync, std::vector<uint8_t>& out)
{
    put8(out, NetOutOfSync);
    put32(out, outOfSync.frame);
    return true;
}

bool encodePing(const PingMessage& ping, std::vector<uint8_t>& out)
{
    put8(out, NetPing);
    put32(out, ping.sequence);
    return true;
}

bool encodePong(const PongMessage& pong, std::vector<uint8_t>& out)
{
    put8(out, NetPong);
    put32(out, pong.sequence);
    return true;
}

bool encodeSeat(const SeatMessage& seat, std::vector<uint8_t>& out)
{
    if (checkSeat(seat))
        return false;
    put8(out, NetSeat);
    put32(out, seat.frame);
    put8(out, seat.slot);
    put16(out, seat.site);
    return true;
}

bool encodeCatchUp(const CatchUpMessage& catchUp, std::vector<uint8_t>& out)
{
    if (checkCatchUp(catchUp))
        return false;
    put8(out, NetCatchUp);
    put16(out, catchUp.toSite);
    put32(out, catchUp.total);
    put32(out, catchUp.offset);
    // checkCatchUp holds the chunk to at most maxCatchUpChunk bytes, so the u16 cast cannot
    // truncate.
    put16(out, uint16_t(catchUp.bytes.size()));
    out.insert(out.end(), catchUp.bytes.begin(), catchUp.bytes.end());
    return true;
}

bool encodeNetMessage(const NetMessage& message, std::vector<uint8_t>& out)
{
    return std::visit(
        [&out](const auto& m) -> bool {
            using M = std::decay_t<decltype(m)>;
            // A NetError has no wire form, so it appends nothing. The final else takes
            // PongMessage, the one alternative not named; any new alternative of NetMessage needs
            // its own branch.
            if constexpr (std::is_same_v<M, NetError>)
                return false;
            else if constexpr (std::is_same_v<M, HelloMessage>)
                return encodeHello(m, out);
            else if constexpr (std::is_same_v<M, WelcomeMessage>)
                return encodeWelcome(m, out);
            else if constexpr (std::is_same_v<M, RefuseMessage>)
                return encodeRefuse(m, out);
            else if constexpr (std::is_same_v<M, StartMessage>)
                return encodeStart(m, out);
            else if constexpr (std::is_same_v<M, InputMessage>)
                return encodeInput(m, out);
            else if constexpr (std::is_same_v<M, HashMessage>)
                return encodeHash(m, out);
            else if constexpr (std::is_same_v<M, OutOfSyncMessage>)
                return encodeOutOfSync(m, out);
            else if constexpr (std::is_same_v<M, PingMessage>)
                return encodePing(m, out);
            else if constexpr (std::is_same_v<M, SeatMessage>)
                return encodeSeat(m, out);
            else if constexpr (std::is_same_v<M, CatchUpMessage>)
                return encodeCatchUp(m, out);
            else
                return encodePong(m, out);
        },
        message);
}

NetMessage decodeNetMessage(const uint8_t* bytes, size_t size)
{
    // An empty payload gets its own error rather than reading a zero type byte.
    if (size == 0)
        return NetError{"empty"};
    Reader in{bytes, size};
    // The first byte selects the layout. Every read is bounded by the Reader, so even a short
    // payload reaches finish.
    switch (in.u8()) {
    case NetHello: {
        HelloMessage hello;
        // Hello is 1 + 2 + 8 + 1 = 12 bytes; one byte more is refused as trailing bytes.
        hello.version = in.u16();
        hello.rulesBuildId = in.u64();
        hello.localPlayers = in.u8();
        return finish(in, nullptr, std::move(hello), &checkHello);
    }
    case NetWelcome: {
        WelcomeMessage welcome;
        const char* wrong = readWelcome(in, welcome);
        return finish(in, wrong, std::move(welcome), &checkWelcome);
    }
    case NetRefuse: {
        RefuseMessage refuse;
        const char* wrong = readRefuse(in, refuse);
        return finish(in, wrong, std::move(refuse), &checkRefuse);
    }
    case NetStart: {
        StartMessage start;
        const char* wrong = readStart(in, start);
        return finish(in, wrong, std::move(start), &checkStart);
    }
    case NetInput: {
        InputMessage input;
        const char* wrong = readInput(in, input);
        return finish(in, wrong, std::move(input), &checkInput);
    }
    case NetHash: {
        HashMessage hash;
        hash.frame = in.u32();
        hash.stateHash = in.u64();
        return finish<HashMessage>(in, nullptr, std::move(hash), nullptr);
    }
    case NetOutOfSync: {
        // Single-field messages are built directly from one read: 1 + 4 = 5 bytes.
        OutOfSyncMessage outOfSync{in.u32()};
        return finish<OutOfSyncMessage>(in, nullptr, std::move(outOfSync), nullptr);
    }
    case NetPing: {
        PingMessage ping{in.u32()};
        return finish<PingMessage>(in, nullptr, std::move(ping), nullptr);
    }
    case NetPong: {
        PongMessage pong{in.u32()};
        return finish<PongMessage>(in, nullptr, std::move(pong), nullptr);
    }
    case NetSeat: {
        SeatMessage seat;
        seat.frame = in.u32();
        seat.slot = in.u8();
        seat.site = in.u16();
        return finish(in, nullptr, std::move(seat), &checkSeat);
    }
    case NetCatchUp: {
        CatchUpMessage catchUp;
        const char* wrong = readCatchUp(in, catchUp);
        return finish(in, wrong, std::move(catchUp), &checkCatchUp);
    }
    default:
        // Type 0 and every value above NetCatchUp land here.
        return NetError{"unknown message type"};
    }
}

bool frameWithinWindow(uint32_t frame, uint32_t newestConfirmed, uint32_t window)
{
    // Both operands widen before the subtraction, so the distance is signed and exact. Example:
    // frame 2 with newestConfirmed 5 and window 8 gives -3 and passes. Frame 0xfffffff0 with
    // newestConfirmed 5 lies about 4.29 billion ahead and fails, with no wrap making it look near.
    int64_t distance = int64_t{frame} - int64_t{newestConfirmed};
    return distance >= -int64_t{window} && distance <= int64_t{window};
}
