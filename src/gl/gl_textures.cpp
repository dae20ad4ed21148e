/*
 * Keeps each texture's 16-bit texels in memory and sends them to GL lazily. newGlTexture makes a
 * zeroed record marked stale. bindGlTexture creates the GL name on the first bind and uploads
 * whenever the texels are stale, allocating storage the first time and overwriting it after. Alpha
 * texels are rearranged on the way when the profile asks for it, and applySamplerStages sets a
 * sampler object from the fixed stages.
 */
#include "gl/gl_textures.h"

namespace {

// Alpha 15, red 14-10, green 9-5, blue 4-0 becomes red 15-11, green 10-6,
// blue 5-1, alpha 0.
uint16_t toRgba5551(uint16_t argb1555)
{
    // Example: 0x8000, alpha set and colour black, becomes 0x0001.
    return uint16_t(((argb1555 & 0x7FFF) << 1) | (argb1555 >> 15));
}

// The texture must be bound.
void upload(const GlTexture& t, bool allocate, const GlProfile& profile)
{
    const bool opaque = t.format == TextureR5G6B5;
    const GlTexelUpload& as = opaque ? profile.opaqueTexels : profile.alphaTexels;
    const uint16_t* texels = t.texels.data();
    std::vector<uint16_t> reordered;
    // The rearranged copy is made for each upload and leaves the caller's texels untouched.
    if (!opaque && profile.reordersAlphaTexels) {
        reordered.resize(t.texels.size());
        for (size_t i = 0; i < t.texels.size(); ++i)
            reordered[i] = toRgba5551(t.texels[i]);
        texels = reordered.data();
    }
    // The first send defines level 0's storage; later sends overwrite it in place, since the size
    // and format never change.
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(as.internalFormat), t.width, t.height, 0, as.layout, as.type, texels);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, as.layout, as.type, texels);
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

void bindGlTexture(GlTexture& t, const GlProfile& profile)
{
    const bool fresh = t.name == 0;
    if (fresh)
        glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    if (fresh)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (t.stale) {
        upload(t, fresh, profile);
        t.stale = false;
    }
}

void deleteGlTextureName(GlTexture& texture)
{
    glDeleteTextures(1, &texture.name);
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
