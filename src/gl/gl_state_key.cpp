/*
 * Turns the device's recorded states into what a GL draw needs. The set* functions store each
 * state and mark in DeviceState::changed which uniform group or fixed stage it touches.
 * shaderKeyFor reduces the states to a shader key; deriveUniforms recomputes only the marked
 * uniform groups and raises their versions; fixedStagesFor translates the blend, cull and sampler
 * settings. States that only enter the key set no bit, because the key is rebuilt from the current
 * state on every call: the lighting switch, light enable, stage operations, the texture and the
 * vertex format. The helpers in the anonymous namespace hold the matrix and lighting arithmetic
 * that deriveUniforms needs.
 */
#include "gl/gl_state_key.h"

namespace {

constexpr float pointSizeMin = 1.0f;

// Row-vector product a·b.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    // Treats each matrix as 16 floats laid out row after row from _11, so element [i][j] of the
    // result is row i of a times column j of b.
    const float* x = &a._11;
    const float* y = &b._11;
    Matrix r;
    float* o = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[4 * i + j] =
                x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j] + x[4 * i + 3] * y[12 + j];
    return r;
}

// The inverse transpose of m's upper 3x3, row-major; zero when m is singular.
void normalMatrix(const Matrix& m, float out[9])
{
    float a = m._11, b = m._12, c = m._13;
    float d = m._21, e = m._22, f = m._23;
    float g = m._31, h = m._32, i = m._33;
    float cofactor[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                         b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    // Expands along the first row. For a uniform scale by 2 the diagonal cofactors are 4 and the
    // determinant 8, so out becomes a diagonal of 0.5. A singular m gives scale 0 and so an
    // all-zero matrix.
    float determinant = a * cofactor[0] + b * cofactor[1] + c * cofactor[2];
    float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    // The inverse is the transposed cofactor matrix over the determinant, so
    // its transpose is the cofactor matrix itself.
    for (int k = 0; k < 9; ++k)
        out[k] = cofactor[k] * scale;
}

uint32_t shaderOp(uint32_t op)
{
    // Any value not listed, unknown ones included, becomes ShaderOpDiffuse, which shaderKeyFor
    // then treats as a stage that is off.
    switch (op) {
    case OpSelectArg1:
        return ShaderOpArg1;
    case OpSelectArg2:
        return ShaderOpArg2;
    case OpModulate:
        return ShaderOpModulate;
    case OpBlendFactorAlpha:
        return ShaderOpBlendFactorAlpha;
    default:
        return ShaderOpDiffuse;
    }
}

uint32_t shaderArg(uint32_t arg)
{
    // ArgCurrent and any other unlisted argument resolve to the diffuse colour.
    switch (arg) {
    case ArgTexture:
        return ShaderArgTexture;
    case ArgTFactor:
        return ShaderArgFactor;
    default:
        return ShaderArgDiffuse;
    }
}

void deriveLighting(const DeviceState& state, UniformValues& values)
{
    const Matrix& view = state.view;
    const Light& light = state.light;
    const Material& material = state.material;
    const Vector3& p = light.position;
    // Transforms the light's position as a point (w = 1) by the row-vector view matrix into eye
    // space, which is why a view change also marks ChangeLighting.
    values.lightPosition[0] = p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41;
    values.lightPosition[1] = p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42;
    values.lightPosition[2] = p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43;
    values.lightRange = light.range;
    values.attenuation[0] = light.attenuation0;
    values.attenuation[1] = light.attenuation1;
    values.attenuation[2] = light.attenuation2;
    values.emissive[0] = material.emissive.r;
    values.emissive[1] = material.emissive.g;
    values.emissive[2] = material.emissive.b;
    // The emissive alpha carries the material's diffuse alpha, not an emissive one.
    values.emissive[3] = material.diffuse.a;
    // Material and light colours are multiplied per channel here, once per change, so the uniforms
    // hold only the products.
    values.ambientProduct[0] = material.ambient.r * light.ambient.r;
    values.ambientProduct[1] = material.ambient.g * light.ambient.g;
    values.ambientProduct[2] = material.ambient.b * light.ambient.b;
    values.diffuseProduct[0] = material.diffuse.r * light.diffuse.r;
    values.diffuseProduct[1] = material.diffuse.g * light.diffuse.g;
    values.diffuseProduct[2] = material.diffuse.b * light.diffuse.b;
    values.specularProduct[0] = material.specular.r * light.specular.r;
    values.specularProduct[1] = material.specular.g * light.specular.g;
    values.specularProduct[2] = material.specular.b * light.specular.b;
    values.power = material.power;
}

void derivePoint(const DeviceState& state, int backHeight, float pixelScale, UniformValues& values)
{
    const uint32_t* rs = state.renderStates;
    float size = bitsFloat(rs[RenderPointSize]);
    // A scaled size is relative to the viewport's height, which already holds
    // pixelScale times the pixels.
    values.pointSize = rs[RenderPointScaleEnable] ? size * float(backHeight) : size * pixelScale;
    values.pointScale[0] = bitsFloat(rs[RenderPointScaleA]);
    values.pointScale[1] = bitsFloat(rs[RenderPointScaleB]);
    values.pointScale[2] = bitsFloat(rs[RenderPointScaleC]);
    // The lower limit is one picture pixel and the upper one the state's maximum, both scaled;
    // with the default maximum of 64 and pixelScale 2 the limits are 2 and 128.
    values.pointLimits[0] = pointSizeMin * pixelScale;
    values.pointLimits[1] = bitsFloat(rs[RenderPointSizeMax]) * pixelScale;
}

} // namespace

