// Decodes a replay from bytes that may be anything: every read is checked
// against the end, every count against its limit, and a record that cannot be
// stops the reading with the frames before it kept.
#include "replay/replay.h"

#include <cinttypes>
#include <cstring>

#include "replay/replay_format.h"

using namespace replay_format;

namespace {

// `bytes` and `size` stay fixed while `at` only moves forward, and each read checks before it
// moves, so `at` never passes `size`.
struct ByteReader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

enum ReadResult {
    ReadOk,
    ReadCut,     // the bytes end inside the value
    ReadTooLong, // a varint longer than its type
};

ReadResult readByte(ByteReader& in, uint8_t& value)
{
    if (in.at >= in.size)
        return ReadCut;
    value = in.bytes[in.at++];
    return ReadOk;
}

// Builds the value seven bits at a time, low group first: the bytes 0xAC 0x02 give 0x2C | (0x02 <<
// 7) = 300. A varint cut off by the end of the bytes reports ReadCut, whatever it had read so far.
ReadResult readVarint(ByteReader& in, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < maxVarintBytes; ++i) {
        uint8_t byte;
        if (readByte(in, byte) != ReadOk)
            return ReadCut;
        // The fifth byte holds bits 28-31 only.
        if (i == maxVarintBytes - 1 && byte > 0x0F)
            return ReadTooLong;
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return ReadOk;
    }
    return ReadTooLong; // unreachable: the fifth byte's check covers it
}

// Reads no bounds: the caller must already know that `count` bytes are there.
uint64_t littleEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

// snprintf truncates anything longer than 159 characters, so each message stays one bounded line.
std::string format(const char* pattern, auto... values)
{
    char line[160];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

void stop(Replay& replay, ReplayStatus status, std::string message)
{
    replay.status = status;
    replay.message = std::move(message);
}

// The count of frames already decoded is also the number of the last whole frame.
void stopTruncated(Replay& replay)
{
    size_t count = replay.frames.size();
    stop(replay, ReplayTruncated,
         count == 0 ? std::string("truncated before the first frame") : format("truncated after frame %zu", count));
}

void stopDamaged(Replay& replay, const char* what)
{
    stop(replay, ReplayDamaged, format("damaged replay: %s after frame %zu", what, replay.frames.size()));
}

// Either ReadOk, or the replay is stopped accordingly.
bool check(Replay& replay, ReadResult result)
{
    if (result == ReadCut)
        stopTruncated(replay);
    else if (result == ReadTooLong)
        stopDamaged(replay, "a number too long");
    return result == ReadOk;
}

// The slots that changed and each one's new state, over the last frame's pads.
bool readPads(ByteReader& in, Replay& replay, PadInput (&pads)[maxPads])
{
    uint8_t changed;
    if (!check(replay, readByte(in, changed)))
        return false;
    // The pads flag promises at least one slot, so an empty mask is damage, as is any bit at or
    // above slot maxPads.
    if (changed == 0 || changed >= (1u << maxPads)) {
        stopDamaged(replay, format("a pads part for slots 0x%02x", changed).c_str());
        return false;
    }
    for (int s = 0; s < maxPads; ++s) {
        if ((changed & (1u << s)) == 0)
            continue;
        uint8_t state;
        uint32_t x, y;
        if (!check(replay, readByte(in, state)))
            return false;
        // Only bit 0 and bits 4-7 may be set (mask 0xF1); any other bit marks the byte as corrupt.
        if ((state & ~(padThere | (0x0F << padDpadShift))) != 0) {
            stopDamaged(replay, format("a pad state 0x%02x", state).c_str());
            return false;
        }
        if (!check(replay, readVarint(in, x)) || !check(replay, readVarint(in, y)))
            return false;
        // The range check makes the int16_t casts below exact, so a stick value that does not fit
        // never wraps.
        const int32_t stickX = unzigzag(x);
        const int32_t stickY = unzigzag(y);
        if (stickX < -32768 || stickX > 32767 || stickY < -32768 || stickY > 32767) {
            stopDamaged(replay, "a stick beyond its travel");
            return false;
        }
        // Updates the caller's running pad array in place, so the slots this part leaves out keep
        // the state they had in earlier frames.
        pads[s].connected = (state & padThere) != 0 ? 1 : 0;
        pads[s].dpad = static_cast<uint8_t>(state >> padDpadShift);
        pads[s].stickX = static_cast<int16_t>(stickX);
        pads[s].stickY = static_cast<int16_t>(stickY);
    }
    return true;
}

bool readFrame(ByteReader& in, Replay& replay, uint8_t tag, uint32_t& now, PadInput (&pads)[maxPads])
{
    FrameInput frame{};
    // A quiet tag is its own delta: tag 0x10 is a frame 16 ms after the last one, with no other
    // parts.
    uint32_t delta = tag;
    uint32_t dx = 0;
    uint32_t dy = 0;
    // Tags 0x80 up to the version's last frame tag carry a varint delta, then only the parts that
    // their low bits name, in the order mouse, keys, pads.
    if (tag > maxQuietDelta) {
        if (!check(replay, readVarint(in, delta)))
            return false;
        if ((tag & frameHasMouse) != 0 && (!check(replay, readVarint(in, dx)) || !check(replay, readVarint(in, dy))))
            return false;
        if ((tag & frameHasKeys) != 0) {
            uint8_t count;
            if (!check(replay, readByte(in, count)))
                return false;
            // Zero is rejected because a frame with no keys leaves the keys flag clear.
            if (count == 0 || count > maxKeysPerFrame) {
                stopDamaged(replay, format("a frame of %d keys (1 to %d)", count, maxKeysPerFrame).c_str());
                return false;
            }
            frame.keyCount = count;
            for (int k = 0; k < count; ++k) {
                uint8_t byte;
                if (!check(replay, readByte(in, byte)))
                    return false;
                frame.keys[k].down = (byte & keyDownBit) != 0 ? 1 : 0;
                frame.keys[k].key = byte & ~keyDownBit;
                // Byte 0xFF means a pressed key whose code is in the next byte; a code below 0x7F
                // fits in the same byte.
                if (frame.keys[k].key == keyCodeEscape && !check(replay, readByte(in, frame.keys[k].key)))
                    return false;
            }
        }
        if ((tag & frameHasPads) != 0 && !readPads(in, replay, pads))
            return false;
    }
    // The limit is checked before the push, so `frames` never holds more than maxReplayFrames
    // entries.
    if (replay.frames.size() >= maxReplayFrames) {
        stop(replay, ReplayTooLarge, format("replay longer than %u frames", maxReplayFrames));
        return false;
    }
    // Unsigned addition wraps modulo 2^32, in step with the writer's wrapping delta.
    now += delta;
    frame.now = now;
    for (int s = 0; s < maxPads; ++s)
        frame.pads[s] = pads[s];
    // Done in unsigned arithmetic so that any delta wraps in a defined way: a zigzag value of 3
    // unzigzags to -2, which puts x at 318.
    frame.cursor.x = static_cast<int32_t>(static_cast<uint32_t>(cursorHomeX) + static_cast<uint32_t>(unzigzag(dx)));
    frame.cursor.y = static_cast<int32_t>(static_cast<uint32_t>(cursorHomeY) + static_cast<uint32_t>(unzigzag(dy)));
    replay.frames.push_back(frame);
    return true;
}

bool readHash(ByteReader& in, Replay& replay)
{
    ReplayHash hash;
    if (!check(replay, readVarint(in, hash.frameIndex)))
        return false;
    // The eight bytes of the hash are counted before they are read, so a cut hash reads as
    // truncated, not as damaged.
    if (in.size - in.at < 8) {
        stopTruncated(replay);
        return false;
    }
    hash.hash = littleEndian(in.bytes + in.at, 8);
    in.at += 8;
    // One hash of the state before the first frame, then at most one a frame:
    // more would let a file grow this list without frames.
    if (replay.hashes.size() > replay.frames.size()) {
        stopDamaged(replay, "more hashes than frames");
        return false;
    }
    replay.hashes.push_back(hash);
    return true;
}

bool readEnd(ByteReader& in, Replay& replay)
{
    uint32_t count;
    if (!check(replay, readVarint(in, count)))
        return false;
    // The end record must count exactly the frames decoded; any other count is damage, not
    // truncation.
    if (count != replay.frames.size()) {
        stopDamaged(replay, format("an end record counting %u frames", count).c_str());
        return false;
    }
    if (in.at != in.size) {
        stopDamaged(replay, "bytes after the end record");
        return false;
    }
    return true;
}

} // namespace

