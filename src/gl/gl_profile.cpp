#include "gl/gl_profile.h"

#include "gl/gl_vertex_stream.h"

// GLES 3 takes these 16-bit texels only into 16-bit formats.
const GlProfile glProfileWebGl = {
    DialectEs,
    sendPackedVertices,
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    true,
    0,
    0,
};
