// Start-up, the message loop and shutdown. Resources are acquired in a fixed
// order and released in the reverse order, and only once the game thread has
// left its loop: it may be in the middle of a frame when the loop ends.
#include <system_error>
#include <thread>

#include "audio/audio.h"
#include "music/music.h"
#include "render/render.h"
#include "shell/shell.h"

PlatformServices* platformServices = nullptr;

namespace {

// The texts are shown as they stand; the program has no other messages.
const char* const textNoWindowSystem = "ErrorCreatingWndclass";
const char* const textNoWindow = "ErrorCreatingWnd";
const char* const textNoGraphicsLibrary = "DX8 ?";
const char* const textNoGraphicsDevice = "3D card ?";
const char* const textNoMusic = "sfx card ?";
const char* const captionWindow = "?";
const char* const captionProgram = "Bounzer";

constexpr int32_t musicRate = 44100; // frames per second

// Synthesising the effects costs about as much as opening the window, and the
// two need nothing of each other: the effects are made meanwhile on a second
// thread. The thread is joined when the returned object goes out of scope.
std::jthread synthesizeEffectsMeanwhile()
{
    try {
        return std::jthread([] { effectSamples(0); });
    } catch (const std::system_error&) {
        return {}; // made on first use instead
    }
}

} // namespace

bool startUp(PlatformServices& platform)
{
    platformServices = &platform;
    std::jthread synthesis = synthesizeEffectsMeanwhile();

    switch (platform.createWindow()) {
    case WindowClassFailed:
        platform.messageBox(textNoWindowSystem, captionWindow);
        return false;
    case WindowFailed:
        platform.messageBox(textNoWindow, captionWindow);
        return false;
    case WindowCreated:
        break;
    }

    // No sound device is no message: the game runs on without effects.
    soundDevice = platform.createSoundDevice();
    if (synthesis.joinable())
        synthesis.join();
    createEffectBuffers(soundDevice);

    if (!platform.graphicsLibraryPresent()) {
        platform.messageBox(textNoGraphicsLibrary, captionProgram);
        return false;
    }
    for (int attempt = 0; attempt < graphicsAttempts && !graphicsDevice; ++attempt)
        graphicsDevice = platform.createGraphicsDevice(attempt);
    if (!graphicsDevice) {
        platform.messageBox(textNoGraphicsDevice, captionProgram); // and on without a game thread
    } else {
        initScene();
        buildStarField(); // the first random numbers
    }

    platform.hideCursor();

    if (openMusicStream(gameMusic, musicRate, soundDevice))
        gameSong = createSong(0);
    else
        platform.messageBox(textNoMusic, captionProgram); // and on without music
    resetBallVelocity();
    return true;
}

void runMessageLoop()
{
    // The flag is looked at after each message; when the game thread raises
    // it, it also wakes this loop.
    while (runControl.quitFlags.load() == 0) {
        const PlatformMessage m = platformServices->waitMessage();
        windowProc(m.message, m.wParam);
    }
}

void releaseGraphics()
{
    if (graphicsDevice) {
        platformServices->releaseGraphicsDevice(graphicsDevice);
        graphicsDevice = nullptr;
    }
}

void shutDown()
{
    stopSong(gameMusic); // the mixing thread ends before the song goes
    freeSong(gameSong);
    gameSong = nullptr;
    closeMusicStream(gameMusic);
    releaseGraphics();
    if (soundDevice) {
        releaseEffectBuffers();
        platformServices->releaseSoundDevice(soundDevice);
        soundDevice = nullptr;
    }
}

int runProgram(PlatformServices& platform, int (*frames)())
{
    if (!startUp(platform))
        return 1;
    std::thread game;
    int status = 0;
    if (graphicsDevice)
        game = std::thread([&status, frames] { status = frames(); });
    runMessageLoop();
    if (game.joinable())
        game.join();
    shutDown();
    return status;
}
