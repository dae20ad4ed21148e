/*
 * Tests the replay format. A ReplayWriter is started in memory or on a file, fed by
 * writeReplayFrame and writeReplayHash, and closed by finishReplay, which reports whether
 * everything was written. readReplay and loadReplayFile return a Replay with a status, a message,
 * the version, the rules id, the frames and the hashes. Most tests record a frame list with the
 * helpers and compare it after a round trip. Others pin the exact bytes after the 18-byte header,
 * or cut, damage or enlarge a file, and check that every whole frame before the fault is kept
 * along with a precise message.
 */
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Every byte differs, so the header shows the rules id's byte order: 0xEF is stored first.
constexpr uint64_t rules = 0x0123456789ABCDEFull;

// The default cursor of (320, 240) is where a fresh writer's cursor starts, so a frame left at it
// carries no mouse part.
FrameInput frame(uint32_t now, int32_t x = 320, int32_t y = 240, std::vector<KeyEvent> keys = {})
{
    FrameInput input{};
    input.now = now;
    input.cursor = {x, y};
    input.keyCount = static_cast<uint8_t>(keys.size());
    // Only the first maxKeysPerFrame events are copied into the fixed array.
    for (size_t k = 0; k < keys.size() && k < maxKeysPerFrame; ++k)
        input.keys[k] = keys[k];
    return input;
}

// Keys past keyCount are not part of a frame.
void expectSameFrames(const std::vector<FrameInput>& got, const std::vector<FrameInput>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t f = 0; f < want.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(got[f].now, want[f].now);
        EXPECT_EQ(got[f].cursor.x, want[f].cursor.x);
        EXPECT_EQ(got[f].cursor.y, want[f].cursor.y);
        ASSERT_EQ(got[f].keyCount, want[f].keyCount);
        for (int k = 0; k < want[f].keyCount; ++k) {
            EXPECT_EQ(got[f].keys[k].down, want[f].keys[k].down) << "key " << k;
            EXPECT_EQ(got[f].keys[k].key, want[f].keys[k].key) << "key " << k;
        }
        // Pads are compared in every slot, because a reader fills in a frame's pads from the frame
        // before when none are recorded.
        for (int s = 0; s < maxPads; ++s) {
            EXPECT_EQ(got[f].pads[s].connected, want[f].pads[s].connected) << "pad " << s;
            EXPECT_EQ(got[f].pads[s].dpad, want[f].pads[s].dpad) << "pad " << s;
            EXPECT_EQ(got[f].pads[s].stickX, want[f].pads[s].stickX) << "pad " << s;
            EXPECT_EQ(got[f].pads[s].stickY, want[f].pads[s].stickY) << "pad " << s;
        }
    }
}

// A hash whose frameIndex is n is written right after the n-th frame, so hashes must come sorted
// with indices from 1 to frames.size(). finish = false leaves the bytes without an end record, so
// tests can append records of their own.
std::vector<uint8_t> record(const std::vector<FrameInput>& frames, const std::vector<ReplayHash>& hashes = {},
                            bool finish = true)
{
    ReplayWriter writer{};
    startReplayInMemory(writer, rules);
    size_t nextHash = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        writeReplayFrame(writer, frames[f]);
        for (; nextHash < hashes.size() && hashes[nextHash].frameIndex == f + 1; ++nextHash)
            writeReplayHash(writer, hashes[nextHash].frameIndex, hashes[nextHash].hash);
    }
    if (finish) {
        EXPECT_TRUE(finishReplay(writer));
    }
    return writer.bytes;
}

Replay read(const std::vector<uint8_t>& bytes, uint64_t expected = rules)
{
    return readReplay(bytes.data(), bytes.size(), expected);
}

