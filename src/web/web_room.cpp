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
    bool newRoomAsked = false;
    std::string address;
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
    FrameDrawing drawing = web.drawing;
    drawing.statusLineShown = roomHostsNow(web.room) && notice.empty();
    // Before the game the notice stands in the middle, where the title
    // would: the title gives way to it.
    if (!web.started && !notice.empty())
        drawing.cameraDistance = std::min(drawing.cameraDistance, 2.0f);
    const NoticePlace place = placeNotice(drawing.menuLineCount, notice);
    if (web.started && place.hidesMenu)
        drawing.menuLineCount = 0;
    drawFrame(drawing);
    drawNotice(notice, web.started ? place.centreY : noticeMiddle);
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
    // Escape leaves even while the others keep this site waiting.
    FrameInput input = readFrameInput();
    queueRoomKeys(room, input);
    input.keyCount = 0;
    for (int n = 0; n < limit && room.phase == RoomPlaying; ++n) {
        if (now < web.startMs + fixedStepTime(s.shown - web.baseFrame))
            break;
        if (takesInput(s))
            addRoomInput(room, input, active);
        // A frame held while a site is away leaves the picture as it was.
        if (!advanceRoom(room, web.drawing))
            break; // the others' input is late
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
    // In place: the room holds saved states far larger than the page's stack.
    std::destroy_at(&web);
    std::construct_at(&web);
    web.open = true;
    web.address = address;
    web.relay = openRelayConnection(address);
    if (!web.relay) {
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
