/*
 * Keeps each texture's 16-bit texels in memory and gives the texture a GL name and storage only
 * when it is first bound. The texels are sent again whenever they are marked stale.
 * applySamplerStages maps stage settings onto a sampler object.
 */
#include "platform/gl_textures.h"

namespace {

// The texture must be bound.
void upload(const GlTexture& t, bool allocate)
{
    GLenum internal = t.format == TextureR5G6B5 ? GL_RGB8 : GL_RGBA8;
    // BGRA with 1_5_5_5_REV reads bit 15 as alpha and the next three 5-bit fields as red, green
    // and blue, matching A1R5G5B5. 5_6_5 with RGB puts red in the top five bits.
    GLenum layout = t.format == TextureR5G6B5 ? GL_RGB : GL_BGRA;
    GLenum type = t.format == TextureR5G6B5 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), t.width, t.height, 0, layout, type, t.texels.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, layout, type, t.texels.data());
}

} // namespace

bool textureAcceptable(int32_t width, int32_t height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    return format == TextureR5G6B5 || format == TextureA1R5G5B5;
}

GlTexture* newGlTexture(int32_t width, int32_t height, TextureFormat format)
{
    auto* t = new GlTexture;
    t->width = width;
    t->height = height;
    t->format = format;
    t->texels.assign(size_t(width) * size_t(height), 0);
    return t;
}

void bindGlTexture(GlTexture& t)
{
    // A name of 0 means no GL object yet. The first upload allocates storage with glTexImage2D,
    // and later uploads replace the texels in place at the same size.
    const bool fresh = t.name == 0;
    if (fresh)
        glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    if (fresh)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (t.stale) {
        upload(t, fresh);
        t.stale = false;
    }
}

void deleteGlTextureName(GlTexture& texture)
{
    glDeleteTextures(1, &texture.name);
    // Zeroing the name makes a later bind create and allocate a fresh texture.
    texture.name = 0;
}

void applySamplerStages(GLuint sampler, const FixedStages& stages)
{
    auto wrap = [](SamplerWrap w) { return GLint(w == SamplerClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT); };
    auto filter = [](SamplerFilter f) { return GLint(f == SamplerLinear ? GL_LINEAR : GL_NEAREST); };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(stages.wrapU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(stages.wrapV));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter(stages.magFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter(stages.minFilter));
}