// Indices follow the order of the vertexLayouts table, so the two must change together; any
// unlisted format, FormatXyzNormalTex1 included, falls to 3.
uint32_t vertexLayoutIndex(VertexFormat format)
{
    switch (format) {
    case FormatXyz:
        return 0;
    case FormatXyzNormal:
        return 1;
    case FormatXyzTex1:
        return 2;
    default:
        return 3;
    }
}

uint32_t vertexCountOf(PrimitiveType type, uint32_t primitiveCount)
{
    switch (type) {
    case PrimitivePointList:
        return primitiveCount;
    case PrimitiveLineList:
        return primitiveCount * 2;
    // A strip or fan of n triangles takes n + 2 vertices, so 3 triangles take 5.
    case PrimitiveTriangleStrip:
    case PrimitiveTriangleFan:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

// Nine flags take bits 0 to 8, each operation three bits (values 0 to 4) and each argument two
// bits (values 0 to 2), ending at bit 22, hence shaderKeyBitCount 23. Widening a field means
// shifting every field after it and raising that count.
uint32_t shaderKeyBits(const ShaderKey& key)
{
    uint32_t bits = 0;
    bits |= uint32_t(key.normals) << 0;
    bits |= uint32_t(key.texCoords) << 1;
    bits |= uint32_t(key.lighting) << 2;
    bits |= uint32_t(key.light) << 3;
    bits |= uint32_t(key.specular) << 4;
    bits |= uint32_t(key.points) << 5;
    bits |= uint32_t(key.pointScale) << 6;
    bits |= uint32_t(key.sprite) << 7;
    bits |= uint32_t(key.texTransform) << 8;
    bits |= (key.colourOp & 7) << 9;
    bits |= (key.colourArg1 & 3) << 12;
    bits |= (key.colourArg2 & 3) << 14;
    bits |= (key.alphaOp & 7) << 16;
    bits |= (key.alphaArg1 & 3) << 19;
    bits |= (key.alphaArg2 & 3) << 21;
    return bits;
}

bool readsTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    // ShaderOpDiffuse reads neither argument, Arg1 and Arg2 read only their own, and Modulate and
    // BlendFactorAlpha read both; so Arg2 with the texture as arg1 reads no texture.
    bool first = op == ShaderOpArg1 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    bool second = op == ShaderOpArg2 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    return (first && arg1 == ShaderArgTexture) || (second && arg2 == ShaderArgTexture);
}

bool keyReadsTexture(const ShaderKey& key)
{
    return readsTexture(key.colourOp, key.colourArg1, key.colourArg2) ||
           readsTexture(key.alphaOp, key.alphaArg1, key.alphaArg2);
}

DeviceState defaultDeviceState()
{
    // Starts all zero, which leaves unlisted states such as alpha blending, specular and point
    // scaling off, then sets the rest.
    DeviceState state{};
    state.world = state.view = state.projection = state.textureMatrix = identityMatrix;
    uint32_t* rs = state.renderStates;
    rs[RenderLighting] = 1;
    rs[RenderSrcBlend] = BlendOne;
    rs[RenderDestBlend] = BlendZero;
    rs[RenderCullMode] = CullCcw;
    // An opaque white factor.
    rs[RenderTextureFactor] = 0xFFFFFFFFu;
    rs[RenderPointSize] = floatBits(1.0f);
    rs[RenderPointScaleA] = floatBits(1.0f);
    rs[RenderPointScaleB] = floatBits(0.0f);
    rs[RenderPointScaleC] = floatBits(0.0f);
    // Matches the pointLimits default in UniformValues.
    rs[RenderPointSizeMax] = floatBits(64.0f);
    uint32_t* ss = state.stageStates;
    ss[StageColorOp] = OpModulate;
    ss[StageColorArg1] = ArgTexture;
    ss[StageColorArg2] = ArgCurrent;
    ss[StageAlphaOp] = OpSelectArg1;
    ss[StageAlphaArg1] = ArgTexture;
    ss[StageAlphaArg2] = ArgCurrent;
    ss[StageAddressU] = AddressWrap;
    ss[StageAddressV] = AddressWrap;
    ss[StageMagFilter] = FilterPoint;
    ss[StageMinFilter] = FilterPoint;
    ss[StageTextureTransformFlags] = TextureTransformDisable;
    // ChangeAll makes the first deriveUniforms derive every group and the caller apply every fixed
    // stage.
    state.changed = ChangeAll;
    return state;
}

void setStateTransform(DeviceState& state, TransformKind kind, const Matrix& matrix)
{
    switch (kind) {
    case TransformWorld:
        state.world = matrix;
        state.changed |= ChangeTransform;
        break;
    // The light's position is kept in eye space.
    case TransformView:
        state.view = matrix;
        state.changed |= ChangeTransform | ChangeLighting;
        break;
    case TransformProjection:
        state.projection = matrix;
        state.changed |= ChangeTransform;
        break;
    case TransformTexture0:
        state.textureMatrix = matrix;
        state.changed |= ChangeTexture;
        break;
    }
}

void setStateMaterial(DeviceState& state, const Material& material)
{
    state.material = material;
    state.changed |= ChangeLighting;
}

void setStateLight(DeviceState& state, uint32_t index, const Light& light)
{
    // Only light 0 is kept; other indices are dropped without setting a change bit.
    if (index != 0)
        return;
    state.light = light;
    state.changed |= ChangeLighting;
}

void setStateLightEnable(DeviceState& state, uint32_t index, bool enable)
{
    // Sets no change bit, because light enabling only enters the shader key, which shaderKeyFor
    // reads from the state on each call.
    if (index == 0)
        state.lightEnabled = enable;
}

void setStateRender(DeviceState& state, RenderState which, uint32_t value)
{
    // States outside the array are ignored rather than written past its end.
    if (which >= RenderStateCount)
        return;
    state.renderStates[which] = value;
    switch (which) {
    case RenderAlphaBlendEnable:
    case RenderSrcBlend:
    case RenderDestBlend:
        state.changed |= ChangeBlend;
        break;
    case RenderCullMode:
        state.changed |= ChangeCull;
        break;
    case RenderTextureFactor:
        state.changed |= ChangeFactor;
        break;
    case RenderPointSize:
    case RenderPointScaleEnable:
    case RenderPointScaleA:
    case RenderPointScaleB:
    case RenderPointScaleC:
    case RenderPointSizeMax:
        state.changed |= ChangePoint;
        break;
    // Other states, such as lighting, specular or sprites, only enter the shader key and need no
    // bit.
    default:
        break;
    }
}

void setStateStage(DeviceState& state, TextureStageState which, uint32_t value)
{
    if (which >= StageStateCount)
        return;
    state.stageStates[which] = value;
    // Only addressing and filtering feed a fixed stage; the stage's operations and texture
    // transform flags enter the key alone.
    if (which == StageAddressU || which == StageAddressV || which == StageMagFilter || which == StageMinFilter)
        state.changed |= ChangeSampler;
}

void setStateTexture(DeviceState& state, const Texture* texture)
{
    // No change bit: shaderKeyFor checks the texture itself.
    state.texture = texture;
}

void setStateVertexFormat(DeviceState& state, VertexFormat format)
{
    state.layout = vertexLayoutIndex(format);
}

ShaderKey shaderKeyFor(const DeviceState& state, bool points)
{
    const uint32_t* rs = state.renderStates;
    const uint32_t* ss = state.stageStates;
    // state.layout must be below vertexLayoutCount; setStateVertexFormat keeps it there.
    const VertexLayout& layout = vertexLayouts[state.layout];
    ShaderKey key{};
    key.normals = layout.normals;
    key.texCoords = layout.texCoords;
    key.lighting = rs[RenderLighting] != 0;
    key.light = key.lighting && state.lightEnabled;
    // Specular needs an enabled light and a normal to reflect off.
    key.specular = key.light && key.normals && rs[RenderSpecularEnable] != 0;
    key.points = points;
    key.pointScale = points && rs[RenderPointScaleEnable] != 0;
    key.sprite = points && rs[RenderPointSpriteEnable] != 0;

    // The reductions below run in this order so that keys producing the same shader get the same
    // bits. With the defaults (Modulate of texture and current, alpha Arg1 of texture) and no
    // texture bound, both operations become ShaderOpDiffuse and all four arguments 0.
    uint32_t colourOp = shaderOp(ss[StageColorOp]);
    uint32_t colourArg1 = shaderArg(ss[StageColorArg1]);
    uint32_t colourArg2 = shaderArg(ss[StageColorArg2]);
    uint32_t alphaOp = shaderOp(ss[StageAlphaOp]);
    uint32_t alphaArg1 = shaderArg(ss[StageAlphaArg1]);
    uint32_t alphaArg2 = shaderArg(ss[StageAlphaArg2]);
    // A disabled colour operation switches the whole stage off.
    if (colourOp == ShaderOpDiffuse)
        alphaOp = ShaderOpDiffuse;
    // Without a texture, an operation that reads it passes the lit colour on.
    if (!state.texture && readsTexture(colourOp, colourArg1, colourArg2))
        colourOp = ShaderOpDiffuse;
    if (!state.texture && readsTexture(alphaOp, alphaArg1, alphaArg2))
        alphaOp = ShaderOpDiffuse;
    // An operation that passes the diffuse colour uses no arguments, so zeroing them keeps
    // otherwise equal keys from building separate programs.
    if (colourOp == ShaderOpDiffuse)
        colourArg1 = colourArg2 = 0;
    if (alphaOp == ShaderOpDiffuse)
        alphaArg1 = alphaArg2 = 0;
    key.colourOp = colourOp;
    key.colourArg1 = colourArg1;
    key.colourArg2 = colourArg2;
    key.alphaOp = alphaOp;
    key.alphaArg1 = alphaArg1;
    key.alphaArg2 = alphaArg2;
    // The transform only matters when the stage samples the texture with the vertex's own u, v;
    // sprites make their own coordinates, and only the two-component flag is carried.
    key.texTransform = keyReadsTexture(key) && key.texCoords && !key.sprite &&
                       ss[StageTextureTransformFlags] == TextureTransformCount2;
    return key;
}

void deriveUniforms(DeviceState& state, int backHeight, UniformValues& values, float pixelScale)
{
    // Only the uniform bits are taken; the blend, cull and sampler bits stay set for the caller
    // that applies the fixed stages.
    uint32_t changed = state.changed & ChangeUniforms;
    if (!changed)
        return;
    if (changed & ChangeTransform) {
        // Row vectors are multiplied on the right, so world times view transforms by world first,
        // then by view.
        values.worldView = multiply(state.world, state.view);
        values.projection = state.projection;
        // Derived from worldView, so it must come after it.
        normalMatrix(values.worldView, values.normalMatrix);
    }
    if (changed & ChangeLighting)
        deriveLighting(state, values);
    if (changed & ChangeTexture) {
        const Matrix& m = state.textureMatrix;
        // Stores the columns of the upper 3x3 so that u' = u*_11 + v*_21 + _31; a translation in
        // _31 therefore shifts u.
        values.texRowU[0] = m._11;
        values.texRowU[1] = m._21;
        values.texRowU[2] = m._31;
        values.texRowV[0] = m._12;
        values.texRowV[1] = m._22;
        values.texRowV[2] = m._32;
    }
    if (changed & ChangePoint)
        derivePoint(state, backHeight, pixelScale, values);
    if (changed & ChangeFactor)
        colourFromArgb(state.renderStates[RenderTextureFactor], values.factor);
    // ChangeX is 1 << GroupX, so bit g marks group g and each derived group's version rises by
    // one; any program whose uploaded version differs then receives that group again.
    for (uint32_t group = 0; group < GroupCount; ++group)
        if (changed & (1u << group))
            ++values.version[group];
    state.changed &= ~uint32_t(ChangeUniforms);
}

FixedStages fixedStagesFor(const DeviceState& state)
{
    const uint32_t* rs = state.renderStates;
    const uint32_t* ss = state.stageStates;
    FixedStages stages{};
    // Blend factors pass through as the device's own values.
    stages.blend = rs[RenderAlphaBlendEnable] != 0;
    stages.sourceBlend = rs[RenderSrcBlend];
    stages.destBlend = rs[RenderDestBlend];
    // Front faces wind clockwise on screen, so culling what winds
    // counter-clockwise culls the back faces.
    switch (rs[RenderCullMode]) {
    case CullCcw:
        stages.cull = FaceCullBack;
        break;
    case CullCw:
        stages.cull = FaceCullFront;
        break;
    default:
        stages.cull = FaceCullNone;
        break;
    }
    // Any address mode other than clamp repeats, and any filter other than linear samples the
    // nearest texel.
    stages.wrapU = ss[StageAddressU] == AddressClamp ? SamplerClamp : SamplerRepeat;
    stages.wrapV = ss[StageAddressV] == AddressClamp ? SamplerClamp : SamplerRepeat;
    stages.magFilter = ss[StageMagFilter] == FilterLinear ? SamplerLinear : SamplerNearest;
    stages.minFilter = ss[StageMinFilter] == FilterLinear ? SamplerLinear : SamplerNearest;
    return stages;
}

void colourFromArgb(uint32_t argb, float out[4])
{
    // Example: 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about 0.5.
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}
