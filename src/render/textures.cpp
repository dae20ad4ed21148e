#include "render/textures.h"

#include <cstddef>
#include <cstring>

#include "data/data.h"

namespace {

constexpr int glyphWidth = 16;  // texels
constexpr int glyphHeight = 32; // texels, rows top to bottom

} // namespace

Texture* glowTexture = nullptr;
Texture* glyphTextures[glyphCount] = {};

uint16_t glowTexel(int i, int j)
{
    // Brightness falls with the square of the distance from the centre and
    // reaches zero at a radius of about 104.5 texels, so the border is black.
    const int r2 = (i - 128) * (i - 128) + (j - 128) * (j - 128);
    int v = (32767 - 3 * r2) / 128;
    if (v < 0)
        v = 0;
    // Green uses the same 5-bit value in its 6-bit field: half as bright as red.
    const int level = v >> 3;
    return uint16_t((level << 11) | (level << 5));
}

void makeGlowTexture()
{
    glowTexture = graphicsDevice->createTexture(glowSize, glowSize, TextureR5G6B5);
    if (!glowTexture)
        return;
    LockedRect locked{};
    if (!graphicsDevice->lockTexture(glowTexture, locked))
        return;
    auto* bytes = static_cast<uint8_t*>(locked.bits);
    for (int i = 0; i < glowSize; ++i) {
        auto* row = bytes + ptrdiff_t(locked.pitch) * i;
        for (int j = 0; j < glowSize; ++j) {
            const uint16_t texel = glowTexel(i, j);
            std::memcpy(row + 2 * j, &texel, 2);
        }
    }
    graphicsDevice->unlockTexture(glowTexture);
}

void expandGlyphBits(void* destination, const uint8_t* glyph, int pitch)
{
    auto* row = static_cast<uint8_t*>(destination);
    for (int y = 0; y < glyphHeight; ++y, row += pitch) {
        uint8_t* texel = row;
        for (int half = 0; half < 2; ++half) {
            const uint8_t bits = *glyph++;
            for (int bit = 7; bit >= 0; --bit, texel += 2) {
                const uint16_t value = (bits >> bit) & 1 ? 0xFFFF : 0x0000;
                std::memcpy(texel, &value, 2);
            }
        }
    }
}

void makeFontTextures()
{
    for (int g = 0; g < glyphCount; ++g) {
        glyphTextures[g] = graphicsDevice->createTexture(glyphWidth, glyphHeight, TextureA1R5G5B5);
        if (!glyphTextures[g])
            continue;
        LockedRect locked{};
        if (!graphicsDevice->lockTexture(glyphTextures[g], locked))
            continue;
        expandGlyphBits(locked.bits, fontGlyphs + glyphBytes * g, locked.pitch);
        graphicsDevice->unlockTexture(glyphTextures[g]);
    }
}