// Every key code down and up, the timer across its wrap, deltas on each side
// of the one-byte form, mouse motion from none to the extremes.
std::vector<FrameInput> variedStream()
{
    std::vector<FrameInput> frames;
    // now starts 256 ms before the 32-bit timer wraps, so the key frames, 16 ms apart, cross the
    // wrap.
    uint32_t now = 0xFFFFFF00u;
    std::vector<KeyEvent> keys;
    for (int code = 0; code < 256; ++code) {
        // Every code from 0 to 255 appears both pressed and released, which fills the frames with
        // maxKeysPerFrame events each.
        keys.push_back({1, static_cast<uint8_t>(code)});
        keys.push_back({0, static_cast<uint8_t>(255 - code)});
        if (keys.size() == maxKeysPerFrame) {
            now += 16;
            frames.push_back(frame(now, 320, 240, keys));
            keys.clear();
        }
    }
    const int32_t motions[][2] = {{321, 240},
                                  {319, 240},
                                  {320, 241},
                                  {320, 239},
                                  {0, 0},
                                  {-5000, 99999},
                                  {INT32_MIN, INT32_MAX},
                                  {INT32_MAX, INT32_MIN},
                                  {320 + 63, 240 - 64}};
    for (const auto& m : motions) {
        now += 17;
        frames.push_back(frame(now, m[0], m[1]));
    }
    // 127/128 and 16383/16384 straddle the one-, two- and three-byte forms of the 7-bit-per-byte
    // delta. 0xFFFFFFFF steps back by 1 ms, and 0x80000000 needs the full five bytes.
    const uint32_t deltas[] = {0, 1, 16, 17, 127, 128, 16383, 16384, 0xFFFFFFFFu, 0x80000000u, 16, 17};
    for (uint32_t d : deltas) {
        now += d;
        frames.push_back(frame(now));
    }
    now += 5;
    frames.push_back(frame(now, -1, -1, {{1, KeyReturn}, {0, KeyReturn}, {1, KeyEscape}}));
    frames.push_back(frame(now)); // a frame with nothing at all, not even time
    return frames;
}

TEST(Replay, AVariedStreamComesBackWhole)
{
    std::vector<FrameInput> frames = variedStream();
    // Frame 10 takes two hashes; hash values of 0 and all ones test the extremes, and the last
    // hash sits on the final frame.
    std::vector<ReplayHash> hashes = {{3, 0xFEDCBA9876543210ull}, {10, 0}, {10, ~0ull}, {uint32_t(frames.size()), 7}};
    Replay replay = read(record(frames, hashes));
    ASSERT_EQ(replay.status, ReplayOk) << replay.message;
    EXPECT_EQ(replay.message, "");
    EXPECT_EQ(replay.version, replayFormatVersion);
    EXPECT_EQ(replay.rulesId, rules);
    expectSameFrames(replay.frames, frames);
    ASSERT_EQ(replay.hashes.size(), hashes.size());
    for (size_t h = 0; h < hashes.size(); ++h) {
        EXPECT_EQ(replay.hashes[h].frameIndex, hashes[h].frameIndex);
        EXPECT_EQ(replay.hashes[h].hash, hashes[h].hash);
    }
}

