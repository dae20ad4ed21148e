// The GL device's textures: 16-bit texels kept in memory as the caller writes
// them (lockTexture hands out that memory) and sent to GL when unlocked, and
// the sampler that carries stage 0's addressing and filtering. Context
// current for everything but the lookup.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/gl_state_key.h"

struct GlTexture {
    GLuint name = 0;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = TextureR5G6B5;
    std::vector<uint16_t> texels; // the top level as the caller writes it, row after row
};

inline GlTexture* glTexture(Texture* texture) { return reinterpret_cast<GlTexture*>(texture); }
inline const GlTexture* glTexture(const Texture* texture) { return reinterpret_cast<const GlTexture*>(texture); }

// Whether createGlTexture takes these dimensions and format; checked before
// the context is touched.
bool textureAcceptable(int32_t width, int32_t height, TextureFormat format);

// A new texture of zero texels, sent to GL; texture unit 0 is left bound to
// restoreBinding. The caller owns it.
GlTexture* createGlTexture(int32_t width, int32_t height, TextureFormat format, GLuint restoreBinding);

// Sends the texels to GL again; unit 0 is left bound to restoreBinding.
void refreshGlTexture(const GlTexture& texture, GLuint restoreBinding);

// Frees the GL side of the texture; the record stays with its owner.
void deleteGlTextureName(GlTexture& texture);

// Sets sampler (on unit 0 for the scene) to the stages' addressing and filtering.
void applySamplerStages(GLuint sampler, const FixedStages& stages);
