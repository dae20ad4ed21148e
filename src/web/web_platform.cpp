#include "web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "render/graphics_device.h"
#include "web/web_pads.h"
#include "web/web_sound.h"
#include "web/webgl_device.h"

namespace {

const char* const canvasSelector = "#canvas";
WebPlatform* windowPlatform = nullptr; // the platform whose window is open

// Keys the game reads do nothing else in the page (no scrolling); every
// other key keeps its browser meaning (reload, full screen, developer tools).
EM_BOOL onKey(int eventType, const EmscriptenKeyboardEvent* event, void*)
{
    const uint32_t key = virtualKeyOfCode(event->code);
    if (key == KeyNone)
        return EM_FALSE;
    windowProc(eventType == EMSCRIPTEN_EVENT_KEYDOWN ? MessageKeyDown : MessageKeyUp, key);
    return EM_TRUE;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* event, void* platform)
{
    static_cast<WebPlatform*>(platform)->addMouseMotion(int32_t(event->movementX), int32_t(event->movementY));
    return EM_FALSE;
}

// A click on the canvas catches the pointer, so that motion has no edge, as
// relative mouse mode gives on the desktop.
EM_BOOL onMouseDown(int, const EmscriptenMouseEvent*, void*)
{
    emscripten_request_pointerlock(canvasSelector, EM_TRUE);
    return EM_FALSE;
}

EM_BOOL onFocus(int eventType, const EmscriptenFocusEvent*, void*)
{
    windowProc(MessageActivateApp, eventType == EMSCRIPTEN_EVENT_FOCUS ? 1 : 0);
    return EM_FALSE;
}

// A hidden tab is an inactive application; shown again, it is active once
// the page has the focus back (the focus event says so otherwise).
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (event->hidden)
        windowProc(MessageActivateApp, 0);
    else if (EM_ASM_INT({ return document.hasFocus() ? 1 : 0; }))
        windowProc(MessageActivateApp, 1);
    return EM_FALSE;
}

// Leaving the page closes the window.
const char* onLeave(int, const void*, void*)
{
    windowProc(MessageDestroy, 0);
    return nullptr;
}

} // namespace

WindowResult WebPlatform::createWindow()
{
    if (!EM_ASM_INT({ return document.getElementById('canvas') ? 1 : 0; }))
        return WindowFailed;
    EM_ASM({ document.title = 'Bounzer'; });
    windowPlatform = this;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(window, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(window, this, EM_TRUE, onKey);
    emscripten_set_mousemove_callback(document, this, EM_TRUE, onMouseMove);
    emscripten_set_mousedown_callback(canvasSelector, this, EM_TRUE, onMouseDown);
    emscripten_set_focus_callback(window, this, EM_TRUE, onFocus);
    emscripten_set_blur_callback(window, this, EM_TRUE, onFocus);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    emscripten_set_beforeunload_callback(this, onLeave);
    return WindowCreated;
}

void WebPlatform::messageBox(const char* text, const char* caption)
{
    // A page cannot wait for a box to close; the note stays until clicked.
    EM_ASM({ Module.showMessage(UTF8ToString($0), UTF8ToString($1)); }, text, caption);
}

void WebPlatform::hideCursor()
{
    EM_ASM({ document.getElementById('canvas').style.cursor = 'none'; });
}

bool WebPlatform::graphicsLibraryPresent()
{
    return webGlPresent();
}

GraphicsDevice* WebPlatform::createGraphicsDevice(int)
{
    // Every attempt asks for the same: the browser alone decides whether the
    // drawing is accelerated, and the canvas is always 640x480.
    return createWebGlDevice(canvasSelector, runSoundAhead);
}

void WebPlatform::releaseGraphicsDevice(GraphicsDevice* device)
{
    releaseWebGlDevice(device);
}

SoundDevice* WebPlatform::createSoundDevice()
{
    return openWebSoundDevice();
}

void WebPlatform::releaseSoundDevice(SoundDevice* device)
{
    if (device)
        closeWebSoundDevice();
}

PlatformMessage WebPlatform::waitMessage()
{
    // Never waited in: events reach windowProc as they come.
    return {MessageOther, 0};
}

void WebPlatform::wakeMainLoop() {}

uint32_t WebPlatform::milliseconds()
{
    return clockSet ? clock : uint32_t(uint64_t(emscripten_get_now()));
}

void WebPlatform::setClock(uint32_t ms)
{
    clockSet = true;
    clock = ms;
}

CursorPoint WebPlatform::readAndRecentreMouse()
{
    const CursorPoint point{320 + mouseDx, 240 + mouseDy};
    mouseDx = 0;
    mouseDy = 0;
    return point;
}

void WebPlatform::addMouseMotion(int32_t dx, int32_t dy)
{
    mouseDx += dx;
    mouseDy += dy;
}

void addWindowMouseMotion(int32_t dx, int32_t dy)
{
    if (windowPlatform)
        windowPlatform->addMouseMotion(dx, dy);
}

void WebPlatform::samplePads()
{
    sampleWebPads();
}

void WebPlatform::rumblePads(uint8_t slots)
{
    rumbleWebPads(slots);
}
