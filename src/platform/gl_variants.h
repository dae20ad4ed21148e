// Every combination of program and fixed stages that the game draws with,
// so that the device can build them all while start-up goes on instead of
// at their first draw.
//
// A driver may compile a shader anew for each set of fixed stages it is drawn
// with (blending, sampling, the texture's format: a software renderer turns
// them into code); a DrawVariant names one such set together with the
// program's key. gameDrawVariants lists those of the game, in the order a
// session first meets them: the first frame's first. A test runs the game's
// frames through every phase and checks that each draw's variant is listed.
//
// Plain: no GL here.
#pragma once

#include <cstdint>

#include "gl/gl_state_key.h"

enum VariantPrimitive : uint32_t {
    VariantPoints,
    VariantLines,
    VariantTriangles
};

// What a draw compiles to. Stages that do not change the code are left at 0:
// the texture's format and sampling when the key reads no texture.
struct DrawVariant {
    uint32_t keyBits; // shaderKeyBits of the program's key
    VariantPrimitive primitive;
    bool blend;
    uint32_t sourceBlend, destBlend; // BlendFactor, 0 without blending
    int32_t textureFormat;           // TextureFormat, -1 for none sampled
    SamplerFilter magFilter, minFilter;
    SamplerWrap wrapU, wrapV;
};

bool operator==(const DrawVariant& a, const DrawVariant& b);

// The variant of a draw of type in state with the bound texture's format
// (-1 for none).
DrawVariant variantOf(const DeviceState& state, PrimitiveType type, int32_t textureFormat);

// The key that keyBits was made from.
ShaderKey keyFromBits(uint32_t keyBits);

extern const DrawVariant gameDrawVariants[];
extern const uint32_t gameDrawVariantCount;
// The first frame draws with gameDrawVariants[0 .. firstFrameVariantCount).
constexpr uint32_t firstFrameVariantCount = 6;
