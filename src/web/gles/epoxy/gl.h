// The browser build's stand-in for the desktop's GL loader: the entry points
// come from WebGL2 through OpenGL ES 3.0, and every shader text handed to GL
// passes through shaderForWebGl first (web/shader_dialect.h), so the desktop's
// GLSL 3.30 generator serves WebGL2 unchanged.
#pragma once

#include <GLES3/gl3.h>

void shaderSourceForWebGl(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
#define glShaderSource shaderSourceForWebGl
