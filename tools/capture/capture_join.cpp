#include "capture_join.h"

#include <chrono>
#include <cstdio>

#include "net/relay_client.h"
#include "netplay/room.h"
#include "render/graphics_device.h"
#include "shell/shell.h"

namespace {

// Nothing on loopback takes this long; a site that never answers does.
constexpr auto patience = std::chrono::seconds(60);

void say(const std::string& what)
{
    std::fprintf(stderr, "bounzer-capture: %s\n", what.c_str());
}

// Services the room until done(), the room ends or the patience runs out.
template <class Done> bool serviceUntil(RoomSite& room, RelayConnection* relay, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (room.phase == RoomEnded || std::chrono::steady_clock::now() > deadline)
            return false;
        pumpRoom(room, relay, 2);
    }
    return true;
}

void showFrame(const FrameDrawing& drawing)
{
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    playFrameSounds();
    if (!device.beginScene())
        return;
    drawFrame(drawing);
    device.endScene();
    device.present();
}

int play(RoomSite& room, RelayConnection* relay, const JoinOptions& options,
         const std::function<void(long)>& beforeFrame, const std::function<void(long)>& afterFrame)
{
    FrameDrawing drawing;
    for (long frame = 0; frame < options.frames; ++frame) {
        beforeFrame(frame);
        pumpRoom(room, relay, 0); // a site alone in its room never waits below, yet must answer who comes
        addRoomInput(room, readFrameInput(), true);
        if (!serviceUntil(room, relay, [&] { return advanceRoom(room, drawing); })) {
            say(room.phase == RoomEnded ? room.endReason : "no input from the room at frame " + std::to_string(frame));
            pumpRoom(room, relay, 50); // the others hear why
            return 1;
        }
        showFrame(drawing);
        afterFrame(frame);
        if (runControl.quitFlags.load() != 0)
            break;
    }
    pumpRoom(room, relay, 50);
    return 0;
}

} // namespace

int runJoinedCapture(const JoinOptions& options, const std::function<void(long)>& beforeFrame,
                     const std::function<void(long)>& afterFrame)
{
    RelayConnection* relay = openRelayConnection(options.url);
    if (!relay) {
        say("not a room address: " + options.url);
        return 2;
    }
    RoomSite room;
    room.waitForAll = true;
    room.wantedSites = options.sites;
    int status = 0;
    if (!serviceUntil(room, relay, [&] { return room.phase != RoomConnecting; })) {
        say("cannot join " + options.url + (room.endReason.empty() ? "" : ": " + room.endReason));
        status = 2;
    } else {
        std::printf("room %s site %u\n", room.code.c_str(), unsigned(room.me));
        std::fflush(stdout);
        if (!serviceUntil(room, relay, [&] { return room.phase == RoomPlaying; })) {
            say(room.isHost ? "the room did not fill" : room.endReason.empty() ? "no welcome from the room's host" : room.endReason);
            status = 2;
        }
    }
    if (status == 0)
        status = play(room, relay, options, beforeFrame, afterFrame);
    closeRelay(relay);
    if (!options.roomLog.empty() && room.log.logged > 0 && !saveRoomLog(room.log, options.roomLog)) {
        say("cannot write " + options.roomLog);
        status = status == 0 ? 1 : status;
    }
    return status;
}

int replayRoomCapture(const std::string& path, long frames, const std::function<void(long)>& afterFrame)
{
    RoomLogContents contents;
    std::string why;
    if (!loadRoomLog(path, contents, why)) {
        say(path + ": " + why);
        return 2;
    }
    long shown = 0;
    const long differs = replayRoomLog(contents, [&](uint32_t frame, const FrameDrawing& drawing) {
        if (long(frame) >= frames)
            return;
        clearFrameEvents(); // the trace's effects and music are this frame's alone
        showFrame(drawing);
        afterFrame(long(frame));
        ++shown;
    });
    if (differs >= 0) {
        say(path + ": the game parts from the log at frame " + std::to_string(differs));
        return 1;
    }
    std::printf("%s: %ld frames, every hash as logged\n", path.c_str(), shown);
    return 0;
}
