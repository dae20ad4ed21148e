/*
 * Describes a draw by everything that picks its shader program and pipeline state, so draws can be
 * matched against the table of variants the game uses. variantOf reduces device state to a
 * DrawVariant and leaves settings that cannot affect the draw at their zero values. operator==
 * then compares all ten fields, and keyFromBits turns stored key bits back into a ShaderKey.
 */
#include "platform/gl_variants.h"

bool operator==(const DrawVariant& a, const DrawVariant& b)
{
    return a.keyBits == b.keyBits && a.primitive == b.primitive && a.blend == b.blend &&
           a.sourceBlend == b.sourceBlend && a.destBlend == b.destBlend && a.textureFormat == b.textureFormat &&
           a.magFilter == b.magFilter && a.minFilter == b.minFilter && a.wrapU == b.wrapU && a.wrapV == b.wrapV;
}

DrawVariant variantOf(const DeviceState& state, PrimitiveType type, int32_t textureFormat)
{
    const ShaderKey key = shaderKeyFor(state, type == PrimitivePointList);
    const FixedStages stages = fixedStagesFor(state);
    DrawVariant v{};
    v.keyBits = shaderKeyBits(key);
    // Only point lists and line lists are told apart; every other primitive type counts as
    // triangles.
    v.primitive = type == PrimitivePointList  ? VariantPoints
                  : type == PrimitiveLineList ? VariantLines
                                              : VariantTriangles;
    v.blend = stages.blend;
    // Blend factors matter only while blending, so with blending off they stay zero and states
    // that differ only there compare equal.
    if (v.blend) {
        v.sourceBlend = stages.sourceBlend;
        v.destBlend = stages.destBlend;
    }
    v.textureFormat = -1;
    // Sampler settings are kept only when the shader reads a texture and a format is given;
    // otherwise format stays -1 and the variant records no texture.
    if (keyReadsTexture(key) && textureFormat >= 0) {
        v.textureFormat = textureFormat;
        v.magFilter = stages.magFilter;
        v.minFilter = stages.minFilter;
        v.wrapU = stages.wrapU;
        v.wrapV = stages.wrapV;
    }
    return v;
}

ShaderKey keyFromBits(uint32_t bits)
{
    // Reads each field from the same bit range shaderKeyBits writes, so a key converted to bits
    // and back comes out unchanged as long as every field fits its mask.
    ShaderKey key{};
    key.normals = bits & 1;
    key.texCoords = (bits >> 1) & 1;
    key.lighting = (bits >> 2) & 1;
    key.light = (bits >> 3) & 1;
    key.specular = (bits >> 4) & 1;
    key.points = (bits >> 5) & 1;
    key.pointScale = (bits >> 6) & 1;
    key.sprite = (bits >> 7) & 1;
    key.texTransform = (bits >> 8) & 1;
    key.colourOp = (bits >> 9) & 7;
    key.colourArg1 = (bits >> 12) & 3;
    key.colourArg2 = (bits >> 14) & 3;
    key.alphaOp = (bits >> 16) & 7;
    key.alphaArg1 = (bits >> 19) & 3;
    key.alphaArg2 = (bits >> 21) & 3;
    return key;
}

namespace {

// Short names for the table below, whose rows follow the order operator== compares: key bits,
// primitive, blend, source and destination factors, texture format, magnification and minification
// filters, then U and V wrap. Untextured rows must carry the sampler values variantOf leaves in
// place, or operator== will not match them.
constexpr bool blend = true;
constexpr uint32_t one = BlendOne, srcColour = BlendSrcColor, invSrcColour = BlendInvSrcColor, srcAlpha = BlendSrcAlpha,
                   invSrcAlpha = BlendInvSrcAlpha;
constexpr int32_t noTexture = -1, rgb565 = TextureR5G6B5, argb1555 = TextureA1R5G5B5;
constexpr SamplerFilter nearest = SamplerNearest, linear = SamplerLinear;
constexpr SamplerWrap repeat = SamplerRepeat, clamp = SamplerClamp;

} // namespace

// Filled from the game's own frames; tests/platform/gl_variants_test.cpp
// prints any row missing here in this form.
const DrawVariant gameDrawVariants[] = {
    // The first frame.
    {0x00001F, VariantTriangles, blend, srcColour, invSrcColour, noTexture, nearest, nearest, repeat,
     repeat}, // box faces, paddles
    {0x00001D, VariantLines, blend, srcColour, invSrcColour, noTexture, nearest, nearest, repeat,
     repeat}, // the cube's edges
    {0x11191F, VariantTriangles, blend, one, one, rgb565, nearest, nearest, clamp,
     clamp},                                                                            // the ball's glow on the walls
    {0x1112E4, VariantPoints, blend, one, one, rgb565, nearest, nearest, clamp, clamp}, // ball, stars, sparks
    {0x110004, VariantTriangles, blend, one, one, noTexture, nearest, nearest, repeat, repeat}, // the power-up item
    {0x119606, VariantTriangles, blend, one, one, argb1555, linear, linear, clamp, clamp},      // added text: the title
    // From the second frame on, the text pass has left the sampling linear.
    {0x11991F, VariantTriangles, blend, one, one, rgb565, linear, linear, clamp, clamp},
    {0x1192E4, VariantPoints, blend, one, one, rgb565, linear, linear, clamp, clamp},
    // Text over the scene: the status and score lines, the menus, and their backdrop.
    {0x099606, VariantTriangles, blend, srcAlpha, invSrcAlpha, argb1555, linear, linear, clamp, clamp},
    {0x119606, VariantTriangles, blend, srcAlpha, invSrcAlpha, argb1555, linear, linear, clamp, clamp},
};
// The count follows the table's length, so rows can be added without touching it.
const uint32_t gameDrawVariantCount = sizeof gameDrawVariants / sizeof gameDrawVariants[0];
