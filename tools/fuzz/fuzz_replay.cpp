// Feeds any bytes to the replay reader: it must read them or refuse them with a one-line reason, within its
// limits. Whatever frames and hashes it returns must survive being written and read again unchanged, so the
// reader never hands out a frame the writer cannot keep.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "replay/replay.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkReplay(const Replay& replay, uint64_t rulesId)
{
    require(replay.status >= ReplayOk && replay.status <= ReplayTooLarge);
    require(replay.message.empty() == (replay.status == ReplayOk));
    require(replay.message.find('\n') == std::string::npos);
    require(replay.frames.size() <= maxReplayFrames);
    require(replay.hashes.size() <= replay.frames.size() + 1);
    if (replay.status != ReplayOk && replay.status != ReplayTruncated && replay.status != ReplayDamaged &&
        replay.status != ReplayTooLarge)
        require(replay.frames.empty() && replay.hashes.empty());

    ReplayWriter writer{};
    startReplayInMemory(writer, rulesId);
    for (const FrameInput& frame : replay.frames) {
        require(frame.keyCount <= maxKeysPerFrame);
        writeReplayFrame(writer, frame);
    }
    for (const ReplayHash& hash : replay.hashes)
        writeReplayHash(writer, hash.frameIndex, hash.hash);
    require(finishReplay(writer));
    Replay again = readReplay(writer.bytes.data(), writer.bytes.size(), rulesId);
    require(again.status == ReplayOk);
    require(again.frames.size() == replay.frames.size() && again.hashes.size() == replay.hashes.size());
    for (size_t f = 0; f < replay.frames.size(); ++f) {
        const FrameInput& a = replay.frames[f];
        const FrameInput& b = again.frames[f];
        require(a.now == b.now && a.cursor.x == b.cursor.x && a.cursor.y == b.cursor.y && a.keyCount == b.keyCount);
        for (int k = 0; k < a.keyCount; ++k)
            require(a.keys[k].down == b.keys[k].down && a.keys[k].key == b.keys[k].key && a.keys[k].down <= 1);
        for (int s = 0; s < maxPads; ++s)
            require(a.pads[s].connected == b.pads[s].connected && a.pads[s].connected <= 1 &&
                    a.pads[s].dpad == b.pads[s].dpad && a.pads[s].dpad <= 0x0F &&
                    a.pads[s].stickX == b.pads[s].stickX && a.pads[s].stickY == b.pads[s].stickY);
    }
    for (size_t h = 0; h < replay.hashes.size(); ++h)
        require(replay.hashes[h].frameIndex == again.hashes[h].frameIndex &&
                replay.hashes[h].hash == again.hashes[h].hash);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With the file's own rules id the records are read; with another, the header alone.
    uint64_t ownRules = 0;
    if (size >= 18)
        std::memcpy(&ownRules, data + 10, 8); // little-endian, as the fuzzing machines are
    checkReplay(readReplay(data, size, ownRules), ownRules);
    checkReplay(readReplay(data, size, ~ownRules), ~ownRules);
    return 0;
}
