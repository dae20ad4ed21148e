// Device states to shader keys, uniform values and fixed stages: plain data,
// no display needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gl/gl_state_key.h"

namespace {

// Prints every field, bools as 0 or 1, so a failed comparison shows which switch or stage argument
// differs, which the packed word alone would not.
std::string describe(const ShaderKey& k)
{
    std::ostringstream s;
    s << "normals=" << k.normals << " texCoords=" << k.texCoords << " lighting=" << k.lighting << " light=" << k.light
      << " specular=" << k.specular << " points=" << k.points << " pointScale=" << k.pointScale
      << " sprite=" << k.sprite << " texTransform=" << k.texTransform << " colour=" << k.colourOp << "(" << k.colourArg1
      << "," << k.colourArg2 << ")"
      << " alpha=" << k.alphaOp << "(" << k.alphaArg1 << "," << k.alphaArg2 << ")";
    return s.str();
}

// Any non-null handle will do: the key only asks whether one is bound.
const Texture* const someTexture = reinterpret_cast<const Texture*>(&someTexture);

// One case is a vertex format, whether points are drawn, whether a texture is bound and whether
// light 0 is on. The render and stage states are then applied in list order on top of the
// defaults.
struct KeyCase {
    const char* what;
    VertexFormat format;
    bool points;
    bool texture;
    bool light;
    std::vector<std::pair<RenderState, uint32_t>> render;
    std::vector<std::pair<TextureStageState, uint32_t>> stage;
    ShaderKey expected; // normals texCoords lighting light specular points pointScale sprite texTransform, ops
};

// Short names for the three stage arguments keep each expected key on one line.
constexpr uint32_t D = ShaderArgDiffuse, T = ShaderArgTexture, F = ShaderArgFactor;

// The first cases show the defaults: lighting on, and the stage modulating texture by diffuse with
// texture alpha. With no texture bound, a stage reading the texture falls back to the lit colour.
// Specular needs the specular state, lighting, light 0 and normals together. Sprite and point
// scaling count only when points are drawn. The texture transform needs a texture, coordinates and
// no sprite.
const KeyCase keyCases[] = {
    {"fresh device, no texture: the stage gives way to the lit colour",
     FormatXyz,
     false,
     false,
     false,
     {},
     {},
     {0, 0, 1, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
    {"fresh device with a texture: modulate colour, texture alpha",
     FormatXyzTex1,
     false,
     true,
     false,
     {},
     {},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpModulate, T, D, ShaderOpArg1, T, D}},
    {"lit faces add specular",
     FormatXyzNormalTex1,
     false,
     true,
     true,
     {{RenderSpecularEnable, 1}},
     {},
     {1, 1, 1, 1, 1, 0, 0, 0, 0, ShaderOpModulate, T, D, ShaderOpArg1, T, D}},
    {"specular needs normals",
     FormatXyzTex1,
     false,
     true,
     true,
     {{RenderSpecularEnable, 1}},
     {},
     {0, 1, 1, 1, 0, 0, 0, 0, 0, ShaderOpModulate, T, D, ShaderOpArg1, T, D}},
    {"specular needs the light on",
     FormatXyzNormal,
     false,
     false,
     false,
     {{RenderSpecularEnable, 1}},
     {},
     {1, 0, 1, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
    {"lighting off hides the light",
     FormatXyzNormal,
     false,
     false,
     true,
     {{RenderLighting, 0}, {RenderSpecularEnable, 1}},
     {},
     {1, 0, 0, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
    {"scaled sprites",
     FormatXyz,
     true,
     true,
     false,
     {{RenderPointSpriteEnable, 1}, {RenderPointScaleEnable, 1}},
     {{StageColorOp, OpSelectArg1}},
     {0, 0, 1, 0, 0, 1, 1, 1, 0, ShaderOpArg1, T, D, ShaderOpArg1, T, D}},
    {"point states leave lines alone",
     FormatXyz,
     false,
     true,
     false,
     {{RenderPointSpriteEnable, 1}, {RenderPointScaleEnable, 1}},
     {{StageColorOp, OpSelectArg1}},
     {0, 0, 1, 0, 0, 0, 0, 0, 0, ShaderOpArg1, T, D, ShaderOpArg1, T, D}},
    {"reflections: transformed texture coordinates",
     FormatXyzNormalTex1,
     false,
     true,
     true,
     {{RenderSpecularEnable, 1}},
     {{StageTextureTransformFlags, TextureTransformCount2}, {StageColorOp, OpSelectArg1}},
     {1, 1, 1, 1, 1, 0, 0, 0, 1, ShaderOpArg1, T, D, ShaderOpArg1, T, D}},
    {"no texture transform without a texture to read",
     FormatXyzTex1,
     false,
     false,
     false,
     {},
     {{StageTextureTransformFlags, TextureTransformCount2}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
    {"no texture transform without texture coordinates",
     FormatXyz,
     false,
     true,
     false,
     {},
     {{StageTextureTransformFlags, TextureTransformCount2}},
     {0, 0, 1, 0, 0, 0, 0, 0, 0, ShaderOpModulate, T, D, ShaderOpArg1, T, D}},
    {"no texture transform on sprites",
     FormatXyzTex1,
     true,
     true,
     false,
     {{RenderPointSpriteEnable, 1}},
     {{StageTextureTransformFlags, TextureTransformCount2}},
     {0, 1, 1, 0, 0, 1, 0, 1, 0, ShaderOpModulate, T, D, ShaderOpArg1, T, D}},
    {"a disabled colour stage switches alpha off too",
     FormatXyzTex1,
     false,
     true,
     false,
     {},
     {{StageColorOp, OpDisable}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
    {"text: glyph texels tinted by the factor, alpha from the factor",
     FormatXyzTex1,
     false,
     true,
     false,
     {},
     {{StageColorArg2, ArgTFactor}, {StageAlphaArg1, ArgTFactor}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpModulate, T, F, ShaderOpArg1, F, D}},
    {"glow: texture over lit colour by the factor's alpha",
     FormatXyzTex1,
     false,
     true,
     false,
     {},
     {{StageColorOp, OpBlendFactorAlpha}, {StageAlphaArg1, ArgTFactor}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpBlendFactorAlpha, T, D, ShaderOpArg1, F, D}},
    {"without a texture only the operation that reads it gives way",
     FormatXyz,
     false,
     false,
     false,
     {},
     {{StageColorArg1, ArgTFactor}, {StageColorOp, OpSelectArg1}},
     {0, 0, 1, 0, 0, 0, 0, 0, 0, ShaderOpArg1, F, D, ShaderOpDiffuse, D, D}},
    {"select the second argument",
     FormatXyzTex1,
     false,
     true,
     false,
     {},
     {{StageColorOp, OpSelectArg2}, {StageColorArg2, ArgTexture}, {StageColorArg1, ArgDiffuse}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpArg2, D, T, ShaderOpArg1, T, D}},
    {"the second argument reads the texture too",
     FormatXyzTex1,
     false,
     false,
     false,
     {},
     {{StageColorOp, OpSelectArg2}, {StageColorArg2, ArgTexture}, {StageColorArg1, ArgTFactor}},
     {0, 1, 1, 0, 0, 0, 0, 0, 0, ShaderOpDiffuse, D, D, ShaderOpDiffuse, D, D}},
};

// Starts from the defaults each time, so a case sees only its own changes. The texture is set to
// the dummy handle or to none, and render states go in before stage states.
DeviceState stateOf(const KeyCase& c)
{
    DeviceState state = defaultDeviceState();
    setStateVertexFormat(state, c.format);
    setStateTexture(state, c.texture ? someTexture : nullptr);
    setStateLightEnable(state, 0, c.light);
    for (auto [which, value] : c.render)
        setStateRender(state, which, value);
    for (auto [which, value] : c.stage)
        setStateStage(state, which, value);
    return state;
}

} // namespace

// The readable strings are compared first, then the packed words must agree too, so two keys that
// print alike cannot pack differently.
TEST(GlStateKey, DeviceStatesGiveTheirShaderKeys)
{
    for (const KeyCase& c : keyCases) {
        ShaderKey key = shaderKeyFor(stateOf(c), c.points);
        EXPECT_EQ(describe(c.expected), describe(key)) << c.what;
        EXPECT_EQ(shaderKeyBits(c.expected), shaderKeyBits(key)) << c.what;
    }
}

// Enabling light 1 leaves the key's light switch off; only light 0's switch sets it.
TEST(GlStateKey, OnlyLightZeroCounts)
{
    DeviceState state = defaultDeviceState();
    setStateLightEnable(state, 1, true);
    EXPECT_FALSE(shaderKeyFor(state, false).light);
    setStateLightEnable(state, 0, true);
    EXPECT_TRUE(shaderKeyFor(state, false).light);

    // Light 3's range of 7 is not used, so the derived range stays at 0 until light 0 itself gets
    // that range.
    Light light{};
    light.range = 7;
    setStateLight(state, 3, light);
    UniformValues values;
    deriveUniforms(state, 480, values);
    EXPECT_EQ(0.0f, values.lightRange);
    setStateLight(state, 0, light);
    deriveUniforms(state, 480, values);
    EXPECT_EQ(7.0f, values.lightRange);
}

TEST(GlStateKey, DistinctKeysPackIntoDistinctWords)
{
    // Every combination of the switches and of the stage's operations and
    // arguments, including ones no state leads to.
    std::vector<bool> seen(size_t(1) << shaderKeyBitCount);
    size_t keys = 0;
    // 512 = 2^9 covers the nine switches, and 45 = 5 × 3 × 3 covers every operation 0 to 4 with
    // both arguments 0 to 2, for colour and alpha alike: 1,036,800 keys in all. They can all be
    // distinct only if shaderKeyBitCount is at least 20, since 2^20 = 1,048,576 is the first power
    // of two above that count.
    for (uint32_t switches = 0; switches < 512; ++switches)
        for (uint32_t colour = 0; colour < 45; ++colour)
            for (uint32_t alpha = 0; alpha < 45; ++alpha) {
                ShaderKey k{};
                bool* flags[9] = {&k.normals, &k.texCoords,  &k.lighting, &k.light,       &k.specular,
                                  &k.points,  &k.pointScale, &k.sprite,   &k.texTransform};
                for (int i = 0; i < 9; ++i)
                    *flags[i] = (switches >> i) & 1;
                k.colourOp = colour / 9;
                k.colourArg1 = colour / 3 % 3;
                k.colourArg2 = colour % 3;
                k.alphaOp = alpha / 9;
                k.alphaArg1 = alpha / 3 % 3;
                k.alphaArg2 = alpha % 3;
                // The range check comes before seen is indexed. ASSERT stops at the first word
                // that is out of range or already taken and names the key that collided.
                uint32_t bits = shaderKeyBits(k);
                ASSERT_LT(bits, uint32_t(1) << shaderKeyBitCount);
                ASSERT_FALSE(seen[bits]) << describe(k);
                seen[bits] = true;
                ++keys;
            }
    EXPECT_EQ(size_t(512 * 45 * 45), keys);
}

TEST(GlStateKey, VertexLayoutsAndCounts)
{
    struct {
        VertexFormat format;
        uint32_t size;
        bool normals, texCoords;
    } const layouts[] = {
        {FormatXyz, 12, false, false},
        {FormatXyzNormal, 24, true, false},
        {FormatXyzTex1, 20, false, true},
        {FormatXyzNormalTex1, 32, true, true},
    };
    // Sizes are in bytes: 12 for three position floats, plus 12 for a normal and 8 for one pair of
    // texture coordinates, giving 24, 20 and 32.
    for (const auto& l : layouts) {
        const VertexLayout& got = vertexLayouts[vertexLayoutIndex(l.format)];
        EXPECT_EQ(l.size, got.size) << l.format;
        EXPECT_EQ(l.normals, got.normals) << l.format;
        EXPECT_EQ(l.texCoords, got.texCoords) << l.format;
    }
    struct {
        PrimitiveType type;
        uint32_t primitives, vertices;
    } const counts[] = {
        {PrimitivePointList, 7, 7},   {PrimitiveLineList, 7, 14}, {PrimitiveTriangleStrip, 7, 9},
        {PrimitiveTriangleFan, 7, 9}, {PrimitiveType(4), 7, 0}, // triangle lists are not drawn
    };
    // Seven primitives give 7 points, 14 line ends, or 9 vertices (n + 2) for a strip or fan; type
    // 4 gives 0.
    for (const auto& c : counts)
        EXPECT_EQ(c.vertices, vertexCountOf(c.type, c.primitives)) << c.type;
}

namespace {

// Row-vector convention: the translation sits in the fourth row, _41 to _43.
Matrix translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
Matrix scaling(float x, float y, float z)
{
    return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}
// A quarter turn about z taking x to y, row-vector convention.
constexpr Matrix quarterTurn{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// (x, y, z, 1)·m
std::vector<float> transformPoint(const Matrix& m, float x, float y, float z)
{
    // Multiplies the row (x, y, z, 1) by m, so the fourth row adds the translation.
    return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
            x * m._13 + y * m._23 + z * m._33 + m._43};
}

// Copies n floats so that an array uniform compares with EXPECT_EQ and prints on failure.
std::vector<float> values(const float* v, int n)
{
    return std::vector<float>(v, v + n);
}

} // namespace

TEST(GlStateKey, WorldViewAppliesTheWorldFirst)
{
    DeviceState state = defaultDeviceState();
    setStateTransform(state, TransformWorld, translation(1, 0, 0));
    setStateTransform(state, TransformView, quarterTurn);
    UniformValues u;
    deriveUniforms(state, 480, u);
    // Moved to (2, 0, 0) first, then turned to (0, 2, 0); the other order gives (1, 1, 0).
    EXPECT_EQ((std::vector<float>{0, 2, 0}), transformPoint(u.worldView, 1, 0, 0));
}

// Expected normal matrices are the inverse transpose of the world's upper 3×3, read as nine
// floats. Scaling by (2, 4, 0.5) gives (0.5, 0.25, 2) on the diagonal. A translation lies outside
// that 3×3 and leaves the identity.
TEST(GlStateKey, NormalMatrixUndoesScaling)
{
    struct {
        Matrix world;
        std::vector<float> normals;
    } const cases[] = {
        {identityMatrix, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {scaling(2, 4, 0.5f), {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2}},
        {translation(5, 6, 7), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {quarterTurn, {0, 1, 0, -1, 0, 0, 0, 0, 1}},     // a rotation is its own inverse transpose
        {scaling(1, 0, 1), {0, 0, 0, 0, 0, 0, 0, 0, 0}}, // singular: zero, never infinite
    };
    // Each case starts from the defaults, so only its world matrix differs.
    for (const auto& c : cases) {
        DeviceState state = defaultDeviceState();
        setStateTransform(state, TransformWorld, c.world);
        UniformValues u;
        deriveUniforms(state, 480, u);
        EXPECT_EQ(c.normals, values(u.normalMatrix, 9));
    }
}

TEST(GlStateKey, LightAndMaterialBecomeEyeSpaceProducts)
{
    DeviceState state = defaultDeviceState();
    Light light{};
    light.type = LightPoint;
    light.position = {1, 2, 3};
    light.range = 4;
    light.attenuation0 = 0.5f;
    light.attenuation1 = 0.25f;
    light.attenuation2 = 0.125f;
    light.diffuse = {0.5f, 0.5f, 1, 1};
    light.specular = {1, 0.5f, 0.25f, 1};
    light.ambient = {0.25f, 0.5f, 1, 1};
    Material material{};
    material.diffuse = {1, 0.5f, 0.5f, 0.75f};
    material.ambient = {1, 1, 0.5f, 1};
    material.specular = {0.5f, 1, 1, 1};
    material.emissive = {0.125f, 0.25f, 0.375f, 0.5f};
    material.power = 12;
    setStateLight(state, 0, light);
    setStateMaterial(state, material);
    setStateTransform(state, TransformView, translation(10, 0, -1));
    UniformValues u;
    deriveUniforms(state, 480, u);
    // The point light's position goes into eye space through the view: (1, 2, 3) translated by
    // (10, 0, -1) is (11, 2, 2).
    EXPECT_EQ((std::vector<float>{11, 2, 2}), values(u.lightPosition, 3));
    EXPECT_EQ(4.0f, u.lightRange);
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f}), values(u.attenuation, 3));
    // Alpha comes from the diffuse colour, as the lit vertex colour's does.
    EXPECT_EQ((std::vector<float>{0.125f, 0.25f, 0.375f, 0.75f}), values(u.emissive, 4));
    // Each product is light times material, channel by channel: ambient (0.25·1, 0.5·1, 1·0.5),
    // diffuse (0.5·1, 0.5·0.5, 1·0.5), specular (1·0.5, 0.5·1, 0.25·1).
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.5f}), values(u.ambientProduct, 3));
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.5f}), values(u.diffuseProduct, 3));
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.25f}), values(u.specularProduct, 3));
    EXPECT_EQ(12.0f, u.power);

    // A new view moves the light, which stays where it was in the world.
    setStateTransform(state, TransformView, quarterTurn);
    deriveUniforms(state, 480, u);
    // (1, 2, 3) times the quarter turn: x' = 2·(-1) = -2, y' = 1·1 = 1, and z stays 3.
    EXPECT_EQ((std::vector<float>{-2, 1, 3}), values(u.lightPosition, 3));
}