Replay readReplay(const uint8_t* bytes, size_t size, uint64_t expectedRulesId)
{
    // The status starts as ReplayOk, and the first stop replaces it together with the message.
    Replay replay{ReplayOk, {}, 0, 0, {}, {}};
    if (size > maxReplayBytes) {
        stop(replay, ReplayTooLarge, format("replay larger than %zu bytes", maxReplayBytes));
        return replay;
    }
    if (size < sizeof magic || std::memcmp(bytes, magic, sizeof magic) != 0) {
        stop(replay, ReplayNotAReplay, "not a replay file");
        return replay;
    }
    // The version is read before the rest of the header is checked, so a short header from another
    // version still reports that version.
    if (size < sizeof magic + 2) {
        stop(replay, ReplayNotAReplay, "not a replay file (its header is cut short)");
        return replay;
    }
    replay.version = static_cast<uint16_t>(littleEndian(bytes + sizeof magic, 2));
    if (replay.version < oldestReadableVersion || replay.version > replayFormatVersion) {
        stop(replay, ReplayOtherVersion,
             format("replay of format version %u, this build reads versions %u to %u", unsigned{replay.version},
                    unsigned{oldestReadableVersion}, unsigned{replayFormatVersion}));
        return replay;
    }
    if (size < headerSize) {
        stop(replay, ReplayNotAReplay, "not a replay file (its header is cut short)");
        return replay;
    }
    replay.rulesId = littleEndian(bytes + sizeof magic + 2, 8);
    if (replay.rulesId != expectedRulesId) {
        stop(replay, ReplayOtherRules,
             format("replay from other rules (build %016" PRIx64 ", this is %016" PRIx64 ")", replay.rulesId,
                    expectedRulesId));
        return replay;
    }
    ByteReader in{bytes, size, headerSize};
    uint32_t now = 0;
    PadInput pads[maxPads]{};
    // The version is known to be 1 or 2 here, so the index stays inside lastFrameTag. In version 1
    // the last frame tag is 0x83, so tag 0x84 falls through to the unknown-record case.
    const uint8_t lastTag = lastFrameTag[replay.version];
    for (;;) {
        uint8_t tag;
        if (readByte(in, tag) != ReadOk) {
            stopTruncated(replay);
            return replay;
        }
        bool going;
        if (tag <= lastTag)
            going = readFrame(in, replay, tag, now, pads);
        else if (tag == tagHash)
            going = readHash(in, replay);
        else if (tag == tagEnd) {
            // readEnd records any fault on the replay itself, so its result is not needed: the end
            // record ends the reading either way.
            readEnd(in, replay);
            return replay;
        } else {
            stopDamaged(replay, format("an unknown record 0x%02x", tag).c_str());
            return replay;
        }
        if (!going)
            return replay;
    }
}
