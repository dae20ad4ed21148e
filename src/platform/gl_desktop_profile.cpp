#include "platform/gl_desktop_profile.h"

#include <cstring>

#include "gl/gl.h"

namespace {

// Writes straight into the buffer, unsynchronized: the stream never writes
// where an earlier draw of the buffer reads.
bool mapVertices(GlVertexStream&, size_t offset, const void* vertices, uint32_t count, uint32_t stride, size_t size)
{
    const size_t bytes = size * count;
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!target)
        return false;
    if (stride == size)
        std::memcpy(target, vertices, bytes);
    else
        packVertices(static_cast<uint8_t*>(target), vertices, count, stride, size);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    return true;
}

} // namespace

// The desktop keeps its textures at 8 bits a channel, as its recorded
// pictures always had them.
const GlProfile glProfileDesktop = {
    DialectDesktop,
    mapVertices,
    {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    false,
    GL_PROGRAM_POINT_SIZE,
    GL_CLIP_DISTANCE0,
};
