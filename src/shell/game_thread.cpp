// The game thread: one frame after another, as fast as the device presents.
#include <chrono>
#include <thread>

#include "shell/shell.h"

FrameInput readFrameInput()
{
    FrameInput input;
    input.now = platformServices->milliseconds();
    input.cursor = platformServices->readAndRecentreMouse();
    takeQueuedKeys(input);
    return input;
}

int gameThread()
{
    while (runControl.quitFlags.load() == 0) {
        if (runControl.windowActive.load() == 0) {
            // Inactive: poll the two flags, but without burning a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        runFrame(readFrameInput());
    }
    platformServices->wakeMainLoop();
    platformServices->threadEnding(); // the main thread joins this one before it shuts down
    return 0;
}
