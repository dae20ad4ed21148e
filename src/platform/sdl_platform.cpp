#include "platform/sdl_platform.h"

#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>

#include "audio/audio.h"
#include "platform/gl_device.h"
#include "platform/gl_window.h"
#include "platform/sdl_audio.h"
#include "platform/stop_signals.h"
#include "platform/window_icon.h"
#include "render/graphics_device.h"

namespace {

constexpr int iconSize = 64; // pixels a side; window managers scale it as they need

// The game's own icon on its window, for the task bar and the window's frame.
void giveWindowIcon(SDL_Window* window)
{
    std::vector<uint8_t> pixels = drawWindowIcon(iconSize);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), iconSize, iconSize, 32, iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// A stop signal arrives as a closed window does.
void pushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

} // namespace

SdlPlatform::SdlPlatform(SdlWindowMode windowMode) : mode(windowMode) {}

SdlPlatform::~SdlPlatform()
{
    setStopWake(nullptr);
    if (padsStarted) {
        closeSdlPads(pads);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (window)
        SDL_DestroyWindow(window);
    if (glLibrary)
        SDL_GL_UnloadLibrary();
    if (videoStarted)
        SDL_Quit();
}

WindowResult SdlPlatform::createWindow()
{
    // Without any display named, only the console can show the game; asking
    // nobody else keeps the probes of other window systems quiet.
    if (mode == SdlWindowShown && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") &&
        !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
    // SDL's own handlers turn SIGINT and SIGTERM into SDL_QUIT only while its
    // event loop runs; where the program catches the stop signals itself
    // (platform/stop_signals.h), they reach every phase, message boxes included.
    if (stopSignalsCaught())
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        lastError = SDL_GetError();
        return WindowClassFailed;
    }
    videoStarted = true;
    // With no display SDL falls back to drivers that show nothing; the game
    // would then run unseen. Unless such a driver was asked for by name, that
    // is no window system at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (mode == SdlWindowShown && unseen && !SDL_getenv("SDL_VIDEODRIVER")) {
        lastError = "no display";
        SDL_Quit();
        videoStarted = false;
        return WindowClassFailed;
    }
    setStopWake(pushQuit);

    // Without any OpenGL library the window is still made, so that the
    // missing library is reported as such rather than as a refused window.
    glLibrary = SDL_GL_LoadLibrary(nullptr) == 0;
    Uint32 flags = mode == SdlWindowHidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (glLibrary)
        flags |= SDL_WINDOW_OPENGL;
    window = SDL_CreateWindow("Bounzer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
    if (!window) {
        lastError = SDL_GetError();
        return WindowFailed;
    }
    if (mode == SdlWindowShown) {
        giveWindowIcon(window);
        listenToPads();
    }
    return WindowCreated;
}

void SdlPlatform::listenToPads()
{
    // Without pads the game goes on as ever; SDL then reports none.
    if (!padsStarted && videoStarted)
        padsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SdlPlatform::rumblePads(uint8_t slots)
{
    // The controllers open and close on the main thread; it shakes them too.
    // Tools never listen to pads, and never read their event queue either.
    if (!padsStarted)
        return;
    rumbleWanted.fetch_or(slots);
    wakeMainLoop();
}

void SdlPlatform::messageBox(const char* text, const char* caption)
{
    // One line for logs and terminals; the box itself needs a display.
    if (lastError.empty())
        std::fprintf(stderr, "bounzer: %s\n", text);
    else
        std::fprintf(stderr, "bounzer: %s (%s)\n", text, lastError.c_str());
    std::fflush(stderr);
    if (!videoStarted)
        return;
    // A stop asked for before the box or while it is up takes the box away.
    messageBoxOpening();
    if (stopSignal() == 0)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
    messageBoxClosed();
    // The box took the input focus from the game's window; once it is gone the
    // window takes it back, as an owner window would, rather than waiting for
    // a window manager that may not be there to hand it over.
    if (window && mode == SdlWindowShown) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

void SdlPlatform::hideCursor()
{
    if (mode == SdlWindowHidden)
        return;
    // Relative mode hides the cursor and reports motion without the cursor
    // ever reaching the screen's edge.
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
        SDL_ShowCursor(SDL_DISABLE);
}

bool SdlPlatform::graphicsLibraryPresent()
{
    return glLibrary;
}

GraphicsDevice* SdlPlatform::createGraphicsDevice(int attempt)
{
    if (!window || !glLibrary)
        return nullptr;
    // Tools draw the full 640x480 picture into their hidden window and never wait in Present.
    if (mode == SdlWindowHidden)
        device = createGlDevice(window, GlAttemptCapture);
    else
        device = createGlDevice(window, attempt, !fullScreen);
    deviceShapesWindow = device && mode == SdlWindowShown;
    return device;
}

void SdlPlatform::startWindowed()
{
    fullScreen = false;
}

void SdlPlatform::toggleFullScreen()
{
    fullScreen = !fullScreen;
    // Before a device exists the window keeps its first shape; the device
    // gives it the chosen one.
    if (window && deviceShapesWindow)
        applyWindowPolicy(window, fullScreen ? GlWindowFullScreen : GlWindowResizable);
}

void SdlPlatform::resizeWindow(int width, int height)
{
    if (window)
        SDL_SetWindowSize(window, width, height);
}

void SdlPlatform::releaseGraphicsDevice(GraphicsDevice* released)
{
    releaseGlDevice(released);
    if (released == device)
        device = nullptr;
}

bool SdlPlatform::readBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    return ::readBackBuffer(device, rgba, width, height);
}

namespace {

// The music's mixing thread asks for this; refusal is fine.
void raiseToTimeCritical()
{
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
}

} // namespace

SoundDevice* SdlPlatform::createSoundDevice()
{
    raiseMixThreadPriority = raiseToTimeCritical;
    return openSdlSoundDevice();
}

void SdlPlatform::releaseSoundDevice(SoundDevice* device)
{
    if (device)
        closeSdlSoundDevice();
}

void SdlPlatform::addMouseMotion(int32_t dx, int32_t dy)
{
    mouseDx.fetch_add(dx);
    mouseDy.fetch_add(dy);
}

PlatformMessage SdlPlatform::waitMessage()
{
    // A stop signal that came before the event queue could take its wake-up.
    if (stopSignal() != 0)
        return {MessageDestroy, 0};
    SDL_Event event;
    if (!SDL_WaitEvent(&event))
        return {MessageOther, 0};
    if (const uint32_t rumble = rumbleWanted.exchange(0))
        rumbleSdlPads(pads, uint8_t(rumble));
    if (handlePadEvent(pads, event))
        return {MessageOther, 0};
    switch (event.type) {
    case SDL_QUIT:
        return {MessageDestroy, 0};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return {MessageDestroy, 0};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return {MessageActivateApp, 1};
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return {MessageActivateApp, 0};
        default:
            return {MessageOther, 0};
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& key = event.key.keysym;
        const bool down = event.type == SDL_KEYDOWN;
        const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if (isScreenModeKey(key.sym, key.mod) || (!down && enter && returnSwallowed)) {
            if (down && !event.key.repeat && mode == SdlWindowShown)
                toggleFullScreen();
            if (enter)
                returnSwallowed = down;
            return {MessageOther, 0};
        }
        return {down ? MessageKeyDown : MessageKeyUp, virtualKeyOf(key.sym)};
    }
    case SDL_MOUSEMOTION:
        addMouseMotion(event.motion.xrel, event.motion.yrel);
        return {MessageOther, 0};
    default:
        return {MessageOther, 0};
    }
}

void SdlPlatform::wakeMainLoop()
{
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

void SdlPlatform::threadEnding()
{
    // SDL keeps per-thread records (the current GL context, the error text)
    // that it frees by itself only for threads it started.
    SDL_TLSCleanup();
}

uint32_t SdlPlatform::milliseconds()
{
    return SDL_GetTicks();
}

CursorPoint SdlPlatform::readAndRecentreMouse()
{
    return {320 + mouseDx.exchange(0), 240 + mouseDy.exchange(0)};
}

bool isScreenModeKey(int32_t sdlKey, uint16_t sdlModifiers)
{
    if (sdlKey == SDLK_F11)
        return true;
    return (sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER) && (sdlModifiers & KMOD_ALT) != 0;
}

uint32_t virtualKeyOf(int32_t sdlKey)
{
    switch (sdlKey) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: // the same virtual key on the classic keyboard
        return KeyReturn;
    case SDLK_ESCAPE:
        return KeyEscape;
    case SDLK_LEFT:
        return KeyLeft;
    case SDLK_UP:
        return KeyUp;
    case SDLK_RIGHT:
        return KeyRight;
    case SDLK_DOWN:
        return KeyDown;
    case SDLK_1:
        return Key1;
    case SDLK_2:
        return Key2;
    case SDLK_3:
        return Key3;
    case SDLK_4:
        return Key4;
    case SDLK_a:
        return KeyA;
    case SDLK_d:
        return KeyD;
    case SDLK_s:
        return KeyS;
    case SDLK_w:
        return KeyW;
    default:
        return KeyNone;
    }
}
