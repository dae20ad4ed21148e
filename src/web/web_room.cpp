#include "web/web_room.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

// A callback steps at most this many due frames: a page that fell behind
// catches up over a few callbacks instead of stalling in one. While the site
// is away its frames are held and cost next to nothing, and a hidden tab's
// timer comes seldom, so it may step more.
constexpr int catchUpFrames = 4;
constexpr int catchUpFramesAway = 30;
// Further behind its clock than this (the others kept it waiting, or the tab
// slept), a site forgets the lag rather than racing through it.
constexpr uint32_t lagForgotten = 8;
// A hidden tab gets no animation frames; a timer keeps the room fed, so the
// others hear this site is away instead of waiting on it.
constexpr int hiddenTimerMs = 100;

struct WebRoom {
    bool open = false;
    bool started = false; // the room's game has begun here: frames are due
    RoomSite room;
    RelayConnection* relay = nullptr;
    FrameDrawing drawing; // the picture shown: the still one, then the newest frame stepped
    double startMs = 0;   // when frame baseFrame was due
    uint32_t baseFrame = 0;
    uint32_t easedFrames = 0;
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
    drawFrame(web.drawing);
    drawNotice(notice, web.started ? noticeLow : noticeMiddle);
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

// Before the game begins only the host's Enter means anything; the keys are
// taken all the same, so that none is left over for the game.
void waitingKeys(RoomSite& room)
{
    const FrameInput input = readFrameInput();
    for (int i = 0; i < input.keyCount; ++i)
        if (input.keys[i].down != 0 && input.keys[i].key == KeyReturn && room.isHost && room.phase == RoomWaiting)
            beginRoomGame(room);
}

// Whether the session takes this site's input for another frame: after the
// others kept it waiting it already holds the input for the frame it waits at,
// and keys read now would be lost.
bool takesInput(const NetSession& s)
{
    return s.sites[s.localSite].received <= s.shown + s.inputDelay;
}

// Steps the frames due by now, the newest becoming the picture.
void stepDueFrames(double now)
{
    RoomSite& room = web.room;
    NetSession& s = room.session;
    const bool active = runControl.windowActive.load() != 0;
    const int limit = active ? catchUpFrames : catchUpFramesAway;
    for (int n = 0; n < limit && room.phase == RoomPlaying; ++n) {
        if (now < web.startMs + fixedStepTime(s.shown - web.baseFrame))
            break;
        if (takesInput(s))
            addRoomInput(room, readFrameInput(), active);
        FrameDrawing drawing;
        if (!advanceRoom(room, drawing))
            break; // the others' input is late
        web.drawing = drawing;
        playFrameSounds();
        noteNewHashes(s);
        // Ahead of the others in time: one frame in four waits a frame.
        if (roomRunsAhead(room) && ++web.easedFrames % 4 == 0)
            web.startMs += 17;
    }
    if (room.phase == RoomPlaying && now >= web.startMs + fixedStepTime(s.shown - web.baseFrame + lagForgotten)) {
        web.baseFrame = s.shown;
        web.startMs = now;
    }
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
    web.open = true;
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
    // The still picture: the game's first frame, stepped here and forgotten
    // when the room's game starts afresh on every site.
    FrameInput first{};
    first.now = fixedStepTime(1);
    first.cursor = {320, 240};
    if (beginStep(first))
        finishStep(web.drawing);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
}

bool runWebRoomFrame()
{
    RoomSite& room = web.room;
    if (runControl.quitFlags.load() != 0) {
        closeRelay(web.relay); // the others hear this site leave
        web.relay = nullptr;
        return false;
    }
    pumpRoom(room, web.relay, 0);
    const double now = emscripten_get_now();
    if (room.phase == RoomPlaying) {
        if (!web.started) {
            web.started = true;
            web.startMs = now;
            web.baseFrame = 0;
        }
        stepDueFrames(now);
        pumpRoom(room, web.relay, 0); // this frame's input goes out now, not a frame later
    } else {
        waitingKeys(room);
    }
    if (room.phase == RoomEnded && web.relay) {
        pumpRoom(room, web.relay, 0); // the others hear why
        closeRelay(web.relay);
        web.relay = nullptr;
    }
    show(roomNotice(room));
    return runControl.quitFlags.load() == 0;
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
               " notice=" + notice;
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