// The bytes themselves, record by record, after the 18-byte header.
TEST(Replay, RecordsAreEncodedAsDocumented)
{
    // A frame with only a delta below 128 is that single byte. Otherwise a tag 0x80 is followed by
    // flag bits: 1 for mouse, 2 for keys, 4 for pads. The delta follows as a 7-bit little-endian
    // varint, so 1000 becomes E8 07, then the mouse moves as zigzag varints, so -64 is 7F and -65
    // is 81 01.
    struct Case {
        const char* what;
        uint32_t previousNow;
        FrameInput input;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a still 16 ms frame", 100, frame(116), {0x10}},
        {"a still 17 ms frame", 100, frame(117), {0x11}},
        {"the longest one-byte delta", 0, frame(127), {0x7F}},
        {"the first frame's delta is its now", 0, frame(1000), {0x80, 0xE8, 0x07}},
        {"the timer wraps", 0xFFFFFFF8u, frame(8), {0x10}},
        {"a step back in time wraps too", 10, frame(9), {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"mouse right and up", 0, frame(16, 321, 239), {0x81, 0x10, 0x02, 0x01}},
        {"mouse far left", 0, frame(16, 320 - 64, 240), {0x81, 0x10, 0x7F, 0x00}},
        {"mouse farther left", 0, frame(16, 320 - 65, 240), {0x81, 0x10, 0x81, 0x01, 0x00}},
        {"left pressed", 0, frame(17, 320, 240, {{1, KeyLeft}}), {0x82, 0x11, 0x01, 0x80 | 37}},
        {"two keys", 0, frame(17, 320, 240, {{0, KeyLeft}, {1, KeyW}}), {0x82, 0x11, 0x02, 37, 0x80 | 87}},
        {"a code past seven bits", 0, frame(17, 320, 240, {{1, 200}}), {0x82, 0x11, 0x01, 0xFF, 200}},
        {"code 127 escapes", 0, frame(17, 320, 240, {{0, 127}}), {0x82, 0x11, 0x01, 0x7F, 127}},
        {"any down is pressed", 0, frame(17, 320, 240, {{5, 1}}), {0x82, 0x11, 0x01, 0x81}},
        {"mouse and keys", 0, frame(16, 320, 241, {{1, KeyReturn}}), {0x83, 0x10, 0x00, 0x02, 0x01, 0x80 | 13}},
        {"a pad's accept key", 0, frame(17, 320, 240, {{1, KeyPadAccept}}), {0x82, 0x11, 0x01, 0xFF, 0xC3}},
    };
    // The header is 8 bytes of magic ending in 0, a 16-bit little-endian version, then the 8-byte
    // little-endian rules id: 8 + 2 + 8 = 18 bytes.
    const std::vector<uint8_t> header = {'B', 'N',  'Z',  'R',  'P',  'L',  'Y',  0,    2,
                                         0,   0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayWriter writer{};
        startReplayInMemory(writer, rules);
        ASSERT_EQ(writer.bytes, header);
        // Setting previousNow directly fixes the frame's delta to each case's value.
        writer.previousNow = c.previousNow;
        writeReplayFrame(writer, c.input);
        EXPECT_EQ(std::vector<uint8_t>(writer.bytes.begin() + header.size(), writer.bytes.end()), c.bytes);
        size_t frameEnd = writer.bytes.size();
        writeReplayHash(writer, 300, 0x1122334455667788ull);
        EXPECT_TRUE(finishReplay(writer));
        // Hash record: C0, the frame index 300 as the varint AC 02, then the hash in 8
        // little-endian bytes. End record: C1 and the frame count, 1.
        EXPECT_EQ(std::vector<uint8_t>(writer.bytes.begin() + frameEnd, writer.bytes.end()),
                  (std::vector<uint8_t>{0xC0, 0xAC, 0x02, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xC1, 1}));
    }
}

// Cut anywhere, a file keeps exactly the frames and hashes wholly before the cut.
TEST(Replay, ACutFileKeepsEveryWholeFrameBeforeTheCut)
{
    // Covers one-byte frames, motion, an escaped key code of 250, a delta of 49951 and a release
    // with far motion.
    std::vector<FrameInput> frames = {frame(16), frame(33, 300, 250), frame(49, 320, 240, {{1, KeyUp}, {1, 250}}),
                                      frame(50000), frame(50016, 1000, -1000, {{0, KeyUp}})};
    ReplayWriter writer{};
    startReplayInMemory(writer, rules);
    std::vector<size_t> frameEnds, hashEnds;
    for (const FrameInput& input : frames) {
        writeReplayFrame(writer, input);
        frameEnds.push_back(writer.bytes.size());
        if (frameEnds.size() % 2 == 0) {
            // Hashes follow frames 2 and 4, each with the frame count as its index and 1000 times
            // that count as its value.
            writeReplayHash(writer, uint32_t(frameEnds.size()), frameEnds.size() * 1000);
            hashEnds.push_back(writer.bytes.size());
        }
    }
    ASSERT_TRUE(finishReplay(writer));
    const std::vector<uint8_t>& bytes = writer.bytes;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Replay replay = readReplay(bytes.data(), cut, rules);
        // Fewer than 18 bytes cannot hold the header, so no frames are read.
        if (cut < 18) {
            EXPECT_EQ(replay.status, ReplayNotAReplay);
            EXPECT_TRUE(replay.frames.empty());
            continue;
        }
        // whole counts frames whose last byte lies before the cut. A cut exactly at a record's end
        // is still Truncated, because the end record is missing.
        size_t whole = 0;
        while (whole < frameEnds.size() && frameEnds[whole] <= cut)
            ++whole;
        size_t wholeHashes = 0;
        while (wholeHashes < hashEnds.size() && hashEnds[wholeHashes] <= cut)
            ++wholeHashes;
        EXPECT_EQ(replay.status, ReplayTruncated);
        EXPECT_EQ(replay.message,
                  whole == 0 ? "truncated before the first frame" : "truncated after frame " + std::to_string(whole));
        expectSameFrames(replay.frames, std::vector<FrameInput>(frames.begin(), frames.begin() + whole));
        EXPECT_EQ(replay.hashes.size(), wholeHashes);
    }
    // Only the complete file, end record included, reads as ReplayOk.
    EXPECT_EQ(readReplay(bytes.data(), bytes.size(), rules).status, ReplayOk);
}

