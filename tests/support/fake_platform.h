// A PlatformServices double: scripted results, a settable clock and mouse, and
// a log of what the shell asked for. Graphics devices are RecordingDevices
// that stay alive (and inspectable) after release.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/recording_device.h"

struct FakePlatform : PlatformServices {
    // Script
    WindowResult windowResult = WindowCreated;
    bool graphicsLibrary = true;
    bool attemptSucceeds[graphicsAttempts] = {true, true, true};
    SoundDevice* soundToHand = nullptr;   // not owned
    std::deque<PlatformMessage> messages; // handed out in order; then Destroy
    // When set, waitMessage holds back the final Destroy until the game thread
    // has asked for the time this many times.
    int framesBeforeDestroy = 0;
    // Makes each frame take a few real milliseconds, so a frame is likely in
    // progress whenever the main thread acts.
    bool slowClock = false;

    // Clock and mouse, as the frame loop sees them
    std::atomic<uint32_t> now{0};
    CursorPoint mouse{320, 240};

    // Log
    std::vector<std::string> log; // "window", "box TEXT|CAPTION", "sound", "library", "attempt N", "cursor", ...
    std::vector<std::unique_ptr<RecordingDevice>> devices;
    std::atomic<int> timeRequests{0};
    std::atomic<bool> woken{false};
    bool wokenAtGraphicsRelease = false;

    WindowResult createWindow() override;
    void messageBox(const char* text, const char* caption) override;
    void hideCursor() override;
    bool graphicsLibraryPresent() override;
    GraphicsDevice* createGraphicsDevice(int attempt) override;
    void releaseGraphicsDevice(GraphicsDevice* device) override;
    SoundDevice* createSoundDevice() override;
    void releaseSoundDevice(SoundDevice* device) override;
    PlatformMessage waitMessage() override;
    void wakeMainLoop() override;
    uint32_t milliseconds() override;
    CursorPoint readAndRecentreMouse() override;
};
