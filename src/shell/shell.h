// The application shell: the platform-services seam, the window procedure,
// start-up, the game thread, the message loop and shutdown.
//
// The shell depends on the platform only through PlatformServices. The SDL
// implementation lives in platform/sdl_platform.*; tests and bounzer-capture
// bring their own.
//
// Threads: start-up, the message loop, windowProc and shutdown run on the main
// thread. The game thread uses milliseconds, readAndRecentreMouse and
// wakeMainLoop.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.h"

struct GraphicsDevice;
struct SoundDevice;

// The message kinds windowProc handles, numbered as the classic window
// messages they stand for.
enum WindowMessage : uint32_t {
    MessageOther = 0,            // anything else; ignored
    MessageDestroy = 0x0002,     // the window was closed
    MessageActivateApp = 0x001C, // wParam 1 on gaining focus, 0 on losing it
    MessageKeyDown = 0x0100,     // wParam a virtual-key code; repeats while held
    MessageKeyUp = 0x0101,       // wParam a virtual-key code
};

struct PlatformMessage {
    WindowMessage message;
    uint32_t wParam;
};

enum WindowResult {
    WindowCreated,
    WindowClassFailed, // the window system itself is unusable (no display)
    WindowFailed,      // the system works but refused the window
};

// Number of graphics device attempts: 0 accelerated full screen with a
// 640x480 back buffer; 1 and 2 possibly software, windowed, 80x60 back buffer.
constexpr int graphicsAttempts = 3;

// Everything the program asks of the window system, timer, mouse and device
// factories. One instance lives for the whole run (see platformServices).
struct PlatformServices {
    virtual ~PlatformServices() = default;

    // Main thread. Creates the one 640x480 window titled "Bounzer".
    virtual WindowResult createWindow() = 0;
    // Main thread. Shows text with caption and an OK button; returns when
    // dismissed. Blocks; never called from the game thread.
    virtual void messageBox(const char* text, const char* caption) = 0;
    // Main thread, once, after the devices exist.
    virtual void hideCursor() = 0;

    // Main thread. False when there is no 3D graphics library at all.
    virtual bool graphicsLibraryPresent() = 0;
    // Main thread. attempt is 0 .. graphicsAttempts - 1. Null when refused.
    // The platform owns the device; releaseGraphicsDevice ends it (null is ignored).
    virtual GraphicsDevice* createGraphicsDevice(int attempt) = 0;
    virtual void releaseGraphicsDevice(GraphicsDevice* device) = 0;

    // Main thread. Null when no sound output opens. The platform owns it;
    // releaseSoundDevice ends it (null is ignored).
    virtual SoundDevice* createSoundDevice() = 0;
    virtual void releaseSoundDevice(SoundDevice* device) = 0;

    // Main thread. Waits until the next message arrives and returns it.
    virtual PlatformMessage waitMessage() = 0;
    // Any thread: makes a pending or future waitMessage return.
    virtual void wakeMainLoop() = 0;

    // Game thread. Milliseconds as an unsigned count that wraps around.
    virtual uint32_t milliseconds() = 0;
    // Game thread. The cursor as if it had been put at (320, 240) after the
    // previous call: (320 + dx, 240 + dy) for the motion since then.
    virtual CursorPoint readAndRecentreMouse() = 0;
    // Game thread, before each frame's input is read: a platform that polls
    // its pads reads them here and hands them to notePadReading; one that
    // hears of them by events does so as they come.
    virtual void samplePads() {}
    // Game thread: shakes the pads of the slots whose bits are set, briefly,
    // where they can.
    virtual void rumblePads(uint8_t /*slots*/) {}
    // Game thread, as its last act: whatever the platform keeps for the
    // calling thread is released, since the thread was not made by it.
    virtual void threadEnding() {}
};

// The services of this run; null before start-up. Set by startUp.
extern PlatformServices* platformServices;

