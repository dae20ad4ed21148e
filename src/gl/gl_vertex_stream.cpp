/*
 * Streams vertices into one shared GL buffer, appending each draw's vertices after the previous
 * ones and starting a fresh buffer store when space runs out. Each of the four vertex layouts has
 * a vertex array that reads this buffer from offset 0, so a draw addresses its vertices by a first
 * index rather than a byte offset. The write hook set at creation sends the bytes, and
 * sendPackedVertices fits that hook by repacking strided input.
 */
#include "gl/gl_vertex_stream.h"

#include <cstring>

namespace {

// A frame streams at most about 50 KB; a larger buffer only costs the driver
// time to allocate at start-up, a smaller one more frequent renewals.
constexpr size_t streamCapacity = 512u << 10; // bytes

void describeVertexArray(const GlVertexStream& stream, uint32_t layoutIndex)
{
    const VertexLayout& layout = vertexLayouts[layoutIndex];
    GLsizei size = GLsizei(layout.size);
    // Attribute pointers capture the buffer bound to GL_ARRAY_BUFFER, so createVertexStream binds
    // its buffer before describing the arrays.
    glBindVertexArray(stream.arrays[layoutIndex]);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, size, nullptr);
    // Position sits at 0, the normal at 12, and u, v after whatever precedes them: at 12 in the
    // 20-byte layout and at 24 in the 32-byte one.
    uintptr_t offset = 12;
    if (layout.normals) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, size, reinterpret_cast<const void*>(offset));
        offset += 12;
    }
    if (layout.texCoords) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, size, reinterpret_cast<const void*>(offset));
    }
    glBindVertexArray(0);
}

} // namespace

void packVertices(uint8_t* target, const void* vertices, uint32_t count, uint32_t stride, size_t size)
{
    auto* from = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(target + i * size, from + size_t(i) * stride, size);
}

bool sendPackedVertices(GlVertexStream& stream, size_t offset, const void* vertices, uint32_t count, uint32_t stride,
                        size_t size)
{
    const size_t bytes = size * count;
    const void* source = vertices;
    // Tightly packed vertices go straight from the caller's memory; strided ones are compacted
    // into stream.packed, which is reused across calls.
    if (stride != size) {
        stream.packed.resize(bytes);
        packVertices(stream.packed.data(), vertices, count, stride, size);
        source = stream.packed.data();
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), source);
    return true;
}

void createVertexStream(GlVertexStream& stream, GlVertexWrite write)
{
    stream.write = write;
    stream.size = streamCapacity;
    stream.offset = 0;
    glGenBuffers(1, &stream.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stream.size), nullptr, GL_STREAM_DRAW);
    glGenVertexArrays(GLsizei(vertexLayoutCount), stream.arrays);
    for (uint32_t i = 0; i < vertexLayoutCount; ++i)
        describeVertexArray(stream, i);
    // -1 matches no layout, so the first bindVertexLayout always binds.
    stream.boundArray = -1;
}

void deleteVertexStream(GlVertexStream& stream)
{
    glDeleteVertexArrays(GLsizei(vertexLayoutCount), stream.arrays);
    glDeleteBuffers(1, &stream.buffer);
}

void bindVertexLayout(GlVertexStream& stream, uint32_t layout)
{
    if (stream.boundArray != int(layout)) {
        glBindVertexArray(stream.arrays[layout]);
        stream.boundArray = int(layout);
    }
}

bool streamVertices(GlVertexStream& stream, uint32_t layout, const void* vertices, uint32_t count, uint32_t stride,
                    GLint& first)
{
    size_t size = vertexLayouts[layout].size;
    size_t bytes = size * count;
    // Rounds up to a whole vertex so that first is an integer index: offset 50 with 24-byte
    // vertices becomes 72, and first becomes 3.
    size_t offset = (stream.offset + size - 1) / size * size;
    if (offset + bytes > stream.size) {
        // Hand the filled buffer back to the driver and start a fresh one.
        if (bytes > stream.size)
            stream.size = bytes;
        // A draw larger than the buffer grows stream.size, and later renewals keep that size.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stream.size), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    // When the write fails, stream.offset keeps its old value.
    if (!stream.write(stream, offset, vertices, count, stride, size))
        return false;
    stream.offset = offset + bytes;
    first = GLint(offset / size);
    return true;
}
