#include "capture_join.h"

#include <chrono>
#include <cstdio>
#include <variant>

#include "capture_watch.h"
#include "net/relay_client.h"
#include "netplay/netplay.h"
#include "render/graphics_device.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nothing on loopback takes this long; a site that never answers does.
constexpr auto patience = std::chrono::seconds(60);

struct Site {
    RoomSite room;
    RelayConnection* relay = nullptr;
    Clock::time_point pingSent;
    Clock::duration roundTrip{-1}; // to the host and back, once its Pong came
    Clock::time_point opened = Clock::now();
    std::string notice; // as last printed
};

std::string noticeText(const RoomSite& room)
{
    std::string text;
    for (const std::string& line : roomNotice(room))
        text += (text.empty() ? "" : "|") + line;
    return text;
}

// Prints the room's notice when it changed, for tests to wait on.
void noteNotice(Site& site)
{
    const std::string now = noticeText(site.room);
    if (now == site.notice)
        return;
    site.notice = now;
    std::printf("notice%s%s\n", now.empty() ? "" : " ", now.c_str());
    std::fflush(stdout);
}

void say(const std::string& what)
{
    std::fprintf(stderr, "bounzer-capture: %s\n", what.c_str());
}

// The room's pump, which also answers the others' Pings and times the host's
// Pong to this site's own: a predicting site that joins counts its frames from
// when the host began, half a round trip before the Welcome came, so that
// neither site runs ahead of the other and both predict alike.
int pump(Site& site, int timeoutMs)
{
    const auto sinceOpened = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - site.opened);
    setRoomClock(site.room, uint32_t(sinceOpened.count()));
    noteNotice(site);
    for (const RoomPost& p : site.room.outbox)
        sendToRoom(site.relay, p.bytes.data(), p.bytes.size(), p.target);
    site.room.outbox.clear();
    return pollRelay(site.relay, timeoutMs, [&site](const RelayEvent& event) {
        if (event.kind == RelayFrom) {
            const NetMessage message = decodeNetMessage(event.payload.data(), event.payload.size());
            if (const auto* ping = std::get_if<PingMessage>(&message)) {
                std::vector<uint8_t> bytes;
                encodePong({ping->sequence}, bytes);
                sendToRoom(site.relay, bytes.data(), bytes.size(), event.site);
                return;
            }
            if (std::holds_alternative<PongMessage>(message)) {
                site.roundTrip = Clock::now() - site.pingSent;
                return;
            }
        }
        noteRelayEvent(site.room, event);
    });
}

// Services the room until done(), the room ends or the patience runs out.
template <class Done> bool serviceUntil(Site& site, Done done)
{
    const auto deadline = Clock::now() + patience;
    while (!done()) {
        if (site.room.phase == RoomEnded || Clock::now() > deadline)
            return false;
        pump(site, 2);
    }
    return true;
}

// The frame, with the room's notice over it as the game shows it.
void showFrame(FrameDrawing drawing, const RoomSite* room = nullptr)
{
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    playFrameSounds();
    if (!device.beginScene())
        return;
    const std::vector<std::string> notice = room ? roomNotice(*room) : std::vector<std::string>{};
    drawing.statusLineShown = (!room || roomHostsNow(*room)) && notice.empty();
    const NoticePlace place = placeNotice(drawing.menuLineCount, notice);
    if (place.hidesMenu)
        drawing.menuLineCount = 0;
    drawFrame(drawing);
    drawNotice(notice, place.centreY);
    device.endScene();
    device.present();
}

int stopped(Site& site, long frame)
{
    RoomSite& room = site.room;
    if (room.ended == RoomEndLeft) {
        std::printf("left the room at frame %ld\n", frame);
        std::fflush(stdout);
    } else {
        say(room.phase == RoomEnded ? room.endReason : "no input from the room at frame " + std::to_string(frame));
    }
    pump(site, 50); // the others hear why, and this site's last input
    return room.phase == RoomEnded ? roomExitStatus(room) : 1;
}

// A waiting site: each frame as soon as every site's input for it is in.
int playWaiting(Site& site, SiteWatch& watch, const JoinOptions& options,
                const std::function<void(long)>& beforeFrame, const std::function<void(long)>& afterFrame)
{
    FrameDrawing drawing;
    // A site that joined the game as it ran goes on from the frame it caught up to.
    for (long frame = long(site.room.session.shown); frame < options.frames; ++frame) {
        beforeFrame(frame);
        pump(site, 0); // a site alone in its room never waits below, yet must answer who comes
        const FrameInput input = readFrameInput();
        notePress(watch, frame, input);
        addRoomInput(site.room, input, true);
        if (site.room.phase == RoomEnded)
            return stopped(site, frame);
        if (!serviceUntil(site, [&] { return stepTimed(watch, site.room, drawing); }))
            return stopped(site, frame);
        noteShown(watch, site.room, frame);
        showFrame(drawing, &site.room);
        afterFrame(frame);
        if (runControl.quitFlags.load() != 0)
            break;
    }
    pump(site, 50);
    return 0;
}

