// The desktop's side of gl/gl_profile.h: OpenGL 3.3 core, with what only it
// has (mapped buffers, BGRA texels, clip distances, a switch for point sizes
// from the shader).
#pragma once

#include "gl/gl_profile.h"

extern const GlProfile glProfileDesktop;
