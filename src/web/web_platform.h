// The platform services in a web page: the canvas is the window, the page's
// key, mouse and focus events become window messages, the pads are sampled
// before each frame (web/web_pads), performance.now() is
// the timer, pointer lock gives relative mouse motion, and the devices are
// WebGL2 (web/webgl_device) and Web Audio (web/web_sound).
//
// There is no message loop to block in: each event is handed to windowProc
// as it arrives, and the frames run from the browser's frame callback
// (web/web_main.cpp). Everything runs on the browser's main thread.
#pragma once

#include <cstdint>

#include "shell/shell.h"

struct WebPlatform final : PlatformServices {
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
    void samplePads() override;
    void rumblePads(uint8_t slots) override;

    void addMouseMotion(int32_t dx, int32_t dy);
    // From now on milliseconds() returns ms: a clock that moves only when told,
    // for stepping frames as the desktop's capture tool does.
    void setClock(uint32_t ms);

private:
    bool clockSet = false;
    uint32_t clock = 0;
    int32_t mouseDx = 0;
    int32_t mouseDy = 0;
};

// Motion of the mouse from elsewhere than the mouse (a finger's drag on a
// touch screen, web/web_touch), added to the window's platform as the mouse's
// own is.
void addWindowMouseMotion(int32_t dx, int32_t dy);

// The virtual-key code of a key by its position on the keyboard (the DOM's
// KeyboardEvent.code, e.g. "ArrowLeft", "KeyW", "Digit1"); KeyNone for keys
// the game does not read. W/A/S/D go by position, so they lie under the left
// hand on any layout.
uint32_t virtualKeyOfCode(const char* code);
