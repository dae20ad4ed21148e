// Encodes frames into records and hands whole records to the file, so that a
// file cut at any moment ends on a record boundary or inside the last record.
#include "replay/replay.h"

#include "replay/replay_format.h"

using namespace replay_format;

namespace {

// A second of frames at 60 Hz: the most a crash can lose besides what came
// since the last hash record.
constexpr uint32_t framesPerFlush = 60;
constexpr size_t bytesPerFlush = 4096;

void putU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool samePad(const PadInput& a, const PadInput& b)
{
    return (a.connected != 0) == (b.connected != 0) && a.dpad == b.dpad && a.stickX == b.stickX && a.stickY == b.stickY;
}

// Pads are written only when they change: a frame without its pads part keeps
// the last frame's.
uint8_t changedPads(const ReplayWriter& writer, const FrameInput& input)
{
    uint8_t changed = 0;
    for (int s = 0; s < maxPads; ++s)
        if (!samePad(writer.previousPads[s], input.pads[s]))
            changed = uint8_t(changed | (1u << s));
    return changed;
}

void putPads(std::vector<uint8_t>& out, uint8_t changed, const FrameInput& input)
{
    out.push_back(changed);
    for (int s = 0; s < maxPads; ++s) {
        if ((changed & (1u << s)) == 0)
            continue;
        const PadInput& pad = input.pads[s];
        out.push_back(static_cast<uint8_t>((pad.connected != 0 ? padThere : 0) | ((pad.dpad & 0x0F) << padDpadShift)));
        putVarint(out, zigzag(pad.stickX));
        putVarint(out, zigzag(pad.stickY));
    }
}

void flush(ReplayWriter& writer)
{
    writer.framesSinceFlush = 0;
    if (writer.file == nullptr || writer.bytes.empty())
        return;
    if (!writer.failed) {
        size_t written = std::fwrite(writer.bytes.data(), 1, writer.bytes.size(), writer.file);
        if (written != writer.bytes.size() || std::fflush(writer.file) != 0)
            writer.failed = true;
    }
    writer.bytes.clear();
}

void start(ReplayWriter& writer, std::FILE* file, uint64_t rulesId)
{
    writer.file = file;
    writer.bytes.clear();
    writer.previousNow = 0;
    for (PadInput& pad : writer.previousPads)
        pad = PadInput{};
    writer.frameCount = 0;
    writer.framesSinceFlush = 0;
    writer.failed = false;
    // Byte by byte: GCC 12 warns of an overflow that cannot happen when the
    // magic is inserted as a range into the emptied vector under -O2 with
    // ThreadSanitizer.
    for (const uint8_t byte : magic)
        writer.bytes.push_back(byte);
    putU16(writer.bytes, replayFormatVersion);
    putU64(writer.bytes, rulesId);
}

} // namespace

bool startReplay(ReplayWriter& writer, const char* path, uint64_t rulesId)
{
    std::FILE* file = std::fopen(path, "wb");
    start(writer, file, rulesId);
    if (file == nullptr) {
        writer.failed = true; // a caller that writes on anyway gets false from finishReplay
        return false;
    }
    flush(writer);
    return !writer.failed;
}

void startReplayInMemory(ReplayWriter& writer, uint64_t rulesId)
{
    start(writer, nullptr, rulesId);
}

void writeReplayFrame(ReplayWriter& writer, const FrameInput& input)
{
    if (input.keyCount > maxKeysPerFrame || writer.frameCount >= maxReplayFrames) {
        writer.failed = true;
        return;
    }
    std::vector<uint8_t>& out = writer.bytes;
    uint32_t delta = input.now - writer.previousNow; // wraps as the timer does
    // Unsigned arithmetic: any cursor, however far out, comes back exactly.
    int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(input.cursor.x) - cursorHomeX);
    int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(input.cursor.y) - cursorHomeY);
    bool mouse = dx != 0 || dy != 0;
    const uint8_t pads = changedPads(writer, input);
    if (!mouse && input.keyCount == 0 && pads == 0 && delta <= maxQuietDelta) {
        out.push_back(static_cast<uint8_t>(delta));
    } else {
        out.push_back(static_cast<uint8_t>(tagFrame | (mouse ? frameHasMouse : 0) |
                                           (input.keyCount > 0 ? frameHasKeys : 0) | (pads != 0 ? frameHasPads : 0)));
        putVarint(out, delta);
        if (mouse) {
            putVarint(out, zigzag(dx));
            putVarint(out, zigzag(dy));
        }
        if (input.keyCount > 0) {
            out.push_back(input.keyCount);
            for (int k = 0; k < input.keyCount; ++k) {
                const KeyEvent& key = input.keys[k];
                uint8_t down = key.down != 0 ? keyDownBit : 0;
                if (key.key < keyCodeEscape) {
                    out.push_back(down | key.key);
                } else {
                    out.push_back(down | keyCodeEscape);
                    out.push_back(key.key);
                }
            }
        }
        if (pads != 0)
            putPads(out, pads, input);
    }
    writer.previousNow = input.now;
    for (int s = 0; s < maxPads; ++s)
        writer.previousPads[s] = input.pads[s];
    ++writer.frameCount;
    if (writer.file != nullptr && (++writer.framesSinceFlush >= framesPerFlush || out.size() >= bytesPerFlush))
        flush(writer);
}

void writeReplayHash(ReplayWriter& writer, uint32_t frameIndex, uint64_t hash)
{
    writer.bytes.push_back(tagHash);
    putVarint(writer.bytes, frameIndex);
    putU64(writer.bytes, hash);
    flush(writer);
}

bool finishReplay(ReplayWriter& writer)
{
    writer.bytes.push_back(tagEnd);
    putVarint(writer.bytes, writer.frameCount);
    flush(writer);
    if (writer.file != nullptr && std::fclose(writer.file) != 0)
        writer.failed = true;
    writer.file = nullptr;
    return !writer.failed;
}