TEST(GlStateKey, TextureRowsTakeTranslationFromTheThirdRow)
{
    DeviceState state = defaultDeviceState();
    Matrix m = identityMatrix;
    m._11 = 2;
    m._21 = 3;
    m._12 = 5;
    m._22 = 7;
    m._31 = 0.25f;
    m._32 = 0.75f;
    m._41 = 100; // the fourth row is not used by two-component transforms
    m._42 = 200;
    setStateTransform(state, TransformTexture0, m);
    UniformValues u;
    deriveUniforms(state, 480, u);
    // Each row holds one column of the matrix: u' = 2u + 3v + 0.25 and v' = 5u + 7v + 0.75, with
    // _31 and _32 as the shift. The fourth row's 100 and 200 must not appear.
    EXPECT_EQ((std::vector<float>{2, 3, 0.25f}), values(u.texRowU, 3));
    EXPECT_EQ((std::vector<float>{5, 7, 0.75f}), values(u.texRowV, 3));
}

TEST(GlStateKey, PointSizesAndFactor)
{
    struct {
        const char* what;
        std::vector<std::pair<RenderState, uint32_t>> render;
        int backHeight;
        float pixelScale;
        float size;
        std::vector<float> scale, limits;
    } const cases[] = {
        {"defaults", {}, 480, 1, 1, {1, 0, 0}, {1, 64}},
        {"fixed size in pixels", {{RenderPointSize, floatBits(3)}}, 480, 1, 3, {1, 0, 0}, {1, 64}},
        {"scaled: a share of the back buffer's height",
         {{RenderPointScaleEnable, 1},
          {RenderPointSize, floatBits(0.125f)},
          {RenderPointScaleA, floatBits(0)},
          {RenderPointScaleB, floatBits(0.5f)},
          {RenderPointScaleC, floatBits(2)}},
         480,
         1,
         60,
         {0, 0.5f, 2},
         {1, 64}},
        {"scaled in the small back buffer",
         {{RenderPointScaleEnable, 1}, {RenderPointSize, floatBits(0.125f)}},
         60,
         1,
         7.5f,
         {1, 0, 0},
         {1, 64}},
        {"a lower cap", {{RenderPointSizeMax, floatBits(16)}}, 480, 1, 1, {1, 0, 0}, {1, 16}},
        // Drawn at twice the size, everything measured in pixels doubles, so
        // the picture looks the same: the fixed size, the scaled one (through
        // the height) and both limits.
        {"fixed size at twice the pixels", {{RenderPointSize, floatBits(3)}}, 960, 2, 6, {1, 0, 0}, {2, 128}},
        {"scaled at twice the pixels",
         {{RenderPointScaleEnable, 1}, {RenderPointSize, floatBits(0.125f)}},
         960,
         2,
         120,
         {1, 0, 0},
         {2, 128}},
        {"a lower cap at three times", {{RenderPointSizeMax, floatBits(16)}}, 1440, 3, 3, {1, 0, 0}, {3, 48}},
    };
    // The scaled size is a share of the back buffer height: 0.125 × 480 = 60, 0.125 × 60 = 7.5 and
    // 0.125 × 960 = 120, with pixelScale not applied on top. A fixed size and both limits are
    // multiplied by pixelScale, so 3 becomes 6 at twice and a cap of 16 becomes 48 at three times.
    // The scale triple is A, B and C as set, or (1, 0, 0) when none is set.
    for (const auto& c : cases) {
        DeviceState state = defaultDeviceState();
        for (auto [which, value] : c.render)
            setStateRender(state, which, value);
        UniformValues u;
        deriveUniforms(state, c.backHeight, u, c.pixelScale);
        EXPECT_EQ(c.size, u.pointSize) << c.what;
        EXPECT_EQ(c.scale, values(u.pointScale, 3)) << c.what;
        EXPECT_EQ(c.limits, values(u.pointLimits, 2)) << c.what;
    }

    DeviceState state = defaultDeviceState();
    // The factor word is read as ARGB bytes and divided by 255 into RGBA: red 0xFF gives 1, green
    // 0x40 gives 64/255, blue 0x00 gives 0, and alpha 0x80 gives 128/255.
    setStateRender(state, RenderTextureFactor, 0x80FF4000u);
    UniformValues u;
    deriveUniforms(state, 480, u);
    EXPECT_EQ((std::vector<float>{1, 64 / 255.0f, 0, 128 / 255.0f}), values(u.factor, 4));
}

