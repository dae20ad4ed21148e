// The game thread: one frame after another, as fast as the device presents.
#include <chrono>
#include <cstdio>
#include <thread>

#include "shell/shell.h"

namespace {

bool escapePressed(const FrameInput& input)
{
    for (int i = 0; i < input.keyCount; ++i)
        if (input.keys[i].down != 0 && input.keys[i].key == KeyEscape)
            return true;
    return false;
}

// The frame a replay stands in for the platform's: none at its end, or when
// Escape leaves it early.
bool playbackInput(FrameInput& input)
{
    if (escapePressed(input))
        return false;
    return nextPlaybackFrame(input, true);
}

} // namespace

FrameInput readFrameInput()
{
    if (frameRumble != 0) {
        platformServices->rumblePads(frameRumble);
        frameRumble = 0;
    }
    platformServices->samplePads();
    FrameInput input;
    input.now = platformServices->milliseconds();
    input.cursor = platformServices->readAndRecentreMouse();
    takeQueuedKeys(input);
    takePads(input);
    return input;
}

int gameThread()
{
    int status = 0;
    while (runControl.quitFlags.load() == 0) {
        if (runControl.windowActive.load() == 0) {
            // Inactive: poll the two flags, but without burning a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        FrameInput input = readFrameInput();
        if (playingBack() && !playbackInput(input)) {
            runControl.quitFlags.fetch_or(QuitByGame);
            break;
        }
        const FrameOutcome outcome = runFrame(input);
        recordFrame(input, outcome);
        if (playingBack()) {
            const long frame = playbackOutOfStep();
            if (frame >= 0) {
                std::fprintf(stderr, "bounzer: the replay went out of step at frame %ld\n", frame);
                runControl.quitFlags.fetch_or(QuitByGame);
                status = 1;
            }
        }
    }
    platformServices->wakeMainLoop();
    platformServices->threadEnding(); // the main thread joins this one before it shuts down
    return status;
}
