// Vertices drawn straight from the caller's memory go through one stream
// buffer: each draw copies its vertices behind the previous draw's, packed at
// its layout's size, and when the buffer is full it is handed back to the
// driver and a fresh one started, so no draw waits for an earlier one to
// finish. One vertex array per layout reads the buffer. Context current.
// How the vertices are written is the profile's (GlProfile::writeVertices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl/gl_api.h"
#include "gl/gl_profile.h"
#include "gl/gl_state_key.h"

struct GlVertexStream {
    GLuint buffer = 0;
    GLuint arrays[vertexLayoutCount] = {};
    size_t offset = 0;             // bytes in use
    size_t size = 0;               // bytes in the buffer
    int boundArray = -1;           // the layout whose array is bound, -1 for none known
    GlVertexWrite write = nullptr; // GlProfile::writeVertices
    std::vector<uint8_t> packed;   // sendPackedVertices' vertices repacked to their layout's size
};

// Makes the buffer and the arrays; the buffer stays bound to GL_ARRAY_BUFFER,
// where streamVertices expects it.
void createVertexStream(GlVertexStream& stream, GlVertexWrite write);
void deleteVertexStream(GlVertexStream& stream);

// Binds the vertex array of layout (an index into vertexLayouts).
void bindVertexLayout(GlVertexStream& stream, uint32_t layout);

// Copies count vertices of layout, stride bytes apart, into the stream; first
// is the index of the first one there. False when the write fails.
bool streamVertices(GlVertexStream& stream, uint32_t layout, const void* vertices, uint32_t count, uint32_t stride,
                    GLint& first);

// Copies count vertices, stride bytes apart, to target, size bytes apart.
void packVertices(uint8_t* target, const void* vertices, uint32_t count, uint32_t stride, size_t size);

// A GlVertexWrite for GLs without mapped buffers: packs the vertices in the
// stream's memory where their stride is not their size, and sends them with
// glBufferSubData.
bool sendPackedVertices(GlVertexStream& stream, size_t offset, const void* vertices, uint32_t count, uint32_t stride,
                        size_t size);
