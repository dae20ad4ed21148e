// The GL device's core (src/gl), the same for the desktop's OpenGL 3.3 core
// (platform/gl_device) and the page's WebGL2 (web/webgl_device): one piece
// per job, every GL call made as both GLs take it but where the profile says
// otherwise.
//   gl_api            the GL header of the build (the one place that asks)
//   gl_profile        how the two GLs differ, one field each; glProfileWebGl
//   gl_state_key      device states -> shader key, uniform values and fixed
//                     stages, as plain data (no GL)
//   gl_shader_text    shader key -> GLSL source, desktop or ES dialect (no GL)
//   gl_shaders        compiling, caching and feeding the shader programs
//   gl_vertex_stream  vertices from the caller's memory into one stream buffer
//   gl_textures       16-bit textures and stage 0's sampler
//   gl_core           GlCore, the draw, and GlCoreDevice, the device
//                     operations every GL does alike
// Include this header from outside the folder.
#pragma once

#include "gl/gl_core.h"
