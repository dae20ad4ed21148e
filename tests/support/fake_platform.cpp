/*
 * Logs each platform request and returns what the test scripted. The atomics link the main
 * thread's waitMessage to the game thread's milliseconds and wakeMainLoop calls.
 */
#include "support/fake_platform.h"

#include <chrono>
#include <thread>

WindowResult FakePlatform::createWindow()
{
    log.push_back("window");
    return windowResult;
}

void FakePlatform::messageBox(const char* text, const char* caption)
{
    log.push_back(std::string("box ") + text + "|" + caption);
}

void FakePlatform::hideCursor()
{
    log.push_back("cursor");
}

bool FakePlatform::graphicsLibraryPresent()
{
    log.push_back("library");
    return graphicsLibrary;
}

GraphicsDevice* FakePlatform::createGraphicsDevice(int attempt)
{
    log.push_back("attempt " + std::to_string(attempt));
    // Indexed by attempt number. Devices stay owned by devices, so a release leaves them for the
    // test to inspect.
    if (!attemptSucceeds[attempt])
        return nullptr;
    devices.push_back(std::make_unique<RecordingDevice>());
    return devices.back().get();
}

void FakePlatform::releaseGraphicsDevice(GraphicsDevice* device)
{
    if (!device)
        return;
    log.push_back("release graphics");
    // Notes whether wakeMainLoop had already run when graphics were released.
    wokenAtGraphicsRelease = woken.load();
}

SoundDevice* FakePlatform::createSoundDevice()
{
    log.push_back("sound");
    return soundToHand;
}

void FakePlatform::releaseSoundDevice(SoundDevice* device)
{
    if (device)
        log.push_back("release sound");
}

PlatformMessage FakePlatform::waitMessage()
{
    if (!messages.empty()) {
        const PlatformMessage m = messages.front();
        messages.pop_front();
        return m;
    }
    // woken is never cleared here, so once it is set every later call returns Other until enough
    // time requests arrive. With framesBeforeDestroy at 0, Destroy comes at once.
    while (timeRequests.load() < framesBeforeDestroy) {
        if (woken.load())
            return {MessageOther, 0}; // as the platform's wake-up event would be
        std::this_thread::yield();
    }
    return {MessageDestroy, 0};
}

void FakePlatform::wakeMainLoop()
{
    woken = true;
}

uint32_t FakePlatform::milliseconds()
{
    ++timeRequests;
    if (slowClock)
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return now.load();
}

CursorPoint FakePlatform::readAndRecentreMouse()
{
    const CursorPoint p = mouse;
    // The next read reports the centre again unless the test moves mouse in between.
    mouse = {320, 240};
    return p;
}
