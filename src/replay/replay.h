// Replay files: the latched input of every frame (game/input.h), with the
// game's state hash every so many frames, so that a recording plays again bit
// for bit and says where it stopped doing so. The byte format is in
// docs/replay.md.
//
// Writing is buffered: whole records reach the file at each hash record and
// at least every second of frames, so a recording cut short by a crash reads
// as truncated at its last whole frame. Reading trusts nothing in the bytes:
// every count, tag and number is checked against a named limit, and no file
// can make the reader allocate more than maxReplayFrames frames.
//
// Limits: one writer or reader per record at a time; nothing here is shared
// between threads. Depends on game/input.h only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/input.h"

// 9.7 hours at 60 frames a second; about 100 MB of FrameInput records. A
// writer takes no frame beyond it (and finishReplay then returns false).
constexpr uint32_t maxReplayFrames = 1u << 21;
// A file longer than this is refused before it is read; typical play writes
// about 6 KB a minute, so maxReplayFrames frames of play stay far below it.
constexpr size_t maxReplayBytes = size_t{64} << 20;
// The format version this build writes; it reads this one and every one
// from oldestReadableVersion on (version 1 has no pads).
constexpr uint16_t replayFormatVersion = 2;
constexpr uint16_t oldestReadableVersion = 1;

// --- writing ---

struct ReplayWriter {
    std::FILE* file;                // null: everything stays in `bytes`
    std::vector<uint8_t> bytes;     // with a file: encoded records not yet written
    uint32_t previousNow;           // `now` of the last frame written, 0 before the first
    PadInput previousPads[maxPads]; // the pads of the last frame written, none before the first
    uint32_t frameCount;            // frames written so far
    uint32_t framesSinceFlush;
    bool failed; // a write failed, or a frame could not be encoded
};

// Creates (truncates) the file and writes the header. False, with nothing
// open, if the file cannot be created.
bool startReplay(ReplayWriter& writer, const char* path, uint64_t rulesId);
// The same into writer.bytes, for tests and for inputs kept in memory.
void startReplayInMemory(ReplayWriter& writer, uint64_t rulesId);
// A frame whose keyCount exceeds maxKeysPerFrame, or past maxReplayFrames, is
// not written and fails the writer. A key's `down` is written as pressed for any non-zero value.
void writeReplayFrame(ReplayWriter& writer, const FrameInput& input);
// frameIndex is the caller's count (normally the frames written so far);
// flushes the file.
void writeReplayHash(ReplayWriter& writer, uint32_t frameIndex, uint64_t hash);
// Writes the end record and closes the file. False if any write since
// startReplay failed. In memory, the whole file is then writer.bytes.
bool finishReplay(ReplayWriter& writer);

// --- reading ---

enum ReplayStatus {
    ReplayOk,
    ReplayTruncated,  // ends without its end record: `frames` holds every whole frame before the cut
    ReplayDamaged,    // a record that cannot be: `frames` holds every frame before it
    ReplayNotAReplay, // no magic, or the header is cut short
    ReplayOtherVersion,
    ReplayOtherRules, // made by a build whose rules differ (rulesBuildId)
    ReplayTooLarge,   // more than maxReplayBytes, or more than maxReplayFrames frames
    ReplayCannotRead, // loadReplayFile only
};

struct ReplayHash {
    uint32_t frameIndex;
    uint64_t hash;
};

struct Replay {
    ReplayStatus status;
    std::string message; // one line, no newline; empty for ReplayOk
    uint16_t version;    // as the header says, 0 if there is none
    uint64_t rulesId;    // as the header says, 0 if there is none
    std::vector<FrameInput> frames;
    std::vector<ReplayHash> hashes; // in file order
};

Replay readReplay(const uint8_t* bytes, size_t size, uint64_t expectedRulesId);
// Reads the file whole (at most maxReplayBytes) and then as readReplay.
Replay loadReplayFile(const char* path, uint64_t expectedRulesId);