TEST(GlStateKey, AChangeRaisesTheVersionsOfTheGroupsItTouches)
{
    // The view also raises lighting because the light's position is derived in eye space.
    // Blending, stage operations and the light switch raise no uniform group.
    struct {
        const char* what;
        void (*change)(DeviceState&);
        uint32_t groups; // bits of UniformGroup
    } const cases[] = {
        {"world", [](DeviceState& s) { setStateTransform(s, TransformWorld, identityMatrix); }, ChangeTransform},
        {"view moves the light", [](DeviceState& s) { setStateTransform(s, TransformView, identityMatrix); },
         ChangeTransform | ChangeLighting},
        {"projection", [](DeviceState& s) { setStateTransform(s, TransformProjection, identityMatrix); },
         ChangeTransform},
        {"texture matrix", [](DeviceState& s) { setStateTransform(s, TransformTexture0, identityMatrix); },
         ChangeTexture},
        {"material", [](DeviceState& s) { setStateMaterial(s, Material{}); }, ChangeLighting},
        {"light", [](DeviceState& s) { setStateLight(s, 0, Light{}); }, ChangeLighting},
        {"point size", [](DeviceState& s) { setStateRender(s, RenderPointSize, floatBits(2)); }, ChangePoint},
        {"point scaling", [](DeviceState& s) { setStateRender(s, RenderPointScaleEnable, 1); }, ChangePoint},
        {"point cap", [](DeviceState& s) { setStateRender(s, RenderPointSizeMax, floatBits(8)); }, ChangePoint},
        {"factor", [](DeviceState& s) { setStateRender(s, RenderTextureFactor, 0); }, ChangeFactor},
        {"blending is no uniform", [](DeviceState& s) { setStateRender(s, RenderAlphaBlendEnable, 1); }, 0},
        {"a stage operation is in the key", [](DeviceState& s) { setStateStage(s, StageColorOp, OpDisable); }, 0},
        {"light switch is in the key", [](DeviceState& s) { setStateLightEnable(s, 0, true); }, 0},
    };
    // A first derive on the fresh state must clear every uniform change bit, so the second derive
    // sees only this case's change. Each group's version then rises by exactly 1 when its bit is
    // in groups and stays put otherwise.
    for (const auto& c : cases) {
        DeviceState state = defaultDeviceState();
        UniformValues u;
        deriveUniforms(state, 480, u);
        EXPECT_EQ(0u, state.changed & ChangeUniforms) << c.what;
        uint32_t before[GroupCount];
        std::copy(u.version, u.version + GroupCount, before);
        c.change(state);
        deriveUniforms(state, 480, u);
        for (uint32_t g = 0; g < GroupCount; ++g)
            EXPECT_EQ(before[g] + ((c.groups >> g) & 1), u.version[g]) << c.what << ", group " << g;
    }
}

