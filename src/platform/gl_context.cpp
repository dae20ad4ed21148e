#include "platform/gl_context.h"

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <system_error>

SDL_GLContext createGlContext(SDL_Window* window, bool accelerated)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, accelerated ? 1 : 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return nullptr;
    if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < 33) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

void startWarmUp(GlContext& gl, std::function<void()> work)
{
    try {
        gl.warmingRuns = true;
        gl.warming = std::thread([&gl, work] {
            if (SDL_GL_MakeCurrent(gl.window, gl.handle) == 0) {
                work();
                SDL_GL_MakeCurrent(gl.window, nullptr);
            }
            SDL_TLSCleanup(); // SDL's records of this thread, which it did not start
        });
    } catch (const std::system_error&) {
        gl.warmingRuns = false;
        if (SDL_GL_MakeCurrent(gl.window, gl.handle) == 0) {
            work();
            SDL_GL_MakeCurrent(gl.window, nullptr);
        }
    }
}

namespace {

// Waits for the warm-up thread, if one still holds the context.
void awaitWarmUp(GlContext& gl)
{
    if (!gl.warmingRuns.load())
        return;
    std::lock_guard<std::mutex> lock(gl.warmingLock);
    if (gl.warming.joinable())
        gl.warming.join();
    gl.warmingRuns = false;
}

} // namespace

void deleteGlContext(GlContext& gl)
{
    awaitWarmUp(gl);
    // A context still current on the drawing thread is only marked for deletion.
    if (gl.drawingThreadKnown && gl.drawingThread == std::this_thread::get_id())
        SDL_GL_MakeCurrent(gl.window, nullptr);
    SDL_GL_DeleteContext(gl.handle);
    gl.handle = nullptr;
}

ContextUse::ContextUse(GlContext& gl, bool claim) : gl(gl)
{
    awaitWarmUp(gl);
    std::thread::id self = std::this_thread::get_id();
    if (gl.drawingThreadKnown && self == gl.drawingThread) {
        // The drawing thread may have made another context current in between.
        ok = SDL_GL_GetCurrentContext() == gl.handle || SDL_GL_MakeCurrent(gl.window, gl.handle) == 0;
        return;
    }
    if (gl.drawingThreadKnown) {
        ok = false; // another thread draws; the context cannot be shared
        return;
    }
    ok = SDL_GL_MakeCurrent(gl.window, gl.handle) == 0;
    if (ok && claim) {
        gl.drawingThreadKnown = true;
        gl.drawingThread = self;
    } else {
        release = ok;
    }
}

ContextUse::~ContextUse()
{
    if (release)
        SDL_GL_MakeCurrent(gl.window, nullptr);
}
