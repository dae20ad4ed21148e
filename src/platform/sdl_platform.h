// The platform services on SDL2: one window, its event queue, the millisecond
// timer, relative mouse motion, the pads, message boxes, and the device
// factories.
//
// Threads: construct, create the window, wait for messages and destroy on the
// main thread; milliseconds, readAndRecentreMouse, rumblePads, wakeMainLoop
// and threadEnding are for the game thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_pads.h"
#include "shell/shell.h"

struct SDL_Window;

enum SdlWindowMode {
    SdlWindowShown,  // the game: a visible window, the cursor held by relative mouse mode
    SdlWindowHidden, // tools: a hidden window, the cursor left alone
};

struct SdlPlatform : PlatformServices {
    explicit SdlPlatform(SdlWindowMode mode);
    // Destroys the window and shuts SDL down; the devices must be released first.
    ~SdlPlatform() override;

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
    void threadEnding() override;
    uint32_t milliseconds() override;
    CursorPoint readAndRecentreMouse() override;
    void rumblePads(uint8_t slots) override;

    // Main thread, after createWindow: from now on the pads SDL knows come
    // and go through waitMessage. The shown game does this itself; tools
    // leave the pads alone, so that a pad at hand changes no capture.
    void listenToPads();

    // Hands mouse motion over to the frame loop; main thread (waitMessage).
    void addMouseMotion(int32_t dx, int32_t dy);

    // Main thread, before createWindow: the game opens in a window rather
    // than full screen (bounzer --window). The choice can be changed at any
    // time with F11 or Alt+Enter, which waitMessage handles itself.
    void startWindowed();
    // Main thread: full screen to window or back; the picture keeps its 4:3
    // with black bars either way.
    void toggleFullScreen();
    bool isFullScreen() const { return fullScreen; }
    // Main thread, tools: gives the window this size in pixels.
    void resizeWindow(int width, int height);

    // The back buffer as last presented, 4 bytes per pixel (RGBA), top row
    // first. False without a graphics device. Only on the thread that draws.
    bool readBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height);

    SDL_Window* window = nullptr;

protected:
    SdlWindowMode mode;
    GraphicsDevice* device = nullptr; // the one made last, for readBackBuffer
    bool videoStarted = false;
    bool glLibrary = false;
    std::string lastError;           // why the window system refused, for the printed line
    bool fullScreen = true;          // the shown window's choice; tools' hidden windows ignore it
    bool deviceShapesWindow = false; // a device exists and has given the window its shape
    bool returnSwallowed = false;    // Alt+Enter's Return went down: its release is not the game's either
    bool padsStarted = false;
    SdlPads pads;
    std::atomic<uint32_t> rumbleWanted{0}; // slots to shake, from the game thread to the main thread
    std::atomic<int32_t> mouseDx{0};
    std::atomic<int32_t> mouseDy{0};
};

// The virtual-key code of an SDL key symbol; KeyNone for keys the game does not read.
uint32_t virtualKeyOf(int32_t sdlKey);

// Whether a key (SDL key symbol and modifier state) switches between full
// screen and a window: F11, or Enter with Alt held. The game never sees these.
bool isScreenModeKey(int32_t sdlKey, uint16_t sdlModifiers);