TEST(GlStateKey, FixedStagesFollowTheirStates)
{
    DeviceState state = defaultDeviceState();
    // A fresh device draws unblended with one/zero factors, culls back faces, repeats texture
    // coordinates and magnifies with nearest sampling.
    FixedStages fresh = fixedStagesFor(state);
    EXPECT_FALSE(fresh.blend);
    EXPECT_EQ(uint32_t(BlendOne), fresh.sourceBlend);
    EXPECT_EQ(uint32_t(BlendZero), fresh.destBlend);
    EXPECT_EQ(FaceCullBack, fresh.cull);
    EXPECT_EQ(SamplerRepeat, fresh.wrapU);
    EXPECT_EQ(SamplerNearest, fresh.magFilter);

    struct {
        uint32_t mode;
        FaceCull cull;
    } const culls[] = {{CullCcw, FaceCullBack}, {CullCw, FaceCullFront}, {CullNone, FaceCullNone}};
    // changed is cleared before each setting, so each cull mode must raise only ChangeCull.
    // Counter-clockwise culling maps to back faces and clockwise to front faces.
    for (const auto& c : culls) {
        state.changed = 0;
        setStateRender(state, RenderCullMode, c.mode);
        EXPECT_EQ(uint32_t(ChangeCull), state.changed) << c.mode;
        EXPECT_EQ(c.cull, fixedStagesFor(state).cull) << c.mode;
    }

    state.changed = 0;
    // The three blend states set together raise the single ChangeBlend bit and nothing else.
    setStateRender(state, RenderAlphaBlendEnable, 1);
    setStateRender(state, RenderSrcBlend, BlendSrcAlpha);
    setStateRender(state, RenderDestBlend, BlendInvSrcAlpha);
    EXPECT_EQ(uint32_t(ChangeBlend), state.changed);
    FixedStages text = fixedStagesFor(state);
    EXPECT_TRUE(text.blend);
    EXPECT_EQ(uint32_t(BlendSrcAlpha), text.sourceBlend);
    EXPECT_EQ(uint32_t(BlendInvSrcAlpha), text.destBlend);

    state.changed = 0;
    // Only V's address mode and the minifying filter change. U keeps repeating and magnification
    // stays nearest, so each sampler field follows its own state.
    setStateStage(state, StageAddressV, AddressClamp);
    setStateStage(state, StageMinFilter, FilterLinear);
    EXPECT_EQ(uint32_t(ChangeSampler), state.changed);
    FixedStages sampled = fixedStagesFor(state);
    EXPECT_EQ(SamplerRepeat, sampled.wrapU);
    EXPECT_EQ(SamplerClamp, sampled.wrapV);
    EXPECT_EQ(SamplerNearest, sampled.magFilter);
    EXPECT_EQ(SamplerLinear, sampled.minFilter);
}

TEST(GlStateKey, StatesOutOfRangeAreIgnored)
{
    DeviceState state = defaultDeviceState();
    DeviceState before = state;
    // Both copies have changed zeroed, so the check below starts with no change bit set.
    state.changed = before.changed = 0;
    // RenderStateCount and StageStateCount lie past the valid indices. The setters must leave both
    // arrays byte-identical and raise no change bit.
    setStateRender(state, RenderStateCount, 5);
    setStateStage(state, StageStateCount, 5);
    EXPECT_EQ(0, std::memcmp(before.renderStates, state.renderStates, sizeof state.renderStates));
    EXPECT_EQ(0, std::memcmp(before.stageStates, state.stageStates, sizeof state.stageStates));
    EXPECT_EQ(0u, state.changed);
}