TEST(Replay, HeadersOfOtherFilesAreRefused)
{
    std::vector<uint8_t> good = record({frame(16)});
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        uint64_t expected;
        ReplayStatus status;
        const char* message;
    };
    // The version is read as a little-endian 16-bit number, so byte 9 set to 1 over byte 8's 2
    // gives 258. Byte 17 is the rules id's most significant byte. The message shows the file's id,
    // then the expected one, as 16 lowercase hex digits.
    const Case cases[] = {
        {"a good file", 0, 'B', rules, ReplayOk, ""},
        {"another magic", 0, 'b', rules, ReplayNotAReplay, "not a replay file"},
        {"the magic's last byte", 7, '\n', rules, ReplayNotAReplay, "not a replay file"},
        {"a later version", 8, 3, rules, ReplayOtherVersion,
         "replay of format version 3, this build reads versions 1 to 2"},
        {"version 0", 8, 0, rules, ReplayOtherVersion, "replay of format version 0, this build reads versions 1 to 2"},
        {"a version's high byte", 9, 1, rules, ReplayOtherVersion,
         "replay of format version 258, this build reads versions 1 to 2"},
        {"version 1", 8, 1, rules, ReplayOk, ""},
        {"other rules", 0, 'B', 0xFEDCBA9876543210ull, ReplayOtherRules,
         "replay from other rules (build 0123456789abcdef, this is fedcba9876543210)"},
        {"one bit of the rules id", 17, 0x00, rules, ReplayOtherRules,
         "replay from other rules (build 0023456789abcdef, this is 0123456789abcdef)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        Replay replay = read(bytes, c.expected);
        EXPECT_EQ(replay.status, c.status);
        EXPECT_EQ(replay.message, c.message);
        // A refused header yields no frames at all.
        EXPECT_EQ(replay.frames.size(), c.status == ReplayOk ? 1u : 0u);
    }
    EXPECT_EQ(read({}).status, ReplayNotAReplay);
}

// Records no writer makes: refused with a reason, the frames before them kept.
TEST(Replay, DamagedRecordsStopTheReading)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> records; // after a header and one still frame
        ReplayStatus status;
        const char* message;
    };
    // 0xC0 and 0xC1 are the hash and end tags, and frame tags allow only flag bits 1, 2 and 4, so
    // 0xC2, 0x88 and 0xFF are unknown. A keys flag promises between 1 and 16 events. A varint must
    // fit 32 bits in at most five bytes, so its fifth byte allows only 0x0F. Two hashes after one
    // frame are accepted and a third is refused.
    const Case cases[] = {
        {"an unknown tag", {0xC2}, ReplayDamaged, "damaged replay: an unknown record 0xc2 after frame 1"},
        {"a frame tag with unknown bits",
         {0x88, 0x10},
         ReplayDamaged,
         "damaged replay: an unknown record 0x88 after frame 1"},
        {"the last tag", {0xFF}, ReplayDamaged, "damaged replay: an unknown record 0xff after frame 1"},
        {"seventeen keys",
         {0x82, 0x10, 17},
         ReplayDamaged,
         "damaged replay: a frame of 17 keys (1 to 16) after frame 1"},
        {"255 keys", {0x82, 0x10, 255}, ReplayDamaged, "damaged replay: a frame of 255 keys (1 to 16) after frame 1"},
        {"no keys behind the keys bit",
         {0x82, 0x10, 0},
         ReplayDamaged,
         "damaged replay: a frame of 0 keys (1 to 16) after frame 1"},
        {"a delta of six bytes",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
         ReplayDamaged,
         "damaged replay: a number too long after frame 1"},
        {"a delta past 32 bits",
         {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F},
         ReplayDamaged,
         "damaged replay: a number too long after frame 1"},
        {"mouse motion past 32 bits",
         {0x81, 0x10, 0x00, 0x80, 0x80, 0x80, 0x80, 0x10},
         ReplayDamaged,
         "damaged replay: a number too long after frame 1"},
        {"the end miscounting",
         {0xC1, 2},
         ReplayDamaged,
         "damaged replay: an end record counting 2 frames after frame 1"},
        {"bytes after the end",
         {0xC1, 1, 0x10},
         ReplayDamaged,
         "damaged replay: bytes after the end record after frame 1"},
        {"two hashes after one frame",
         {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xC1, 1},
         ReplayOk,
         ""},
        {"three hashes after one frame",
         {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xC1, 1},
         ReplayDamaged,
         "damaged replay: more hashes than frames after frame 1"},
        {"the longest delta", {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xC1, 2}, ReplayOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One unfinished still frame at 16 ms, so each case's records come directly after it
        // without an end record.
        std::vector<uint8_t> bytes = record({frame(16)}, {}, false);
        bytes.insert(bytes.end(), c.records.begin(), c.records.end());
        Replay replay = read(bytes);
        EXPECT_EQ(replay.status, c.status);
        EXPECT_EQ(replay.message, c.message);
        // Whatever the damage, the frame before it is kept.
        ASSERT_GE(replay.frames.size(), 1u);
        EXPECT_EQ(replay.frames[0].now, 16u);
    }
}

