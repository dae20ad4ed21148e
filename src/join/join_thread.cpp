#include "join/join.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "join/drawing_hold.h"
#include "net/relay_client.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

std::string joinAddress;
std::string recordingPath;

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
    // Before the game the notice stands in the middle, where the title
    // would: the title gives way to it.
    if (!begun && !notice.empty())
        drawing.cameraDistance = std::min(drawing.cameraDistance, 2.0f);
    const NoticePlace place = placeNotice(drawing.menuLineCount, notice);
    if (begun && place.hidesMenu)
        drawing.menuLineCount = 0;
    drawFrame(drawing);
    drawNotice(notice, begun ? place.centreY : noticeMiddle);
    device.endScene();
    device.present();
}

// The input of a frame while another window has the focus: the mouse is
// left alone.
FrameInput idleInput(uint32_t now)
{
    FrameInput input;
    input.now = now;
    input.cursor = {320, 240};
    return input;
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

void setJoinRecording(const std::string& path)
{
    recordingPath = path;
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
    FrameDrawing drawing = roomStillPicture();
    RoomClock clock;
    DrawingHold hold = drawingHoldFromEnvironment();
    bool announced = false;
    int status = 0;
    while (runControl.quitFlags.load() == 0) {
        const bool active = runControl.windowActive.load() != 0;
        const uint32_t now = platformServices->milliseconds();
        const FrameInput input = active ? readFrameInput() : idleInput(now);
        setRoomClock(room, input.now);
        if (relay)
            pumpRoom(room, relay, 0);
        if (!announced && room.phase != RoomConnecting && !room.code.empty()) {
            std::printf("bounzer: room %s\n", room.code.c_str());
            std::fflush(stdout);
            announced = true;
        }

        if (room.phase == RoomPlaying) {
            // Every frame due is stepped, then drawn once: a slow picture
            // means fewer pictures, not a slower game.
            stepDueRoomFrames(room, clock, input, active, drawing);
            if (relay)
                pumpRoom(room, relay, 0); // the input goes out now, not after the picture
            sayPace(hold, room.session.shown, input.now);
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

        if (active) {
            show(drawing, room, clock.running);
            holdPicture(hold, input.now);
        }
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
    if (!recordingPath.empty() && room.log.logged > 0 && !saveRoomLog(room.log, recordingPath)) {
        std::fprintf(stderr, "bounzer: cannot write %s\n", recordingPath.c_str());
        status = status == 0 ? 1 : status;
    }
    platformServices->wakeMainLoop();
    platformServices->threadEnding();
    return status;
}
