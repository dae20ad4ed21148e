// The GL device's context and which thread may use it.
//
// The context is made on the thread that creates the device and released from
// it before the device is handed out. Each device operation that needs GL
// holds a ContextUse for its length, which makes the context current on the
// calling thread. The first thread that uses it to draw (claim) becomes the
// drawing thread and keeps the context for good; from then on every other
// thread is refused. Until then (start-up), other uses release the context
// again when they end, so that the drawing thread can take it.
#pragma once

#include <SDL2/SDL_video.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext handle = nullptr;
    bool drawingThreadKnown = false;
    std::thread::id drawingThread;

    // A thread that holds the context during start-up to prepare the device
    // (see startWarmUp); the first use of the context waits for it.
    std::thread warming;
    std::atomic<bool> warmingRuns{false};
    std::mutex warmingLock;
};

// Runs work on a thread of its own with the context current there, while
// the calling thread goes on without it. The first ContextUse afterwards
// waits for the thread to end. Without a thread to be had, work runs at once.
void startWarmUp(GlContext& gl, std::function<void()> work);

// A GL 3.3 core context on window (created with SDL_WINDOW_OPENGL), double
// buffered, current on the calling thread when it returns; accelerated: a
// hardware one only. Null when none can be had.
SDL_GLContext createGlContext(SDL_Window* window, bool accelerated);

// Deletes the context; call it once the drawing thread has stopped using it,
// from whichever thread.
void deleteGlContext(GlContext& gl);

// Makes the context current on the calling thread for the life of the object.
// ok tells whether the thread may use GL now.
class ContextUse {
public:
    // claim: the caller draws, so the thread keeps the context.
    ContextUse(GlContext& gl, bool claim);
    ~ContextUse();
    ContextUse(const ContextUse&) = delete;
    ContextUse& operator=(const ContextUse&) = delete;
    bool ok = false;

private:
    GlContext& gl;
    bool release = false;
};
