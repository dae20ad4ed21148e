// What a draw of the GL device needs, worked out from the device's states as
// plain data: which generated shader it runs (its key), the values of the
// shaders' uniforms, and the settings of the fixed stages (blend, culling,
// sampling). No GL in here, so that every GL-like backend (desktop GL,
// WebGL2) draws with the same logic and tests can check it without a display.
//
// The device keeps one DeviceState, changes it only through the set* functions
// below (which note what a change touches in DeviceState::changed), and before
// each draw asks for the key, brings the uniforms up to date and applies the
// fixed stages whose bits are set.
#pragma once

#include <cstdint>

#include "render/graphics_device.h"

// The four vertex layouts by index (vertexLayoutIndex): packed floats, the
// position first, then the normal, then u, v.
struct VertexLayout {
    uint32_t size; // bytes per vertex
    bool normals;
    bool texCoords;
};

constexpr uint32_t vertexLayoutCount = 4;
constexpr VertexLayout vertexLayouts[vertexLayoutCount] = {
    {12, false, false}, // FormatXyz
    {24, true, false},  // FormatXyzNormal
    {20, false, true},  // FormatXyzTex1
    {32, true, true},   // FormatXyzNormalTex1
};

uint32_t vertexLayoutIndex(VertexFormat format);

// The vertices primitiveCount primitives of type take; 0 for a type the device
// does not draw.
uint32_t vertexCountOf(PrimitiveType type, uint32_t primitiveCount);

// Stage arguments as the shaders name them, after ArgCurrent has been resolved
// to the diffuse colour and "texture without a texture" away.
enum ShaderArg : uint32_t {
    ShaderArgDiffuse = 0,
    ShaderArgTexture = 1,
    ShaderArgFactor = 2
};

// Stage operations; ShaderOpDiffuse passes the lit vertex colour (or alpha) through.
enum ShaderOp : uint32_t {
    ShaderOpDiffuse = 0,
    ShaderOpArg1 = 1,
    ShaderOpArg2 = 2,
    ShaderOpModulate = 3,
    ShaderOpBlendFactorAlpha = 4,
};

// Everything that changes the generated code. Packed into one word by shaderKeyBits.
struct ShaderKey {
    bool normals;                              // the vertex format has a normal
    bool texCoords;                            // the vertex format has u, v
    bool lighting;                             // lighting on: colour from material and light, else opaque white
    bool light;                                // light 0 on (only with lighting)
    bool specular;                             // add the specular colour after the texture stage
    bool points;                               // drawing points: the shader writes gl_PointSize
    bool pointScale;                           // size follows distance (points only)
    bool sprite;                               // texture coordinates run across the point (points only)
    bool texTransform;                         // two-component texture transform
    uint32_t colourOp, colourArg1, colourArg2; // ShaderOp, ShaderArg, ShaderArg
    uint32_t alphaOp, alphaArg1, alphaArg2;    // ShaderOp, ShaderArg, ShaderArg
};

// Distinct keys give distinct words, all below 1 << shaderKeyBitCount.
constexpr uint32_t shaderKeyBitCount = 23;
uint32_t shaderKeyBits(const ShaderKey& key);

// Whether a stage operation on these arguments samples the texture.
bool readsTexture(uint32_t op, uint32_t arg1, uint32_t arg2);
// Whether the key's stage samples the texture at all.
bool keyReadsTexture(const ShaderKey& key);

// Uniforms shared by all programs, grouped by what changes them together.
enum UniformGroup : uint32_t {
    GroupTransform, // worldView, projection, normalMatrix
    GroupLighting,  // light position (eye space), range, attenuation, material products
    GroupTexture,   // texture matrix rows
    GroupPoint,     // point size, scale factors, limits
    GroupFactor,    // texture factor
    GroupCount
};

