// The GL device's textures: 16-bit texels kept in memory as the caller writes
// them (lockTexture hands out that memory) and sent to GL by the thread that
// draws, when it first binds them after a change; and the sampler that
// carries stage 0's addressing and filtering. Making and writing a texture
// needs no context, so start-up never takes the context from the thread that
// will draw; sending one and the sampler need it current. How the texels are
// sent is the profile's (GlProfile::opaqueTexels, alphaTexels,
// reordersAlphaTexels).
#pragma once

#include "gl/gl_api.h"
#include "gl/gl_profile.h"

#include <cstdint>
#include <vector>

#include "gl/gl_state_key.h"

struct GlTexture {
    GLuint name = 0; // 0 until first sent
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = TextureR5G6B5;
    std::vector<uint16_t> texels; // the top level as the caller writes it, row after row
    bool stale = true;            // texels written since they were last sent
};

inline GlTexture* glTexture(Texture* texture)
{
    return reinterpret_cast<GlTexture*>(texture);
}
inline const GlTexture* glTexture(const Texture* texture)
{
    return reinterpret_cast<const GlTexture*>(texture);
}

// Whether newGlTexture takes these dimensions and format.
bool textureAcceptable(int32_t width, int32_t height, TextureFormat format);

// A new texture of zero texels, in memory only; the caller owns it.
GlTexture* newGlTexture(int32_t width, int32_t height, TextureFormat format);

// Binds the texture to unit 0, first sending its texels when they are stale
// (and making its GL name the first time) as profile says.
void bindGlTexture(GlTexture& texture, const GlProfile& profile);

// Frees the GL side of the texture; the record stays with its owner.
void deleteGlTextureName(GlTexture& texture);

// Sets sampler (on unit 0 for the scene) to the stages' addressing and filtering.
void applySamplerStages(GLuint sampler, const FixedStages& stages);
