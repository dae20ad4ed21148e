// The graphics device: the small interface through which the passes draw.
//
// Its operations and values carry the meaning of a classic fixed-function
// pipeline, because the pictures depend on it:
//  - matrices are row-vector (a point (x, y, z, 1) multiplies from the left),
//    translation in _41.._43;
//  - lighting is per vertex: emissive plus the specular term of one point
//    light (range cut-off, attenuation 1 / (a0 + a1 d + a2 d^2), local viewer);
//  - only texture stage 0 exists; with no texture bound, a colour operation that
//    names the texture passes the lit vertex colour through;
//  - two-component texture transforms take their translation from row 3;
//  - point sprites are viewport height * size * sqrt(1 / (A + B d + C d^2))
//    pixels, capped at RenderPointSizeMax (64 by default);
//  - no depth buffer; states persist until changed.
// Float-valued states (point sizes and scales) are passed as the bit pattern of
// the float (floatBits).
//
// Threads: after start-up only the game thread uses the device.
#pragma once

#include <cstdint>
#include <cstring>

#include "render/vector.h"

// Entries named row then column: _11 .. _44.
struct Matrix {
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;
};

constexpr Matrix identityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ColourValue {
    float r, g, b, a;
};

struct Material {
    ColourValue diffuse;
    ColourValue ambient;
    ColourValue specular;
    ColourValue emissive;
    float power;
};

enum LightType : uint32_t {
    LightPoint = 1
};

struct Light {
    uint32_t type;
    ColourValue diffuse;
    ColourValue specular;
    ColourValue ambient;
    Vector3 position;
    Vector3 direction;
    float range;
    float falloff;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta;
    float phi;
};

enum TransformKind : uint32_t {
    TransformWorld,
    TransformView,
    TransformProjection,
    TransformTexture0,
};

enum RenderState : uint32_t {
    RenderLighting,          // bool, default on
    RenderAlphaBlendEnable,  // bool, default off
    RenderSrcBlend,          // BlendFactor, default BlendOne
    RenderDestBlend,         // BlendFactor, default BlendZero
    RenderSpecularEnable,    // bool, default off
    RenderCullMode,          // CullMode, default CullCcw
    RenderTextureFactor,     // ARGB colour, default 0xFFFFFFFF
    RenderPointSize,         // float bits, default 1.0
    RenderPointSpriteEnable, // bool, default off
    RenderPointScaleEnable,  // bool, default off
    RenderPointScaleA,       // float bits, default 1.0
    RenderPointScaleB,       // float bits, default 0.0
    RenderPointScaleC,       // float bits, default 0.0
    RenderPointSizeMax,      // float bits, default 64.0
    RenderStateCount
};

enum BlendFactor : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
};

enum CullMode : uint32_t {
    CullNone = 1,
    CullCw = 2,
    CullCcw = 3
};

enum TextureStageState : uint32_t {
    StageColorOp,               // TextureOp, default OpModulate
    StageColorArg1,             // TextureArg, default ArgTexture
    StageColorArg2,             // TextureArg, default ArgCurrent
    StageAlphaOp,               // TextureOp, default OpSelectArg1
    StageAlphaArg1,             // TextureArg, default ArgTexture
    StageAlphaArg2,             // TextureArg, default ArgCurrent
    StageAddressU,              // TextureAddress, default AddressWrap
    StageAddressV,              // TextureAddress, default AddressWrap
    StageMagFilter,             // TextureFilter, default FilterPoint
    StageMinFilter,             // TextureFilter, default FilterPoint
    StageTextureTransformFlags, // TextureTransformFlags, default TextureTransformDisable
    StageStateCount
};

enum TextureOp : uint32_t {
    OpDisable = 1,
    OpSelectArg1 = 2,
    OpSelectArg2 = 3,
    OpModulate = 4,
    OpBlendFactorAlpha = 14, // arg1 * alpha + arg2 * (1 - alpha), alpha from the texture factor
};

enum TextureArg : uint32_t {
    ArgDiffuse = 0, // the lit vertex colour
    ArgCurrent = 1, // on stage 0, the same as ArgDiffuse
    ArgTexture = 2,
    ArgTFactor = 3,
};

enum TextureAddress : uint32_t {
    AddressWrap = 1,
    AddressClamp = 3
};
enum TextureFilter : uint32_t {
    FilterNone = 0,
    FilterPoint = 1,
    FilterLinear = 2
};
enum TextureTransformFlags : uint32_t {
    TextureTransformDisable = 0,
    TextureTransformCount2 = 2
};

enum PrimitiveType : uint32_t {
    PrimitivePointList = 1,
    PrimitiveLineList = 2,
    PrimitiveTriangleStrip = 5,
    PrimitiveTriangleFan = 6,
};

// Vertex layouts, packed 32-bit floats in the order named.
enum VertexFormat : uint32_t {
    FormatXyz = 0x002,           // position (12 bytes)
    FormatXyzNormal = 0x012,     // position, normal (24 bytes)
    FormatXyzTex1 = 0x102,       // position, u, v (20 bytes)
    FormatXyzNormalTex1 = 0x112, // position, normal, u, v (32 bytes)
};

enum TextureFormat : uint32_t {
    TextureR5G6B5,   // red 15-11, green 10-5, blue 4-0
    TextureA1R5G5B5, // alpha 15, red 14-10, green 9-5, blue 4-0
};

// Opaque; created and owned by the device, lives as long as the device.
struct Texture;

struct LockedRect {
    void* bits;    // top-left texel of the top level
    int32_t pitch; // bytes from one row to the next
};

struct GraphicsDevice {
    virtual ~GraphicsDevice() = default;

    virtual void clear(uint32_t colour) = 0; // ARGB; colour only, there is no depth buffer
    virtual bool beginScene() = 0;           // false drops the frame
    virtual void endScene() = 0;
    virtual bool present() = 0; // false is ignored by callers

    virtual void setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual void setMaterial(const Material& material) = 0;
    virtual void setLight(uint32_t index, const Light& light) = 0;
    virtual void lightEnable(uint32_t index, bool enable) = 0;
    virtual void setRenderState(RenderState state, uint32_t value) = 0;
    virtual void setTextureStageState(TextureStageState state, uint32_t value) = 0;

    // Null when refused. The mip chain below the top level is never sampled.
    virtual Texture* createTexture(int32_t width, int32_t height, TextureFormat format) = 0;
    virtual bool lockTexture(Texture* texture, LockedRect& locked) = 0;
    virtual void unlockTexture(Texture* texture) = 0;
    virtual void setTexture(Texture* texture) = 0; // stage 0; null unbinds

    virtual void setVertexFormat(VertexFormat format) = 0;
    // Draws straight from the caller's memory.
    virtual void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) = 0;
};

inline uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The device the game thread draws with; null when none could be created.
extern GraphicsDevice* graphicsDevice;
