// GLSL 3.30 core, as the desktop device's shaders are written, turned into
// GLSL ES 3.00 for WebGL2. Pure text; no GL.
//
// Two things differ that the shaders use: the version line (ES also wants a
// default float precision in fragment shaders), and the near plane. The
// desktop clips z < 0 with gl_ClipDistance, which ES lacks; there is no depth
// buffer, so z serves only for clipping, and moving it to 2z - w makes GL's
// own -w <= z <= w the wanted 0 <= z <= w exactly.
#pragma once

#include <string>

// The ES text of one desktop shader; text without a 3.30 version line comes
// back unchanged.
std::string shaderForWebGl(const std::string& desktopSource);
