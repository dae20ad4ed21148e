#include "join/join.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "net/relay_client.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

std::string joinAddress;

// Never more than this many frames stepped in one go to catch up with the
// clock: past that the clock is put back instead, so a site that waited for
// the others does not race through what it missed.
constexpr uint32_t catchUpFrames = 2;

// key, or the pad's button that stands for it in menus.
bool pressed(const FrameInput& input, uint8_t key, uint8_t padButton)
{
    for (int i = 0; i < input.keyCount; ++i)
        if (input.keys[i].down != 0 && (input.keys[i].key == key || input.keys[i].key == padButton))
            return true;
    return false;
}

void show(FrameDrawing drawing, const RoomSite& room, bool begun)
{
    std::vector<std::string> notice = roomNotice(room);
    // Escape leaves from everywhere; said where nothing else is on screen.
    if (room.phase == RoomEnded || room.phase == RoomConnecting || (room.phase == RoomWaiting && !room.isHost))
        notice.push_back("ESC LEAVES");
    else if (room.phase == RoomWaiting)
        notice.push_back("ESC LEAVES THE ROOM");
    drawing.statusLineShown = roomHostsNow(room) && notice.empty();
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    if (!device.beginScene())
        return;
    drawFrame(drawing);
    drawNotice(notice, begun ? noticeHeightUnder(drawing.menuLineCount, notice) : noticeMiddle);
    device.endScene();
    device.present();
}

// What stands behind the notice before the shared game begins: the title, as
// the game's first frame shows it. The shared game starts from a fresh state,
// so stepping this one changes nothing that matters.
FrameDrawing titleDrawing()
{
    FrameInput first;
    first.now = fixedStepTime(1);
    first.cursor = {320, 240};
    FrameDrawing drawing;
    if (beginStep(first))
        finishStep(drawing);
    frameSounds = {};
    return drawing;
}

struct Clock {
    uint32_t start = 0;
    uint32_t framesAtStart = 0;
};

// Frames due by now on the fixed step since the clock started.
uint32_t framesDue(const Clock& clock, uint32_t now)
{
    const uint32_t elapsed = now - clock.start;
    uint32_t due = clock.framesAtStart;
    while (fixedStepTime(due - clock.framesAtStart + 1) <= elapsed)
        ++due;
    return due;
}


// Where a site keeps the log of a game that went out of sync: the user's
// state folder, as the desktop's conventions have it.
std::string logFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/bounzer";
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) + "/.local/state/bounzer" : std::string(".");
}

void keepLog(const RoomSite& room)
{
    std::error_code ignored;
    const std::string folder = logFolder();
    std::filesystem::create_directories(folder, ignored);
    const std::string path =
        folder + "/out-of-sync-" + room.code + "-site" + std::to_string(room.session.localSite + 1) + ".bzroom";
    if (saveRoomLog(room.log, path))
        std::fprintf(stderr, "bounzer: this site's log of the game is %s (bounzer-capture --replay-room steps it again)\n",
                     path.c_str());
    else
        std::fprintf(stderr, "bounzer: cannot write %s\n", path.c_str());
}

} // namespace

void setJoinAddress(const std::string& url)
{
    joinAddress = url;
}

int joinThread()
{
    RoomSite room;
    RelayConnection* relay = openRelayConnection(joinAddress);
    if (!relay) {
        room.phase = RoomEnded;
        room.endReason = "NOT A ROOM ADDRESS: " + joinAddress;
        room.ended = RoomEndNotJoined;
    }
    FrameDrawing drawing = titleDrawing();
    Clock clock;
    bool clockRunning = false;
    uint32_t easedFrames = 0;
    bool announced = false;
    int status = 0;
    while (runControl.quitFlags.load() == 0) {
        const bool active = runControl.windowActive.load() != 0;
        FrameInput input;
        if (active) {
            input = readFrameInput();
        } else { // the mouse is left alone while another window has it
            input.now = platformServices->milliseconds();
            input.cursor = {320, 240};
        }
        setRoomClock(room, input.now);
        if (relay)
            pumpRoom(room, relay, 0);
        if (!announced && room.phase != RoomConnecting && !room.code.empty()) {
            std::printf("bounzer: room %s\n", room.code.c_str());
            std::fflush(stdout);
            announced = true;
        }

        if (room.phase == RoomPlaying && !clockRunning) {
            clock = {input.now, 0};
            clockRunning = true;
        }
        if (room.phase == RoomPlaying) {
            const uint32_t due = framesDue(clock, input.now);
            const NetSession& s = room.session;
            if (due > s.shown + rollbackWindow) // waited long for the others: start the clock again
                clock = {input.now, s.shown};
            queueRoomKeys(room, input); // Escape leaves even while the others keep this site waiting
            FrameInput keys = input;
            keys.keyCount = 0;
            for (uint32_t n = 0; n < catchUpFrames && room.phase == RoomPlaying && s.shown < framesDue(clock, input.now);
                 ++n) {
                addRoomInput(room, keys, active);
                if (!advanceRoom(room, drawing))
                    break;
                playFrameSounds();
                // Ahead of the others in time: one frame in four waits a frame.
                if (roomRunsAhead(room) && ++easedFrames % 4 == 0)
                    clock.start += 17;
            }
        } else if (room.phase == RoomWaiting && pressed(input, KeyReturn, KeyPadAccept) && room.isHost) {
            beginRoomGame(room);
        } else if (room.phase != RoomPlaying && pressed(input, KeyEscape, KeyPadCancel)) {
            if (room.phase != RoomEnded)
                leaveRoom(room);
            runControl.quitFlags.fetch_or(QuitByGame);
        }
        if (room.phase == RoomEnded && status == 0) {
            status = roomExitStatus(room);
            if (room.ended == RoomEndOutOfSync)
                keepLog(room);
        }
        if (room.ended == RoomEndLeft) // by choice: nothing to read
            runControl.quitFlags.fetch_or(QuitByGame);

        if (active)
            show(drawing, room, clockRunning);
        // The relay's news is what a site mostly waits for: wait on it, a
        // little, rather than spin.
        if (relay)
            pumpRoom(room, relay, active ? 4 : 16);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (relay) {
        pumpRoom(room, relay, 50); // the last input and hashes go out
        closeRelay(relay);
    }
    if (!room.endReason.empty() && room.ended != RoomEndLeft)
        std::fprintf(stderr, "bounzer: %s\n", room.endReason.c_str());
    platformServices->wakeMainLoop();
    platformServices->threadEnding();
    return status;
}
