// The OpenGL names of the build: the desktop's OpenGL 3.3 core through
// libepoxy, or the page's WebGL2 through emscripten's GLES 3.0 header. The
// one place that knows which build it is; how the two GLs differ is told in
// gl_profile.h, and the code asks the profile, never the build.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