// A predicting site: frame f is due start + fixedStepTime(f) ms; until then
// the relay is serviced, so the others' inputs are taken as early as they come.
// A frame that would run further ahead than the window waits for them.
int playPaced(Site& site, SiteWatch& watch, const JoinOptions& options, Clock::time_point start,
              const std::function<void(long)>& beforeFrame, const std::function<void(long)>& afterFrame)
{
    RoomSite& room = site.room;
    FrameDrawing drawing;
    for (long frame = long(room.session.shown); frame < options.frames; ++frame) {
        const auto due = start + std::chrono::milliseconds(fixedStepTime(uint64_t(frame)));
        for (auto now = Clock::now(); now < due && room.phase != RoomEnded; now = Clock::now())
            pump(site, int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
        beforeFrame(frame);
        const FrameInput input = readFrameInput();
        notePress(watch, frame, input);
        addRoomInput(room, input, true);
        if (room.phase == RoomEnded)
            return stopped(site, frame);
        pump(site, 0); // the input leaves now, not at the next frame
        bool waited = false;
        const auto deadline = Clock::now() + patience;
        while (!stepTimed(watch, room, drawing)) {
            if (room.phase == RoomEnded || Clock::now() > deadline)
                return stopped(site, frame);
            waited = true;
            pump(site, 1);
        }
        watch.stalls += waited ? 1 : 0;
        if (room.phase == RoomEnded)
            return stopped(site, frame);
        noteShown(watch, room, frame);
        showFrame(drawing, &room);
        afterFrame(frame);
        if (runControl.quitFlags.load() != 0)
            break;
    }
    pump(site, 50);
    return 0;
}

} // namespace

int runJoinedCapture(const JoinOptions& options, const std::function<void(long)>& beforeFrame,
                     const std::function<void(long)>& afterFrame)
{
    Site site;
    site.relay = openRelayConnection(options.url);
    if (!site.relay) {
        say("not a room address: " + options.url);
        return 2;
    }
    SiteWatch watch;
    if (!openWatch(watch, options.moves, options.nudgeAt)) {
        closeRelay(site.relay);
        say("cannot write " + options.moves);
        return 2;
    }
    RoomSite& room = site.room;
    room.waitForAll = !options.rollback;
    room.wantedSites = options.sites;
    int status = 0;
    if (!serviceUntil(site, [&] { return room.phase != RoomConnecting; }) || room.phase == RoomEnded) {
        say("cannot join " + options.url + (room.endReason.empty() ? "" : ": " + room.endReason));
        status = 2;
        noteNotice(site);
    } else {
        std::printf("room %s site %u\n", room.code.c_str(), unsigned(room.me));
        std::fflush(stdout);
        if (options.helloAfterMs > 0) { // its Hello on the way a while, as over a slow link
            std::vector<RoomPost> hello;
            hello.swap(room.outbox);
            const auto until = Clock::now() + std::chrono::milliseconds(options.helloAfterMs);
            while (Clock::now() < until && room.phase != RoomEnded)
                pump(site, 5);
            room.outbox.insert(room.outbox.begin(), hello.begin(), hello.end());
        }
        if (!room.isHost && !room.present.empty()) {
            std::vector<uint8_t> ping;
            encodePing({1}, ping);
            site.pingSent = Clock::now();
            sendToRoom(site.relay, ping.data(), ping.size(), room.present.front());
        }
        if (!serviceUntil(site, [&] { return room.phase == RoomPlaying; })) {
            say(room.isHost ? "the room did not fill" : room.endReason.empty() ? "no welcome from the room's host" : room.endReason);
            status = room.phase == RoomEnded ? roomExitStatus(room) : 2;
            noteNotice(site);
        }
    }
    if (status == 0) {
        // A site that caught up with a running game is as far into it as the host.
        const auto start = Clock::now() - (site.roundTrip.count() > 0 ? site.roundTrip / 2 : Clock::duration{}) -
                           std::chrono::milliseconds(fixedStepTime(room.session.shown));
        if (room.late.caughtUp) {
            std::printf("caught up %u frames\n", room.late.caughtUpFrames);
            std::fflush(stdout);
        }
        status = options.rollback ? playPaced(site, watch, options, start, beforeFrame, afterFrame)
                                  : playWaiting(site, watch, options, beforeFrame, afterFrame);
        watch.playMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        printFigures(watch, room);
    }
    closeWatch(watch);
    closeRelay(site.relay);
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
