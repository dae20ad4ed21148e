// The least a program can do to show a first frame: SDL, a hidden 640x480
// window, an OpenGL 3.3 core context, one clear and one swap. The start-up
// bench holds the game's own start-up against this. It says so on its standard
// output once the frame is presented.
//
// With --triangle it also draws one triangle through the smallest shader
// program first: the least any picture costs, since a driver compiles
// shaders when they are first used (a software renderer's code generator
// starting up included), which a bare clear never does.
#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace {

GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void drawTriangle()
{
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, "#version 330 core\n"
                                                      "void main() {\n"
                                                      "    vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);\n"
                                                      "    gl_Position = vec4(p - 0.5, 0.0, 1.0);\n"
                                                      "}\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, "#version 330 core\n"
                                                        "out vec4 colour;\n"
                                                        "void main() { colour = vec4(1.0); }\n"));
    glLinkProgram(program);
    glUseProgram(program);
    GLuint vertexArray;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace

int main(int argc, char** argv)
{
    const bool triangle = argc > 1 && std::strcmp(argv[1], "--triangle") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("Bounzer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (triangle)
        drawTriangle();
    SDL_GL_SwapWindow(window);
    glFinish();
    std::puts("presented");
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