// Hands one window message to the game: a key waits for the next frame's
// input, focus and close reach RunControl at once. Main thread.
void windowProc(WindowMessage message, uint32_t wParam);
// Moves the keys that arrived since the last call into input, oldest first, at
// most maxKeysPerFrame; the rest wait for the next frame. Any thread.
void takeQueuedKeys(FrameInput& input);
// Forgets the keys that wait (a driver that replays its keys from elsewhere).
void dropQueuedKeys();

// A pad's buttons as a platform reads them (PadReading::buttons).
enum PadButton : uint8_t {
    ButtonUp = 1, // the d-pad's four ...
    ButtonDown = 2,
    ButtonLeft = 4,
    ButtonRight = 8,
    ButtonA = 16, // ... and the menu buttons
    ButtonB = 32,
    ButtonStart = 64,
    ButtonBack = 128,
};

// A pad slot as the platform reads it: whether a pad is there, its left
// stick (-32768..32767, up and left negative) and its PadButton bits.
struct PadReading {
    bool connected = false;
    int16_t stickX = 0;
    int16_t stickY = 0;
    uint8_t buttons = 0;
};

// The latest reading of pad slot 0 .. maxPads - 1. A press of A or Start
// queues KeyPadAccept, of B or Back KeyPadCancel, and the d-pad or the stick
// pushed up or down past half way KeyPadUp or KeyPadDown, for the next
// frame like a key (windowProc). Wherever windowProc may be called.
void notePadReading(int slot, const PadReading& reading);
// The pads as last read, into input. Any thread.
void takePads(FrameInput& input);
// Forgets every pad (tests, and a fresh start).
void forgetPads();

// The first steps of a run, up to (not including) the game thread: window,
// sound device and effects, graphics device, scene and star field, cursor,
// music (gameSong), ball.
// False when the program has to end at once (a message box has been shown);
// nothing created is released then.
bool startUp(PlatformServices& platform);
// Waits for messages and hands them to windowProc until quitFlags is raised.
void runMessageLoop();
// Frees the song, the music stream and the devices, in that order. Call only
// once no game thread runs.
void shutDown();
// Ends the graphics device (if any) and sets graphicsDevice to null.
void releaseGraphics();

// What the next frame needs from the platform: the last frame's rumble
// handed over, the pads sampled, then the timer, the mouse, the keys that
// wait and the pads.
// The game thread, or whatever drives frames instead, runs
// runFrame(readFrameInput()) once per frame.
FrameInput readFrameInput();
// The routine of the game thread: frames until quitFlags is raised, idling
// (without touching the device or the timer) while the window is inactive.
// While a replay plays back, its frames stand in for the platform's input,
// and Escape ends the run. Then wakes the main loop and returns 0, or 1 when
// the replay went out of step.
int gameThread();

// Recording the run's frames (bounzer --record): every frame's input goes to
// the replay file, with the state's hash every so many frames. False when the
// file cannot be made.
bool startRecording(const char* path);
// After each frame of the run, with whether it was shown. A frame the device
// dropped ends the recording there, with a line on stderr.
void recordFrame(const FrameInput& input, FrameOutcome outcome);
// Writes the end of the file; false when any write failed.
bool stopRecording();

// Playing a replay back (bounzer --replay, bounzer-capture --replay): the
// number of frames to play, or -1 when the file cannot be played (message
// says why). A truncated or damaged file plays up to its last whole frame,
// and message says so.
int startPlayback(const char* path, std::string& message);
bool playingBack();
// The next recorded frame into input; with paced, not before as much time has
// passed since the first frame as had when it was recorded. False at the end.
bool nextPlaybackFrame(FrameInput& input, bool paced);
// After a frame: the frame count at which the state's hash differs from the
// recorded one, or -1 while it matches.
long playbackOutOfStep();
void stopPlayback();

// The whole run: startUp, the game thread (when a graphics device exists),
// the message loop, joining the game thread, shutDown. Returns the process's
// exit status: 0, or 1 when start-up ended early or a replay went out of step.
// frames, when given, stands in for the game thread's routine (a shared game
// on the desktop brings its own).
int runProgram(PlatformServices& platform, int (*frames)() = gameThread);
