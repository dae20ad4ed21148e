#include "web/web_room.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

// A hidden tab gets no animation frames; a timer keeps the room fed, so the
// others hear this site is away instead of waiting on it.
constexpr int hiddenTimerMs = 100;

struct WebRoom {
    bool open = false;
    bool newRoomAsked = false;
    std::string address;
    RoomSite room;
    RelayConnection* relay = nullptr;
    FrameDrawing drawing; // the picture shown: the still one, then the newest frame stepped
    RoomClock clock;
    std::vector<NetSession::FrameHash> hashes; // every confirmed one, oldest first
    std::vector<std::string> notice;           // as last drawn
    std::string text;                          // what the exported functions hand out
};

WebRoom web;

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (event->hidden)
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, hiddenTimerMs);
    else
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    return EM_FALSE;
}

void show(const std::vector<std::string>& notice)
{
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    if (!device.beginScene())
        return;
    FrameDrawing drawing = web.drawing;
    drawing.statusLineShown = roomHostsNow(web.room) && notice.empty();
    // Before the game the notice stands in the middle, where the title
    // would: the title gives way to it.
    if (!web.clock.running && !notice.empty())
        drawing.cameraDistance = std::min(drawing.cameraDistance, 2.0f);
    const NoticePlace place = placeNotice(drawing.menuLineCount, notice);
    if (web.clock.running && place.hidesMenu)
        drawing.menuLineCount = 0;
    drawFrame(drawing);
    drawNotice(notice, web.clock.running ? place.centreY : noticeMiddle);
    device.endScene();
    device.present();
    web.notice = notice;
}

void noteNewHashes(const NetSession& s)
{
    for (const NetSession::FrameHash& h : s.ownHashes)
        if (web.hashes.empty() || h.frame > web.hashes.back().frame)
            web.hashes.push_back(h);
}

bool pressed(const FrameInput& input, uint8_t key, uint8_t padButton)
{
    for (int i = 0; i < input.keyCount; ++i)
        if (input.keys[i].down != 0 && (input.keys[i].key == key || input.keys[i].key == padButton))
            return true;
    return false;
}

// Before the game begins only the host's Enter and anyone's Escape mean
// anything, and once it has ended Enter (a new room) and Escape; the keys are
// taken all the same, so that none is left over for the game.
void waitingKeys(RoomSite& room)
{
    const FrameInput input = readFrameInput();
    if (pressed(input, KeyEscape, KeyPadCancel)) {
        leaveRoom(room);
    } else if (pressed(input, KeyReturn, KeyPadAccept)) {
        if (room.isHost && room.phase == RoomWaiting)
            beginRoomGame(room);
        else if (room.phase == RoomEnded)
            web.newRoomAsked = true;
    }
}

// What the notice says of the keys, where they work here.
std::vector<std::string> noticeWithHints(const RoomSite& room)
{
    std::vector<std::string> lines = roomNotice(room);
    if (room.phase == RoomEnded) {
        lines.push_back("ESC: YOUR OWN GAME");
        lines.push_back("ENTER: A NEW ROOM");
    } else if (room.phase != RoomPlaying) {
        lines.push_back("ESC LEAVES");
    }
    return lines;
}

// The room's address with no code: where a new room is made.
std::string relayOf(const std::string& address)
{
    const size_t scheme = address.find("://");
    const size_t path = scheme == std::string::npos ? std::string::npos : address.find('/', scheme + 3);
    return path == std::string::npos ? address + "/" : address.substr(0, path + 1);
}

const char* phaseName(RoomPhase phase)
{
    switch (phase) {
    case RoomConnecting: return "connecting";
    case RoomWaiting: return "waiting";
    case RoomPlaying: return "playing";
    case RoomEnded: return "ended";
    }
    return "?";
}

std::string hexOf(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

} // namespace

void startWebRoom(const char* address)
{
    // In place: the room holds saved states far larger than the page's stack.
    std::destroy_at(&web);
    std::construct_at(&web);
    web.open = true;
    web.address = address;
    // A page kept for play without the network still opens; a room cannot.
    const bool offline = EM_ASM_INT({ return navigator.onLine === false ? 1 : 0; }) != 0;
    web.relay = offline ? nullptr : openRelayConnection(address);
    if (offline) {
        web.room.phase = RoomEnded;
        web.room.endReason = "NO NETWORK: A ROOM NEEDS ONE";
    } else if (!web.relay) {
        web.room.phase = RoomEnded;
        web.room.endReason = "NOT A ROOM ADDRESS: " + std::string(address);
    }
    web.drawing = roomStillPicture();
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
}

WebRoomGoes runWebRoomFrame()
{
    RoomSite& room = web.room;
    if (runControl.quitFlags.load() != 0) {
        closeRelay(web.relay); // the others hear this site leave
        web.relay = nullptr;
        return WebRoomEndsRun;
    }
    const double now = emscripten_get_now();
    setRoomClock(room, uint32_t(now));
    pumpRoom(room, web.relay, 0);
    if (room.phase == RoomPlaying) {
        // Every frame due is stepped, then the newest drawn once: a page that
        // draws slowly shows fewer pictures of a game that keeps the clock.
        FrameInput reading = readFrameInput();
        reading.now = uint32_t(now);
        stepDueRoomFrames(room, web.clock, reading, runControl.windowActive.load() != 0, web.drawing);
        noteNewHashes(room.session);
        pumpRoom(room, web.relay, 0); // this frame's input goes out now, not a frame later
    } else {
        waitingKeys(room);
        pumpRoom(room, web.relay, 0); // a Hello goes out now: the host may be waiting on it
    }
    if (room.phase == RoomEnded && web.relay) {
        pumpRoom(room, web.relay, 0); // the others hear why
        closeRelay(web.relay);
        web.relay = nullptr;
    }
    if (room.ended == RoomEndLeft) {
        web.open = false;
        return WebRoomBackToLocal;
    }
    if (web.newRoomAsked) {
        startWebRoom(relayOf(web.address).c_str());
        EM_ASM({ history.replaceState(null, '', '?join=' + encodeURIComponent(UTF8ToString($0))); }, web.address.c_str());
        return WebRoomGoesOn;
    }
    show(noticeWithHints(room));
    return runControl.quitFlags.load() == 0 ? WebRoomGoesOn : WebRoomEndsRun;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* webRoomStatus()
{
    if (!web.open)
        return "phase=none";
    const RoomSite& room = web.room;
    std::string notice;
    for (const std::string& line : web.notice)
        notice += (notice.empty() ? "" : "|") + line;
    const NetSession::FrameHash newest = web.hashes.empty() ? NetSession::FrameHash{0, 0} : web.hashes.back();
    web.text = std::string("phase=") + phaseName(room.phase) + " code=" + (room.code.empty() ? "-" : room.code) +
               " site=" + std::to_string(room.me) + " host=" + (room.isHost ? "1" : "0") +
               " shown=" + std::to_string(room.session.shown) + " confirmed=" + std::to_string(room.session.confirmed) +
               " hashframe=" + std::to_string(newest.frame) + " hash=" + (web.hashes.empty() ? "-" : hexOf(newest.hash)) +
               " caughtup=" + std::to_string(room.late.caughtUp ? room.late.caughtUpFrames : 0) +
               " watching=" + (room.late.caughtUp && room.session.localSite < 0 ? "1" : "0") + " notice=" + notice;
    return web.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* webRoomHash(int frame)
{
    web.text.clear();
    for (const NetSession::FrameHash& h : web.hashes)
        if (long(h.frame) == long(frame))
            web.text = hexOf(h.hash);
    return web.text.c_str();
}

} // extern "C"
