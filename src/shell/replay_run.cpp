// Recording a run's frames to a replay file, and playing a replay back in the
// game's own loop: the recorded inputs stand in for the platform's, at their
// recorded pace, and the state's hash is checked wherever the file has one.
#include <chrono>
#include <cstdio>
#include <thread>

#include "replay/replay.h"
#include "shell/shell.h"

namespace {

// A hash record every half second of frames: a replay that goes out of step
// says so within a few frames of where it did.
constexpr uint32_t hashEvery = 30;

struct Recording {
    ReplayWriter writer{};
    bool open = false;
    uint32_t frames = 0;
} recording;

struct Playback {
    Replay replay;
    bool open = false;
    size_t next = 0;     // the next frame to hand out
    size_t nextHash = 0; // the next hash record to check
    uint32_t startedAt = 0;
} playback;

} // namespace

bool startRecording(const char* path)
{
    recording = Recording{};
    recording.open = startReplay(recording.writer, path, rulesBuildId());
    return recording.open;
}

void recordFrame(const FrameInput& input, FrameOutcome outcome)
{
    if (!recording.open)
        return;
    if (outcome == FrameDropped) {
        // A frame the device dropped stepped only partly: no replay could
        // step it the same, so the recording ends before it.
        std::fprintf(stderr, "bounzer: the recording stops at frame %u, where the graphics device failed\n",
                     recording.frames);
        stopRecording();
        return;
    }
    writeReplayFrame(recording.writer, input);
    ++recording.frames;
    if (recording.frames % hashEvery == 0)
        writeReplayHash(recording.writer, recording.frames, hashState(gameState));
}

bool stopRecording()
{
    if (!recording.open)
        return true;
    recording.open = false;
    return finishReplay(recording.writer);
}

int startPlayback(const char* path, std::string& message)
{
    playback = Playback{};
    playback.replay = loadReplayFile(path, rulesBuildId());
    const ReplayStatus status = playback.replay.status;
    message = playback.replay.message;
    if (status != ReplayOk && status != ReplayTruncated && status != ReplayDamaged)
        return -1;
    playback.open = true;
    return int(playback.replay.frames.size());
}

bool playingBack()
{
    return playback.open;
}

bool nextPlaybackFrame(FrameInput& input, bool paced)
{
    const std::vector<FrameInput>& frames = playback.replay.frames;
    if (playback.next >= frames.size())
        return false;
    const FrameInput& recorded = frames[playback.next];
    if (paced) {
        // At the recorded pace: each frame waits until as much time has passed
        // since the first as had passed when it was played.
        const uint32_t now = platformServices->milliseconds();
        if (playback.next == 0)
            playback.startedAt = now;
        const uint32_t due = recorded.now - frames[0].now;
        while (platformServices->milliseconds() - playback.startedAt < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    input = recorded;
    ++playback.next;
    return true;
}

long playbackOutOfStep()
{
    const std::vector<ReplayHash>& hashes = playback.replay.hashes;
    for (; playback.nextHash < hashes.size() && hashes[playback.nextHash].frameIndex <= playback.next;
         ++playback.nextHash) {
        const ReplayHash& h = hashes[playback.nextHash];
        if (h.frameIndex == playback.next && h.hash != hashState(gameState))
            return long(h.frameIndex);
    }
    return -1;
}

void stopPlayback()
{
    playback = Playback{};
}
