// What joining a game as it runs costs after ten minutes of two players: the
// host's log to send (bytes, CatchUp pieces, and the seconds its pacing takes
// through the relay), and the newcomer's processor to read it and step every
// frame without drawing. Prints one line of figures.
#include <chrono>
#include <cstdio>

#include "netplay/netplay.h"

namespace {

constexpr uint32_t gameFrames = 36000; // ten minutes at 60 frames a second

NetFrameInput inputOf(int site, uint32_t frame)
{
    NetFrameInput in{};
    in.playerCount = 1;
    if (site == 0 && (frame == 20 || frame == 60 || frame == 100))
        in.keys[in.keyCount++] = {1, KeyReturn};
    // A paddle that moves most frames, as a player's does.
    const float v = 0.7f * (2.0f * float(frame % 997) / 997.0f - 1.0f) * float(site + 1) / 3.0f;
    in.players[0] = {v, -v, 0.5f * v, v, -0.5f * v};
    return in;
}

// The host's log of a game of two sites, as a waiting site keeps it.
RoomLog hostLog()
{
    WelcomeMessage welcome;
    welcome.inputDelay = 2;
    welcome.siteCount = 2;
    welcome.sites[0] = {1, 0, 1};
    welcome.sites[1] = {2, 1, 1};
    welcome.toSite = 1;
    NetSession s;
    startSession(s, welcome, 1, true);
    RoomLog log;
    startRoomLog(log, welcome);
    FrameDrawing drawing;
    while (s.shown < gameFrames) {
        const uint32_t next = s.sites[0].received;
        addLocalInput(s, inputOf(0, next));
        InputMessage peer;
        peer.firstFrame = next;
        peer.frameCount = 1;
        peer.frames[0] = inputOf(1, next);
        receiveInput(s, 2, peer);
        advanceSession(s, drawing);
        clearFrameEvents();
        logConfirmedFrames(log, s);
        for (const HashMessage& h : takeNewHashes(s))
            logHash(log, h);
    }
    return log;
}

} // namespace

int main()
{
    const RoomLog log = hostLog();
    const size_t pieces = (log.bytes.size() + maxCatchUpChunk - 1) / maxCatchUpChunk;
    // 200 pieces at once, then 2 a frame (rejoin.cpp).
    const double sendSeconds = pieces <= 200 ? 0.0 : double(pieces - 200) / 2.0 / 60.0;
    const auto start = std::chrono::steady_clock::now();
    RoomLogContents contents;
    std::string why;
    if (!readRoomLog(log.bytes, contents, why)) {
        std::fprintf(stderr, "bench_catch_up: %s\n", why.c_str());
        return 1;
    }
    NetSession s;
    const long differs = stepRoomLog(s, contents, UINT32_MAX, [](uint32_t, const FrameDrawing&) { clearFrameEvents(); });
    const double stepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("catch-up frames=%u log-bytes=%zu pieces=%zu send-s=%.1f read-and-step-ms=%.1f us-per-frame=%.2f%s\n",
                s.shown, log.bytes.size(), pieces, sendSeconds, stepMs, 1000.0 * stepMs / double(s.shown),
                differs >= 0 ? " HASH-DIFFERS" : "");
    return differs >= 0 ? 1 : 0;
}
