/*
 * Holds each picture to a fixed time read from the environment and prints the pace line at most
 * about once a second. holdPicture counts the pictures that sayPace reports, and both do nothing
 * while pictureMs is 0.
 */
#include "join/drawing_hold.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/shell.h"

DrawingHold drawingHoldFromEnvironment()
{
    DrawingHold hold;
    const char* text = std::getenv("BOUNZER_PICTURES_PER_SECOND");
    // Unset, non-numeric or out-of-range text leaves pictureMs at 0. For example, 30 gives 1000 /
    // 30 = 33 ms, and 1000 gives the shortest hold, 1 ms.
    const long perSecond = text ? std::strtol(text, nullptr, 10) : 0;
    if (perSecond > 0 && perSecond <= 1000)
        hold.pictureMs = uint32_t(1000 / perSecond);
    return hold;
}

void holdPicture(DrawingHold& hold, uint32_t startMs)
{
    if (hold.pictureMs == 0)
        return;
    ++hold.pictures;
    // Unsigned subtraction keeps the elapsed time right even when the millisecond counter wraps
    // between startMs and now.
    const uint32_t spent = platformServices->milliseconds() - startMs;
    if (spent < hold.pictureMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(hold.pictureMs - spent));
}

void sayPace(DrawingHold& hold, uint32_t frames, uint32_t nowMs)
{
    if (hold.pictureMs == 0)
        return;
    if (!hold.begun) {
        // The first call only starts the clock. It resets pictures to 0, so pictures held before
        // the game began are not counted.
        hold = {hold.pictureMs, true, nowMs, nowMs, 0};
        return;
    }
    if (nowMs - hold.saidAt < 1000)
        return;
    hold.saidAt = nowMs;
    std::printf("bounzer: pace frames=%u ms=%u pictures=%ld\n", frames, nowMs - hold.begunAt, hold.pictures);
    std::fflush(stdout);
}
