// Where the desktop's OpenGL 3.3 core and the page's WebGL2 (GLES 3.0) part
// ways, each difference named once and read by one piece of the core: the
// rest of the GL device is the same calls on both. glProfileWebGl is here
// (the desktop's tests draw with it too, on a GLES 3.0 context);
// glProfileDesktop, which names what only the desktop's GL has, is in
// platform/gl_desktop_profile.h.
//
// Context creation is the other difference; it stays beside its platform
// (platform/gl_context, web/webgl_device), as does what only one of them has
// (the desktop's offscreen back buffer and Present, the page's canvas).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gl/gl_api.h"
#include "gl/gl_shader_text.h"

struct GlVertexStream;

// Writes count vertices, stride bytes apart, packed at size bytes each, into
// the stream's buffer (bound to GL_ARRAY_BUFFER) at offset; false when it cannot.
using GlVertexWrite = bool (*)(GlVertexStream& stream, size_t offset, const void* vertices, uint32_t count,
                               uint32_t stride, size_t size);

// How the 16-bit texels of one texture format are sent (glTexImage2D's
// internal format, format and type).
struct GlTexelUpload {
    GLenum internalFormat;
    GLenum layout;
    GLenum type;
};

struct GlProfile {
    // The dialect the shader text is generated in (gl_shaders).
    ShaderDialect dialect;
    // How vertices get into the stream buffer (gl_vertex_stream): WebGL maps
    // no buffers, so they are packed in memory and sent with glBufferSubData
    // (sendPackedVertices); the desktop writes them through a mapping.
    GlVertexWrite writeVertices;
    // TextureR5G6B5's and TextureA1R5G5B5's texels as sent (gl_textures).
    GlTexelUpload opaqueTexels;
    GlTexelUpload alphaTexels;
    // A1R5G5B5 texels are reordered to R5G5B5A1 before they are sent: GLES
    // has no BGRA and no reversed 1-5-5-5 (gl_textures).
    bool reordersAlphaTexels;
    // Enabled once at set-up (gl_core), 0 for nothing: point sizes taken from
    // the vertex shader (GLES always takes them from there), and clip
    // distance 0, which keeps 0 <= z <= w (GLES has none; the ES shader text
    // moves z instead).
    GLenum pointSizeFromShader;
    GLenum clipDistance;
};

extern const GlProfile glProfileWebGl; // WebGL2, and GLES 3.0 in tests