// What a state change touches: one bit per uniform group, then the fixed stages.
enum StateChange : uint32_t {
    ChangeTransform = 1u << GroupTransform,
    ChangeLighting = 1u << GroupLighting,
    ChangeTexture = 1u << GroupTexture,
    ChangePoint = 1u << GroupPoint,
    ChangeFactor = 1u << GroupFactor,
    ChangeBlend = 1u << GroupCount,
    ChangeCull = 1u << (GroupCount + 1),
    ChangeSampler = 1u << (GroupCount + 2),
    ChangeUniforms = (1u << GroupCount) - 1,
    ChangeAll = (1u << (GroupCount + 3)) - 1,
};

// The device's states as the caller set them.
struct DeviceState {
    Matrix world, view, projection, textureMatrix;
    Material material;
    Light light; // light 0, the only one
    bool lightEnabled;
    uint32_t renderStates[RenderStateCount];
    uint32_t stageStates[StageStateCount];
    const Texture* texture; // bound on stage 0, or null
    uint32_t layout;        // index into vertexLayouts
    uint32_t changed;       // StateChange bits not yet taken up
};

// Every state at the value a fresh device has; everything marked changed.
DeviceState defaultDeviceState();

void setStateTransform(DeviceState& state, TransformKind kind, const Matrix& matrix);
void setStateMaterial(DeviceState& state, const Material& material);
void setStateLight(DeviceState& state, uint32_t index, const Light& light); // index 0 only
void setStateLightEnable(DeviceState& state, uint32_t index, bool enable);  // index 0 only
void setStateRender(DeviceState& state, RenderState which, uint32_t value);
void setStateStage(DeviceState& state, TextureStageState which, uint32_t value);
void setStateTexture(DeviceState& state, const Texture* texture);
void setStateVertexFormat(DeviceState& state, VertexFormat format);

// The shader a draw of points (or of lines and triangles) needs in this state.
ShaderKey shaderKeyFor(const DeviceState& state, bool points);

// Every uniform's value. Matrices are row-vector, as the device takes them;
// normalMatrix is row-major. Colours are r, g, b(, a) from 0 to 1.
struct UniformValues {
    Matrix worldView = identityMatrix;
    Matrix projection = identityMatrix;
    float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float lightPosition[3] = {}; // eye space
    float lightRange = 0;
    float attenuation[3] = {};
    float emissive[4] = {}; // alpha: the material's diffuse alpha
    float ambientProduct[3] = {};
    float diffuseProduct[3] = {};
    float specularProduct[3] = {};
    float power = 0;
    float texRowU[3] = {1, 0, 0}; // u' = dot((u, v, 1), texRowU)
    float texRowV[3] = {0, 1, 0};
    float pointSize = 1; // pixels, or pixels at distance 1 with scaling
    float pointScale[3] = {1, 0, 0};
    float pointLimits[2] = {1, 64};
    float factor[4] = {1, 1, 1, 1};
    // Each group's version, raised whenever its values are derived anew; a
    // program that last received an older version needs the group again.
    uint32_t version[GroupCount] = {1, 1, 1, 1, 1};
};

// Derives the groups whose ChangeTransform .. ChangeFactor bits are set in
// state.changed, raises their versions and clears those bits. backHeight is
// the back buffer's height in pixels (point sizes are relative to it);
// pixelScale is how many of its pixels make one of the picture's own (a back
// buffer drawn at twice the base size: 2), by which point sizes given in
// pixels and their limits grow.
void deriveUniforms(DeviceState& state, int backHeight, UniformValues& values, float pixelScale = 1.0f);

// The fixed stages, named by what they do rather than by any API's constants.
enum FaceCull : uint32_t {
    FaceCullNone,
    FaceCullBack,
    FaceCullFront
};
enum SamplerWrap : uint32_t {
    SamplerRepeat,
    SamplerClamp
};
enum SamplerFilter : uint32_t {
    SamplerNearest,
    SamplerLinear
};

struct FixedStages {
    bool blend;
    uint32_t sourceBlend, destBlend; // BlendFactor
    FaceCull cull;                   // front faces wind clockwise on screen
    SamplerWrap wrapU, wrapV;
    SamplerFilter magFilter, minFilter;
};

FixedStages fixedStagesFor(const DeviceState& state);

// A colour 0xAARRGGBB as r, g, b, a from 0 to 1.
void colourFromArgb(uint32_t argb, float out[4]);
