/*
 * Keeps a site's watch over its shared game: openWatch sets the nudge frame and opens the optional
 * moves file that notePress and noteShown append to, stepTimed adds each step's thread processor
 * time, printFigures reports the session, and closeWatch then closes the file. Without a moves
 * file nothing is logged, but the nudge and the timing still happen.
 */
#include "capture_watch.h"

#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <ctime>

namespace {

long long nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long threadCpuUs()
{
    // This thread's processor time only, so other threads' work is not counted; seconds and
    // nanoseconds are folded into microseconds.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return long(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

bool steeringKey(uint8_t key)
{
    return key == KeyLeft || key == KeyRight || key == KeyUp || key == KeyDown || key == KeyA || key == KeyD ||
           key == KeyS || key == KeyW;
}

// The shared field a desynchronising test changes: the ball, a thousandth of
// a unit off. Into the states kept for stepping again too, or a rollback to
// before it would quietly undo it.
void nudge(NetSession& session)
{
    gameState.ballPosition.x += 0.001f;
    for (GameState& saved : session.saved)
        saved.ballPosition.x += 0.001f;
}

} // namespace

bool openWatch(SiteWatch& watch, const std::string& movesPath, long nudgeAt)
{
    watch.nudgeAt = nudgeAt;
    if (movesPath.empty())
        return true;
    watch.moves = std::fopen(movesPath.c_str(), "w");
    return watch.moves != nullptr;
}

void closeWatch(SiteWatch& watch)
{
    if (watch.moves)
        std::fclose(watch.moves);
    watch.moves = nullptr;
}

void notePress(SiteWatch& watch, long frame, const FrameInput& input)
{
    if (!watch.moves)
        return;
    // A cursor anywhere but 320,240 counts as steering, as does any steering key held down.
    bool pressed = input.cursor.x != 320 || input.cursor.y != 240;
    for (int i = 0; i < input.keyCount; ++i)
        pressed = pressed || (input.keys[i].down != 0 && steeringKey(input.keys[i].key));
    if (pressed)
        std::fprintf(watch.moves, "press %ld %lld\n", frame, nowUs());
}

bool stepTimed(SiteWatch& watch, RoomSite& room, FrameDrawing& drawing)
{
    const long before = threadCpuUs();
    const bool stepped = advanceRoom(room, drawing);
    watch.stepCpuUs += threadCpuUs() - before;
    return stepped;
}

void noteShown(SiteWatch& watch, RoomSite& room, long frame)
{
    if (frame == watch.nudgeAt)
        nudge(room.session);
    if (!watch.moves)
        return;
    for (int p = 0; p < maxPlayers; ++p) {
        const PaddleControl& now = gameState.paddleControl[gameState.playerControl[p]];
        // A bytewise change from the control last shown means the player's paddles move this
        // frame.
        const bool moving = std::memcmp(&now, &watch.last[p], sizeof now) != 0;
        // Only the start of a movement is logged, and never on frame 0, which is compared with the
        // zeroed initial values.
        if (moving && !watch.moving[p] && frame > 0)
            std::fprintf(watch.moves, "moved %d %ld %lld\n", p, frame, nowUs());
        watch.moving[p] = moving;
        watch.last[p] = now;
    }
}

void printFigures(const SiteWatch& watch, const RoomSite& room)
{
    const NetSession& s = room.session;
    // Frames older than the rollback window can no longer change; e.g. with a window of 10 and an
    // interval of 60, shown 130 gives hash frame 120, shown 125 gives 60.
    const uint32_t newestSure = s.shown > rollbackWindow ? s.shown - rollbackWindow : 0;
    const uint32_t hashFrame = newestSure / hashIntervalFrames * hashIntervalFrames;
    // Stays "-" when the own hashes hold no entry for that frame.
    char hash[24] = "-";
    for (const NetSession::FrameHash& own : s.ownHashes)
        if (own.frame == hashFrame)
            std::snprintf(hash, sizeof hash, "%016" PRIx64, own.hash);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of the whole process, every thread included.
    const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    std::printf("netplay frames=%u rollbacks=%" PRIu64 " stepped-again=%" PRIu64
                " longest=%u stalls=%ld hash-frame=%u hash=%s cpu-ms=%ld step-cpu-ms=%ld play-ms=%ld\n",
                s.shown, s.rollbacks, s.framesSteppedAgain, s.longestRollback, watch.stalls, hashFrame, hash, cpuMs,
                watch.stepCpuUs / 1000, watch.playMs);
    std::fflush(stdout);
}
