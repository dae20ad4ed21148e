// A hidden window with a current context of one kind, GL 3.3 core or GLES
// 3.0 (the GL WebGL2 is), for tests that draw or compile in either.
#pragma once

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <string>

struct GlKindContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // Empty when the context is current; else why there is none (no display,
    // no window, no such context).
    std::string open(bool es)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("no display: ") + SDL_GetError();
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        window = SDL_CreateWindow("Bounzer test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return std::string("no window: ") + SDL_GetError();
        context = SDL_GL_CreateContext(window);
        if (!context || SDL_GL_MakeCurrent(window, context) != 0)
            return std::string("no ") + (es ? "ES 3.0" : "GL 3.3 core") + " context: " + SDL_GetError();
        if (epoxy_is_desktop_gl() == es || epoxy_gl_version() < (es ? 30 : 33))
            return "the context is not of the kind asked for";
        return {};
    }

    void close()
    {
        if (context) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        SDL_GL_ResetAttributes();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};
