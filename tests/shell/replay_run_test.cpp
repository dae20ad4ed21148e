// Recording and playing back through the shell: what is recorded comes back
// frame for frame, and a state that goes another way than the recorded one
// is caught at the first hash record after it.
#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "replay/replay.h"
#include "shell/shell.h"

namespace {

class ReplayRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGameState(gameState);
        resetRunControl();
        resetMenuCaptions();
        // The process id keeps parallel test processes from sharing one file; TearDown removes it.
        std::snprintf(path, sizeof path, "/tmp/bounzer-replay-run-%d.bzr", int(::getpid()));
    }
    void TearDown() override
    {
        // Any playback left running is stopped before the file is removed.
        stopPlayback();
        std::remove(path);
        resetGameState(gameState);
        resetMenuCaptions();
    }

    static FrameInput frameAt(uint32_t frame)
    {
        FrameInput input{};
        // The cursor x varies with frame % 7 so consecutive recorded inputs differ, e.g. frame 9
        // gives x 322.
        input.now = fixedStepTime(frame);
        input.cursor = {320 + int(frame % 7), 240};
        if (frame == 10 || frame == 40) // out of the intro, then to the main menu
            input.keys[input.keyCount++] = {1, KeyReturn};
        return input;
    }

    // Steps frames 0 .. count - 1 while recording them.
    bool recordFrames(uint32_t count)
    {
        if (!startRecording(path))
            return false;
        for (uint32_t f = 0; f < count; ++f) {
            const FrameInput input = frameAt(f);
            stepGame(input);
            // Each frame is stepped before it is recorded with its input.
            recordFrame(input, FrameShown);
        }
        return stopRecording();
    }

    char path[64];
};

TEST_F(ReplayRunTest, WhatIsRecordedPlaysBackFrameForFrameWithItsHashes)
{
    ASSERT_TRUE(recordFrames(95));
    // The hash of the final recorded state is what playback must reproduce.
    const uint64_t recorded = hashState(gameState);

    // Playback must start from the same reset state the recording started from, or every hash
    // would differ.
    resetGameState(gameState);
    std::string message;
    // startPlayback returns the number of recorded frames, here 95, or -1 with a reason in
    // message.
    ASSERT_EQ(startPlayback(path, message), 95) << message;
    FrameInput input{};
    uint32_t f = 0;
    while (nextPlaybackFrame(input, false)) {
        EXPECT_EQ(input.now, frameAt(f).now);
        EXPECT_EQ(input.keyCount, frameAt(f).keyCount);
        stepGame(input);
        // playbackOutOfStep stays -1 as long as the state matches every hash record met so far.
        EXPECT_EQ(playbackOutOfStep(), -1) << "frame " << f;
        ++f;
    }
    EXPECT_EQ(f, 95u);
    EXPECT_EQ(hashState(gameState), recorded);
}

TEST_F(ReplayRunTest, AStateThatGoesAnotherWayIsCaughtAtTheNextHash)
{
    ASSERT_TRUE(recordFrames(95));

    resetGameState(gameState);
    std::string message;
    ASSERT_EQ(startPlayback(path, message), 95);
    FrameInput input{};
    long caught = -1;
    // The loop stops at the first frame for which playbackOutOfStep reports a frame number.
    for (uint32_t f = 0; caught < 0 && nextPlaybackFrame(input, false); ++f) {
        if (f == 33)
            gameState.ballPosition.x += 1e-6f; // a nudge no trace would show
        stepGame(input);
        caught = playbackOutOfStep();
    }
    // The reported number is the frame of the hash record that disagrees, not the frame that was
    // nudged.
    EXPECT_EQ(caught, 60) << "the first hash record after the nudge";
}

TEST_F(ReplayRunTest, FilesThatAreNoReplaysAreRefusedWithAReason)
{
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("hello, world\n", file);
    std::fclose(file);
    std::string message;
    // Both bad content and an unreadable path give -1 with a message, and neither leaves playback
    // running.
    EXPECT_EQ(startPlayback(path, message), -1);
    EXPECT_NE(message.find("not a replay"), std::string::npos) << message;
    EXPECT_FALSE(playingBack());
    EXPECT_EQ(startPlayback("/nonexistent/bounzer.bzr", message), -1);
    EXPECT_NE(message.find("cannot read"), std::string::npos) << message;
}

} // namespace