TEST(Replay, TooLargeIsRefusedBeforeItIsRead)
{
    std::vector<uint8_t> bytes = record({}, {}, false);
    // Each padding byte 0x10 is a valid still frame, so only the size check can refuse the file,
    // and it does so before decoding anything.
    bytes.resize(maxReplayBytes + 1, 0x10);
    Replay replay = read(bytes);
    EXPECT_EQ(replay.status, ReplayTooLarge);
    EXPECT_EQ(replay.message, "replay larger than 67108864 bytes");
    EXPECT_TRUE(replay.frames.empty());

    // One-byte frames could ask for far more records than memory should hold.
    bytes.resize(18 + maxReplayFrames + 1);
    // One frame over maxReplayFrames is refused after exactly maxReplayFrames have been kept. One
    // byte less is a file of the limit that merely lacks its end record.
    replay = read(bytes);
    EXPECT_EQ(replay.status, ReplayTooLarge);
    EXPECT_EQ(replay.message, "replay longer than 2097152 frames");
    EXPECT_EQ(replay.frames.size(), maxReplayFrames);
    bytes.resize(18 + maxReplayFrames);
    EXPECT_EQ(read(bytes).status, ReplayTruncated);
}

// One name per process, so that builds testing at once do not share files.
std::string temporaryPath(const char* name)
{
    // The process id keeps names distinct across parallel test runs.
    std::string file = "bounzer-replay-" + std::to_string(getpid()) + "-" + name;
    return (std::filesystem::temp_directory_path() / file).string();
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// A recording never finished (the program died) reads as truncated at its
// last whole frame, having lost at most the last second.
TEST(ReplayFile, AnUnfinishedRecordingReadsAsTruncated)
{
    std::string path = temporaryPath("unfinished.bnzr");
    ReplayWriter writer{};
    ASSERT_TRUE(startReplay(writer, path.c_str(), rules));
    std::vector<FrameInput> frames;
    for (uint32_t f = 0; f < 200; ++f) {
        // Frames are 17 ms apart, and the cursor moves right by one pixel on every seventh frame.
        frames.push_back(frame(f * 17, 320 + int32_t(f % 7 == 0), 240, {}));
        writeReplayFrame(writer, frames.back());
        // The file is read while the writer is still open. Buffered frames lag behind on disk, but
        // by no more than 60 frames.
        Replay replay = loadReplayFile(path.c_str(), rules);
        ASSERT_EQ(replay.status, ReplayTruncated) << replay.message;
        ASSERT_LE(replay.frames.size(), f + 1);
        ASSERT_GE(replay.frames.size() + 60, f + 1) << "more than a second lost";
        expectSameFrames(replay.frames, std::vector<FrameInput>(frames.begin(), frames.begin() + replay.frames.size()));
    }
    // Writing a hash record pushes the buffered frames to disk, so all 200 become readable.
    writeReplayHash(writer, 200, 42);
    Replay flushed = loadReplayFile(path.c_str(), rules);
    EXPECT_EQ(flushed.frames.size(), 200u) << "a hash record flushes";
    EXPECT_EQ(flushed.hashes.size(), 1u);
    ASSERT_TRUE(finishReplay(writer));
    Replay replay = loadReplayFile(path.c_str(), rules);
    EXPECT_EQ(replay.status, ReplayOk) << replay.message;
    expectSameFrames(replay.frames, frames);
    // The file writer and the in-memory writer produce identical bytes.
    EXPECT_EQ(fileBytes(path), record(frames, {{200, 42}}));
    std::filesystem::remove(path);
}

TEST(ReplayFile, FailuresAreReported)
{
    std::string missing = temporaryPath("no-such-folder/x.bnzr");
    // A file in a folder that does not exist cannot be read, and the message names the path.
    Replay replay = loadReplayFile(missing.c_str(), rules);
    EXPECT_EQ(replay.status, ReplayCannotRead);
    EXPECT_EQ(replay.message, "cannot read " + missing);

    ReplayWriter writer{};
    // After a failed start, later writes do nothing harmful, and finishReplay reports the failure.
    EXPECT_FALSE(startReplay(writer, missing.c_str(), rules));
    writeReplayFrame(writer, frame(16));
    EXPECT_FALSE(finishReplay(writer));

    // A disk that is full: every write fails.
    if (std::filesystem::exists("/dev/full")) {
        ReplayWriter full{};
        // Opening /dev/full may succeed while the first write fails, so either result is accepted.
        ASSERT_TRUE(startReplay(full, "/dev/full", rules) || full.failed);
        for (uint32_t f = 0; f < 100; ++f)
            writeReplayFrame(full, frame(f * 16));
        EXPECT_FALSE(finishReplay(full));
    }

    // A frame the reader would refuse is never written.
    ReplayWriter tooManyKeys{};
    startReplayInMemory(tooManyKeys, rules);
    FrameInput input = frame(16);
    // keyCount beyond the reader's 1-to-16 range.
    input.keyCount = maxKeysPerFrame + 1;
    writeReplayFrame(tooManyKeys, input);
    EXPECT_FALSE(finishReplay(tooManyKeys));
    // The refused frame never reaches the bytes, and the writer remembers the failure.
    EXPECT_EQ(read(tooManyKeys.bytes).frames.size(), 0u);

    // A recording takes no more frames than a reader will.
    ReplayWriter tooLong{};
    startReplayInMemory(tooLong, rules);
    // One write past maxReplayFrames is dropped and finish reports false, yet the bytes still read
    // as a complete file of maxReplayFrames frames.
    for (uint32_t f = 0; f <= maxReplayFrames; ++f)
        writeReplayFrame(tooLong, frame(f * 16));
    EXPECT_FALSE(finishReplay(tooLong));
    Replay longest = read(tooLong.bytes);
    EXPECT_EQ(longest.status, ReplayOk) << longest.message;
    EXPECT_EQ(longest.frames.size(), maxReplayFrames);

    // Larger than the cap on disk (a sparse file): refused without decoding.
    std::string large = temporaryPath("large.bnzr");
    std::fclose(std::fopen(large.c_str(), "wb"));
    // resize_file extends the file without writing data, so the size check alone must refuse it.
    std::filesystem::resize_file(large, maxReplayBytes + 1);
    EXPECT_EQ(loadReplayFile(large.c_str(), rules).status, ReplayTooLarge);
    std::filesystem::remove(large);
}

// Pads travel only when they change: a frame without them keeps the last
// frame's, so a held stick costs nothing from the second frame on.
TEST(Replay, PadsComeBackAsTheyWere)
{
    std::vector<FrameInput> frames;
    for (uint32_t f = 1; f <= 12; ++f)
        frames.push_back(frame(16 * f));
    // PadInput is initialized in the order connected, d-pad, stickX, stickY, as expectSameFrames
    // compares it.
    frames[2].pads[1] = {1, 0, 0, 0}; // plugged in
    for (size_t f = 3; f < frames.size(); ++f)
        frames[f].pads[1] = {1, 0, -32768, 32767};
    frames[6].pads[3] = {1, PadUp | PadLeft, 100, -100};
    for (size_t f = 7; f < 10; ++f)
        frames[f].pads[3] = frames[6].pads[3];
    // Unplugging zeroes every field of the slot.
    frames[9].pads[1] = {}; // unplugged
    frames[10].pads[1] = {};
    frames[11].pads[1] = {};
    frames[11].pads[3] = {};
    const std::vector<uint8_t> bytes = record(frames);
    Replay replay = read(bytes);
    ASSERT_EQ(replay.status, ReplayOk) << replay.message;
    expectSameFrames(replay.frames, frames);

    // A still frame keeps the pads of the frame before: one byte.
    std::vector<FrameInput> held(frames.begin(), frames.begin() + 5);
    // Frames 4 and 5 have identical pads, so the fifth frame adds one byte.
    const size_t four = record(std::vector<FrameInput>(held.begin(), held.begin() + 4)).size();
    EXPECT_EQ(record(held).size(), four + 1);
    // Plugging in: tag 0x84, delta 16, slots 0x02, state 01, stick 0 0.
    const std::vector<uint8_t> plugged = record({frame(16), frame(32)});
    std::vector<FrameInput> two = {frame(16), frame(32)};
    two[1].pads[1] = {1, 0, 0, 0};
    const std::vector<uint8_t> withPad = record(two);
    // The header takes bytes 0 to 17 and the first still frame byte 18, so the pad frame starts at
    // 19. Slots 0x02 is the bit for slot 1.
    const std::vector<uint8_t> part(withPad.begin() + 19, withPad.begin() + 25);
    EXPECT_EQ(part, (std::vector<uint8_t>{0x84, 0x10, 0x02, 0x01, 0x00, 0x00}));
    // The second frame grows from the single byte 0x10 to 6 bytes: +5.
    EXPECT_EQ(withPad.size(), plugged.size() + 5);
}

// Each part of a pad changing alone, and back, is a change: a stick moved
// along one axis only, a d-pad pressed with the stick held still.
TEST(Replay, APadPartThatChangesAloneComesBack)
{
    const PadInput held = {1, PadLeft, 1200, -3400};
    struct Case {
        const char* what;
        PadInput moved;
    } cases[] = {
        {"the stick along x", {1, PadLeft, 1201, -3400}},
        {"the stick along y", {1, PadLeft, 1200, 32767}},
        {"the d-pad", {1, PadLeft | PadUp, 1200, -3400}},
        {"unplugged with the same readings", {0, PadLeft, 1200, -3400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FrameInput> frames;
        for (uint32_t f = 1; f <= 5; ++f)
            frames.push_back(frame(16 * f));
        frames[0].pads[2] = held;
        frames[1].pads[2] = c.moved;
        frames[2].pads[2] = c.moved;
        frames[3].pads[2] = held;
        frames[4].pads[2] = held;
        const Replay replay = read(record(frames));
        ASSERT_EQ(replay.status, ReplayOk) << replay.message;
        expectSameFrames(replay.frames, frames);
    }
}

TEST(Replay, DamagedPadsAreRefused)
{
    std::vector<FrameInput> two = {frame(16), frame(32)};
    two[1].pads[0] = {1, PadDown, 5, 5};
    const std::vector<uint8_t> good = record(two);
    // header 18, frame 0 at 18 (one byte), frame 1: 84 10 01 state x y.
    ASSERT_EQ(good[19], 0x84);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        const char* message;
    };
    // Byte 21 is the slot mask and byte 22 the pad state. A mask must name at least one slot and
    // no bit from 0x10 up; the state must have no unknown bits.
    const Case cases[] = {
        {"no slot", 21, 0x00, "damaged replay: a pads part for slots 0x00 after frame 1"},
        {"a fifth slot", 21, 0x10, "damaged replay: a pads part for slots 0x10 after frame 1"},
        {"a state bit unknown", 22, 0x23, "damaged replay: a pad state 0x23 after frame 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        Replay replay = read(bytes);
        EXPECT_EQ(replay.status, ReplayDamaged);
        EXPECT_EQ(replay.message, c.message);
        EXPECT_EQ(replay.frames.size(), 1u);
    }
    // A stick beyond its travel: x = 32768, zigzag 65536 = 80 80 04.
    std::vector<uint8_t> far(good.begin(), good.begin() + 23);
    // Zigzag 65536 is 32768, one past the largest stick value. 0A is y = 5, and C1 02 ends two
    // frames.
    far.insert(far.end(), {0x80, 0x80, 0x04, 0x0A, 0xC1, 0x02});
    Replay replay = read(far);
    EXPECT_EQ(replay.status, ReplayDamaged);
    EXPECT_EQ(replay.message, "damaged replay: a stick beyond its travel after frame 1");
    // Version 1 has no pads: the same bytes are an unknown record there.
    std::vector<uint8_t> old = good;
    // Only the version byte changes, so the pad tag 0x84 is refused as unknown under version 1.
    old[8] = 1;
    replay = read(old);
    EXPECT_EQ(replay.status, ReplayDamaged);
    EXPECT_EQ(replay.message, "damaged replay: an unknown record 0x84 after frame 1");
}

// Files written by format version 1, and one of version 2 with pads (also
// the fuzzer's seeds), read the same for as long as this build reads them.
TEST(ReplayFile, FilesOfThisVersionStillRead)
{
    // BOUNZER_TEST_DATA is a string macro holding the test data folder.
    const std::string folder = BOUNZER_TEST_DATA "/replay/";
    Replay typical = loadReplayFile((folder + "typical.bnzr").c_str(), rules);
    ASSERT_EQ(typical.status, ReplayOk) << typical.message;
    ASSERT_EQ(typical.frames.size(), 240u);
    EXPECT_EQ(typical.frames[0].now, 5017u);
    // Frame i of typical sits at 5017 + i × 50 / 3 on average, reaching 5000 + 80 × 50 at frame
    // 239.
    EXPECT_EQ(typical.frames[239].now, 5000u + 80 * 50);
    EXPECT_EQ(typical.frames[3].cursor.x, 320 + 3 - 10);
    EXPECT_EQ(typical.frames[3].cursor.y, 240 - 3);
    ASSERT_EQ(typical.frames[67].keyCount, 2);
    EXPECT_EQ(typical.frames[67].keys[0].down, 1);
    EXPECT_EQ(typical.frames[67].keys[0].key, KeyLeft);
    EXPECT_EQ(typical.frames[67].keys[1].down, 0);
    EXPECT_EQ(typical.frames[67].keys[1].key, 200);
    ASSERT_EQ(typical.hashes.size(), 8u);
    EXPECT_EQ(typical.hashes[7].frameIndex, 240u);
    EXPECT_EQ(typical.hashes[7].hash, 0x9E3779B97F4A7C15ull * 239);

    Replay unfinished = loadReplayFile((folder + "unfinished.bnzr").c_str(), rules);
    EXPECT_EQ(unfinished.status, ReplayTruncated);
    EXPECT_EQ(unfinished.message, "truncated after frame 20");
    ASSERT_EQ(unfinished.frames.size(), 20u);
    EXPECT_EQ(unfinished.frames[19].now, 212u); // 0xFFFFFF80 + 20 x 17, wrapped
    EXPECT_EQ(unfinished.frames[5].cursor.x, -100000);
    EXPECT_EQ(unfinished.frames[5].cursor.y, 100000);
    EXPECT_EQ(unfinished.frames[5].keys[0].key, KeyReturn);

    Replay pads = loadReplayFile((folder + "pads.bnzr").c_str(), rules);
    ASSERT_EQ(pads.status, ReplayOk) << pads.message;
    EXPECT_EQ(pads.version, 2);
    ASSERT_EQ(pads.frames.size(), 9u);
    EXPECT_EQ(pads.frames[2].pads[1].connected, 0);
    EXPECT_EQ(pads.frames[3].pads[1].connected, 1);
    ASSERT_EQ(pads.frames[3].keyCount, 1);
    EXPECT_EQ(pads.frames[3].keys[0].key, KeyPadAccept);
    for (int f = 4; f < 8; ++f) {
        EXPECT_EQ(pads.frames[f].pads[1].stickX, -32768) << f;
        EXPECT_EQ(pads.frames[f].pads[1].dpad, PadRight) << f;
    }
    // Frame 7's now is the sum of its deltas: three 16 ms frames, one 17, one 16, and three 17.
    EXPECT_EQ(pads.frames[7].now, 16u * 3 + 17 + 16 + 17 * 3);
    EXPECT_EQ(pads.frames[8].pads[1].connected, 0);
    EXPECT_EQ(pads.frames[8].pads[3].connected, 1);
    EXPECT_EQ(pads.frames[8].pads[3].stickX, 32767);
    EXPECT_EQ(pads.frames[8].pads[3].stickY, 100);
    ASSERT_EQ(pads.hashes.size(), 1u);
    EXPECT_EQ(pads.hashes[0].hash, 0x1122334455667788ull);
}

// A minute of typical play: 60 frames a second stepping 17, 17, 16 ms, the
// mouse moving in one frame in ten, a key pressed or released about every
// second, and a hash every 30 frames.
TEST(Replay, AMinuteOfTypicalPlayIsSmall)
{
    std::vector<FrameInput> frames;
    std::vector<ReplayHash> hashes;
    uint32_t random = 12345;
    // A linear congruential step. The comma operator returns the high 16 bits of the new state.
    auto next = [&random] { return random = random * 1664525u + 1013904223u, random >> 16; };
    uint32_t now = 0;
    bool down = false;
    for (int f = 0; f < 3600; ++f) {
        // The 17, 17, 16 ms steps add up to 50 ms every 3 frames, so 1000 ms every 60 frames.
        now += f % 3 == 2 ? 16 : 17;
        FrameInput input = frame(now);
        // Each frame draws from the generator in the same order, so the stream and the measured
        // size never change.
        if (next() % 10 == 0)
            input.cursor = {320 + int32_t(next() % 41) - 20, 240 + int32_t(next() % 41) - 20};
        if (next() % 60 == 0) {
            down = !down;
            input.keyCount = 1;
            input.keys[0] = {uint8_t(down), KeyLeft};
        }
        frames.push_back(input);
        if ((f + 1) % 30 == 0)
            hashes.push_back({uint32_t(f + 1), uint64_t(next()) * 0x9E3779B97F4A7C15ull});
    }
    size_t withoutHashes = record(frames).size();
    size_t withHashes = record(frames, hashes).size();
    // RecordProperty adds both sizes to the test's XML report.
    RecordProperty("bytesPerMinute", std::to_string(withoutHashes));
    RecordProperty("bytesPerMinuteWithHashes", std::to_string(withHashes));
    std::printf("a minute of typical play: %zu bytes, %zu with a hash every 30 frames\n", withoutHashes, withHashes);
    // 3600 one-byte still frames take 3600 bytes, so the bound leaves about 2400 bytes for motion
    // and keys. About 120 hash records of 10 or 11 bytes each fit under 8000.
    EXPECT_LT(withoutHashes, 6000u);
    EXPECT_LT(withHashes, 8000u);
}

} // namespace
