// The byte format's constants and its number encodings, shared by the writer,
// the reader and their tests. docs/replay.md describes the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace replay_format {

constexpr uint8_t magic[8] = {'B', 'N', 'Z', 'R', 'P', 'L', 'Y', 0};
constexpr size_t headerSize = 8 + 2 + 8; // magic, version u16 LE, rules id u64 LE

// The cursor is stored relative to where the platform puts it back each frame.
constexpr int32_t cursorHomeX = 320;
constexpr int32_t cursorHomeY = 240;

// Record tags. 0x00..0x7F: a quiet frame whose `now` delta is the tag itself
// (no mouse motion, no keys); one byte for every frame of a still hand.
constexpr uint8_t maxQuietDelta = 0x7F;
// 0x80..0x87: a frame, varint delta, then the parts its low three bits
// announce (0x80..0x83 in version 1, which has no pads).
constexpr uint8_t tagFrame = 0x80;
constexpr uint8_t frameHasMouse = 0x01; // zigzag varint dx, zigzag varint dy
constexpr uint8_t frameHasKeys = 0x02;  // count byte 1..maxKeysPerFrame, then the keys
constexpr uint8_t frameHasPads = 0x04;  // the pad slots that changed, then each one's new state
constexpr uint8_t lastFrameTag[3] = {0, tagFrame | frameHasMouse | frameHasKeys,
                                     tagFrame | frameHasMouse | frameHasKeys | frameHasPads}; // by version

// A pad's state byte: bit 0 a pad is there, bits 4-7 its d-pad (PadDirection).
constexpr uint8_t padThere = 0x01;
constexpr int padDpadShift = 4;
constexpr uint8_t tagHash = 0xC0; // varint frame index, u64 LE hash
constexpr uint8_t tagEnd = 0xC1;  // varint frame count

// A key byte: bit 7 pressed, bits 0-6 the key code; codes 0x7F and above
// write 0x7F there and the code in the next byte.
constexpr uint8_t keyDownBit = 0x80;
constexpr uint8_t keyCodeEscape = 0x7F;

// LEB128 of a u32: seven bits a byte, low first, bit 7 set on all but the
// last byte; at most five bytes, the fifth holding the top four bits.
constexpr int maxVarintBytes = 5;

inline void putVarint(std::vector<uint8_t>& out, uint32_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Zigzag: 0, -1, 1, -2 ... -> 0, 1, 2, 3 ..., so small motion either way is small.
inline uint32_t zigzag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

inline int32_t unzigzag(uint32_t value)
{
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1)));
}

} // namespace replay_format
