// A shared game watched again from its log: the session of a site that waits
// for every input, fed from the file, each frame drawn when the fixed clock
// says it is due.
#include <chrono>
#include <cstdio>
#include <thread>

#include "join/join.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

std::string replayPath;

bool escapePressed(const FrameInput& input)
{
    for (int i = 0; i < input.keyCount; ++i)
        if (input.keys[i].down != 0 && (input.keys[i].key == KeyEscape || input.keys[i].key == KeyPadCancel))
            return true;
    return false;
}

void show(const FrameDrawing& drawing)
{
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    if (!device.beginScene())
        return;
    drawFrame(drawing);
    device.endScene();
    device.present();
}

} // namespace

bool isSharedReplayFile(const std::string& path)
{
    return isRoomLogFile(path);
}

void setSharedReplay(const std::string& path)
{
    replayPath = path;
}

int sharedReplayThread()
{
    RoomLogContents contents;
    std::string why;
    int status = 0;
    if (!loadRoomLog(replayPath, contents, why)) {
        std::fprintf(stderr, "bounzer: %s: %s\n", replayPath.c_str(), why.c_str());
        status = 2;
    } else {
        const uint32_t start = platformServices->milliseconds();
        bool leaving = false;
        // Once left, the rest is stepped without a picture: its hashes are still checked.
        const long differs = replayRoomLog(contents, [&](uint32_t frame, const FrameDrawing& drawing) {
            if (leaving || runControl.quitFlags.load() != 0) {
                clearFrameEvents();
                return;
            }
            while (platformServices->milliseconds() - start < fixedStepTime(frame))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            leaving = escapePressed(readFrameInput());
            playFrameSounds();
            if (runControl.windowActive.load() != 0)
                show(drawing);
        });
        if (differs >= 0) {
            std::fprintf(stderr, "bounzer: the replay went out of step at frame %ld\n", differs);
            status = 1;
        }
    }
    runControl.quitFlags.fetch_or(QuitByGame);
    platformServices->wakeMainLoop();
    platformServices->threadEnding();
    return status;
}
