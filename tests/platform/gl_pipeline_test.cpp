// Small fixed scenes drawn through the GL device, checked against the
// fixed-function formulas the passes depend on.
#include <cmath>

#include "gl_fixture.h"

namespace {

// Five floats, 20 bytes, the layout these tests draw with FormatXyzTex1 and sizeof(TexVertex) as
// stride: position, then u and v.
struct TexVertex {
    float x, y, z, u, v;
};

// Position, then normal, drawn with FormatXyzNormal and sizeof(LitVertex) as stride.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// Position, normal, then u and v, the layout drawn with FormatXyzNormalTex1.
struct FaceVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// clip x = x, clip y = 1.5 y, clip z = 0, clip w = z + 1.
constexpr Matrix sceneProjection{1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};

// A quad over the whole back buffer with the identity transforms, u, v from 0 to 1.
constexpr TexVertex screenQuad[4] = {
    {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};

int channel(float c)
{
    // Clamps to [0, 1] before scaling and rounds to nearest: 0.4 gives 102, 1.2 gives 255 and -0.1
    // gives 0.
    return int(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f));
}

Rgb rgbOf(float r, float g, float b)
{
    return {channel(r), channel(g), channel(b)};
}

Rgb rgbOf(uint32_t argb)
{
    // Drops the alpha byte of an ARGB value: 0xFF102030 gives (16, 32, 48).
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// The 8-bit value a 5- or 6-bit channel stands for.
int expand(int value, int bits)
{
    // Scales by the channel's top value and rounds: 31 of 5 bits gives 255, and 32 of 6 bits gives
    // lround(129.52) = 130.
    return int(std::lround(value * 255.0 / ((1 << bits) - 1)));
}

Rgb rgbOf565(uint16_t texel)
{
    // Red is bits 11-15, green bits 5-10 and blue bits 0-4. For example, 0xFBE0 gives red 31 →
    // 255, green 31 of 63 → 125, and blue 0.
    return {expand(texel >> 11, 5), expand((texel >> 5) & 63, 6), expand(texel & 31, 5)};
}

Material emissiveMaterial(float r, float g, float b)
{
    // Every other field stays zero, specular and power included, so only the emissive term is set.
    Material m{};
    m.emissive = {r, g, b, 0};
    return m;
}

} // namespace

// Each test starts with a black back buffer, a begun scene and culling off, and calls readBack
// before checking pixels.
class GlPipelineTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        // GTEST_SKIP in the base SetUp only leaves that function. The device may then be null, so
        // this SetUp must stop before using it.
        if (IsSkipped())
            return;
        device->clear(0);
        ASSERT_TRUE(device->beginScene());
        // Without culling, quads and fans draw however their corners wind. Only the culling test
        // sets a mode.
        device->setRenderState(RenderCullMode, CullNone);
    }

    // A texture filled with texels, row after row.
    Texture* makeTexture(int w, int h, TextureFormat format, const std::vector<uint16_t>& texels)
    {
        Texture* texture = device->createTexture(w, h, format);
        EXPECT_NE(nullptr, texture);
        LockedRect locked{};
        EXPECT_TRUE(device->lockTexture(texture, locked));
        // Rows are copied one at a time because locked.pitch, the byte step between rows, may
        // exceed w * 2. The texels vector must hold w * h values.
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[size_t(y * w)], size_t(w) * 2);
        device->unlockTexture(texture);
        return texture;
    }

    void drawScreenQuad()
    {
        // The format is set on every call, so a quad drawn after a FormatXyz draw still reads u
        // and v.
        device->setVertexFormat(FormatXyzTex1);
        device->drawPrimitiveUp(PrimitiveTriangleStrip, 2, screenQuad, sizeof(TexVertex));
    }

    // The width in pixels of the run of non-black pixels through (x, y) along the row.
    int runWidth(int x, int y)
    {
        auto lit = [&](int px) {
            Rgb c = pixel(px, y);
            return c.r + c.g + c.b > 0;
        };
        // A black start pixel gives 0. Otherwise the run grows both ways up to the buffer's edges,
        // so lit pixels 304 to 335 give 32. It reads the pixels from the last readBack.
        if (!lit(x))
            return 0;
        int left = x, right = x;
        while (left > 0 && lit(left - 1))
            --left;
        while (right < width - 1 && lit(right + 1))
            ++right;
        return right - left + 1;
    }
};

TEST_F(GlPipelineTest, PointSpriteSizeFollowsDistanceAndStopsAtTheLimit)
{
    struct Case {
        bool scale;
        float size, a, b, c, z;
        float maximum; // 0 leaves the default limit
        int expected;  // pixels across
    };
    // With scaling on, the expected widths follow 480 × size / sqrt(a + b d + c d²), with d the
    // eye distance z, capped at the limit. The third case gives 20√2 / √(0.5 × 4) = 20 pixels. The
    // ball gives 60 / √0.015 ≈ 490, cut to 64.
    const Case cases[] = {
        {true, 32.0f / 480.0f, 1, 0, 0, 3, 0, 32},                                 // fixed screen size
        {true, 0.125f, 0, 0.005f, 0, 3, 0, 64},                                    // the ball: at the limit
        {true, 20.0f / 480.0f * std::sqrt(0.5f * 4.0f), 0, 0.5f, 0, 4, 0, 20},     // falls with sqrt(d)
        {true, 12.0f / 480.0f * std::sqrt(1.0f + 2.0f + 4.0f), 1, 1, 1, 2, 0, 12}, // all three factors
        {true, 0.5f, 1, 0, 0, 3, 40, 40},                                          // a lowered limit
        {false, 24.0f, 1, 0, 0, 3, 0, 24},                                         // size in pixels
    };
    Texture* white = makeTexture(2, 2, TextureR5G6B5, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    device->setTransform(TransformProjection, sceneProjection);
    device->setTexture(white);
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    device->setVertexFormat(FormatXyz);
    device->setRenderState(RenderPointSpriteEnable, 1);
    for (const Case& c : cases) {
        device->clear(0);
        device->setRenderState(RenderPointScaleEnable, c.scale);
        device->setRenderState(RenderPointSize, floatBits(c.size));
        device->setRenderState(RenderPointScaleA, floatBits(c.a));
        device->setRenderState(RenderPointScaleB, floatBits(c.b));
        device->setRenderState(RenderPointScaleC, floatBits(c.c));
        // The limit is set in every case, so the lowered 40 does not carry into the next case.
        device->setRenderState(RenderPointSizeMax, floatBits(c.maximum > 0 ? c.maximum : 64.0f));
        // The point sits on the view axis, so through sceneProjection its sprite centres on pixel
        // (320, 240).
        const float point[3] = {0, 0, c.z};
        device->drawPrimitiveUp(PrimitivePointList, 1, point, 12);
        readBack();
        EXPECT_NEAR(c.expected, runWidth(320, 240), 1) << "case with size " << c.size << " at z " << c.z;
    }
}

TEST_F(GlPipelineTest, SpriteShowsTheWholeTextureAcrossThePoint)
{
    // Left half red, right half green: the sprite's left and right edges show them.
    Texture* halves = makeTexture(2, 1, TextureR5G6B5, {0xF800, 0x07E0});
    device->setTexture(halves);
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    device->setVertexFormat(FormatXyz);
    device->setRenderState(RenderPointSpriteEnable, 1);
    device->setRenderState(RenderPointSize, floatBits(32.0f));
    const float point[3] = {0, 0, 0.5f};
    device->drawPrimitiveUp(PrimitivePointList, 1, point, 12);
    // At 32 pixels the sprite covers about columns 304 to 335 of row 240. Column 310 lies in its
    // red half, 330 in its green half, and 360 outside it.
    readBack();
    EXPECT_TRUE(near(pixel(310, 240), Rgb{255, 0, 0}, 1)) << pixel(310, 240);
    EXPECT_TRUE(near(pixel(330, 240), Rgb{0, 255, 0}, 1)) << pixel(330, 240);
    EXPECT_TRUE(near(pixel(360, 240), Rgb{0, 0, 0}, 0)) << pixel(360, 240);
}

TEST_F(GlPipelineTest, AdditiveBlendAddsTheGlowTexel)
{
    // Texels of the glow picture: its centre, a dim ring texel and black.
    const uint16_t texels[4] = {0xFBE0, 0x1040, 0x0000, 0x7BE0};
    // Row 0 of the 2x2 texture lands at the top of the screen, because v is 0 where y is 1. The
    // texels therefore fill the quadrants in the order of places, each sampled at its quadrant's
    // centre.
    Texture* glow = makeTexture(2, 2, TextureR5G6B5, {texels[0], texels[1], texels[2], texels[3]});
    const uint32_t background = 0xFF102030u;
    device->clear(background);
    device->setTexture(glow);
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    device->setRenderState(RenderAlphaBlendEnable, 1);
    device->setRenderState(RenderSrcBlend, BlendOne);
    device->setRenderState(RenderDestBlend, BlendOne);
    drawScreenQuad();
    readBack();
    const int places[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    Rgb back = rgbOf(background);
    for (int i = 0; i < 4; ++i) {
        Rgb t = rgbOf565(texels[i]);
        // BlendOne on both sides adds the texel to the background, saturating at 255. The centre
        // texel (255, 125, 0) over (16, 32, 48) expects (255, 157, 48).
        Rgb expected{std::min(255, back.r + t.r), std::min(255, back.g + t.g), std::min(255, back.b + t.b)};
        Rgb got = pixel(places[i][0], places[i][1]);
        EXPECT_TRUE(near(got, expected, 1)) << "texel " << i << ": " << got << " expected " << expected;
    }
}

TEST_F(GlPipelineTest, SourceColourBlendSquaresTheSource)
{
    struct Case {
        float src[3];
        uint32_t destination;
    };
    // Each case blends an emissive source s over a cleared destination d as s·s + d·(1 − s). The
    // first case shows the squaring: blue 0.25 becomes 64/255, which squared is about 0.063, or
    // 16.
    const Case cases[] = {
        {{0.01f, 0.01f, 0.25f}, 0xFF000000u},
        {{0.5f, 0.25f, 1.0f}, 0xFF808080u},
        {{0.9f, 0.0f, 0.3f}, 0xFF20C0FFu},
    };
    device->setTextureStageState(StageColorOp, OpSelectArg1); // names the texture; none is bound
    device->setRenderState(RenderAlphaBlendEnable, 1);
    device->setRenderState(RenderSrcBlend, BlendSrcColor);
    device->setRenderState(RenderDestBlend, BlendInvSrcColor);
    for (const Case& c : cases) {
        device->clear(c.destination);
        device->setMaterial(emissiveMaterial(c.src[0], c.src[1], c.src[2]));
        drawScreenQuad();
        readBack();
        Rgb d = rgbOf(c.destination);
        const int dst[3] = {d.r, d.g, d.b};
        float out[3];
        for (int k = 0; k < 3; ++k) {
            // The source reaches the blender as an 8-bit value.
            float s = float(channel(c.src[k])) / 255.0f;
            // For s = 0.5 over 0x80, s is 128/255, so 0.252 + 0.502 × 0.498 ≈ 0.502, which expects
            // 128.
            out[k] = s * s + float(dst[k]) / 255.0f * (1 - s);
        }
        Rgb expected = rgbOf(out[0], out[1], out[2]);
        EXPECT_TRUE(near(pixel(320, 240), expected, 2)) << pixel(320, 240) << " expected " << expected;
    }
}

TEST_F(GlPipelineTest, WithoutTextureTheLitColourPassesThrough)
{
    // The texture factor is set far from the emissive colour, so an op that mixed it in would move
    // the pixel out of tolerance. With no texture bound, all four ops must give (51, 153, 102).
    const uint32_t colourOps[] = {OpSelectArg1, OpModulate, OpBlendFactorAlpha, OpDisable};
    device->setMaterial(emissiveMaterial(0.2f, 0.6f, 0.4f));
    device->setRenderState(RenderTextureFactor, 0x80FF0000u);
    for (uint32_t op : colourOps) {
        device->clear(0);
        device->setTextureStageState(StageColorOp, op);
        drawScreenQuad();
        readBack();
        EXPECT_TRUE(near(pixel(100, 100), rgbOf(0.2f, 0.6f, 0.4f), 1)) << "op " << op << ": " << pixel(100, 100);
    }
    // With lighting off the vertex colour is opaque white.
    device->setRenderState(RenderLighting, 0);
    // Without lighting the white must win, even though the emissive material is still set.
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    drawScreenQuad();
    readBack();
    EXPECT_TRUE(near(pixel(100, 100), Rgb{255, 255, 255}, 0)) << pixel(100, 100);
}

TEST_F(GlPipelineTest, StageOperationsCombineTextureFactorAndLitColour)
{
    struct Case {
        uint32_t op, arg1, arg2;
        uint32_t factor;
        Rgb expected;
    };
    // Texel (255, 0, 255) from 0xF81F; lit colour (0.4, 0.4, 0.4) = 102.
    const Case cases[] = {
        {OpSelectArg1, ArgTexture, ArgCurrent, 0xFF00FF00u, {255, 0, 255}},
        {OpSelectArg2, ArgTexture, ArgTFactor, 0xFF00FF00u, {0, 255, 0}},
        {OpSelectArg2, ArgTexture, ArgDiffuse, 0xFF00FF00u, {102, 102, 102}},
        {OpModulate, ArgTexture, ArgTFactor, 0xFF80FF40u, {128, 0, 64}},
        {OpModulate, ArgTexture, ArgCurrent, 0xFF000000u, {102, 0, 102}},
        // texel * alpha + factor * (1 - alpha), alpha 0x40 from the factor
        {OpBlendFactorAlpha, ArgTexture, ArgTFactor, 0x4000FF00u, {64, 191, 64}},
        {OpDisable, ArgTexture, ArgTFactor, 0xFF00FF00u, {102, 102, 102}},
    };
    Texture* magenta = makeTexture(1, 1, TextureR5G6B5, {0xF81F});
    device->setTexture(magenta);
    device->setMaterial(emissiveMaterial(0.4f, 0.4f, 0.4f));
    // The op and both arguments are set in every case, so none carries into the next. Modulating
    // the texel by factor (0x80, 0xFF, 0x40) gives (128, 0, 64). Blending by factor alpha 0x40 ≈
    // 0.251 gives red 255 × 0.251 = 64 and green 255 × 0.749 = 191.
    for (const Case& c : cases) {
        device->clear(0);
        device->setTextureStageState(StageColorOp, c.op);
        device->setTextureStageState(StageColorArg1, c.arg1);
        device->setTextureStageState(StageColorArg2, c.arg2);
        device->setRenderState(RenderTextureFactor, c.factor);
        drawScreenQuad();
        readBack();
        EXPECT_TRUE(near(pixel(320, 240), c.expected, 2))
            << "op " << c.op << ": " << pixel(320, 240) << " expected " << c.expected;
    }
}

TEST_F(GlPipelineTest, TextStatesCutGlyphsOutInTheFactorColour)
{
    // A 2x1 glyph: left texel ink (opaque white), right texel clear.
    Texture* glyph = makeTexture(2, 1, TextureA1R5G5B5, {0xFFFF, 0x0000});
    const uint32_t background = 0xFF406080u;
    device->clear(background);
    device->setTexture(glyph);
    device->setTextureStageState(StageColorOp, OpModulate);
    device->setTextureStageState(StageColorArg2, ArgTFactor);
    device->setTextureStageState(StageAlphaOp, OpSelectArg1);
    device->setTextureStageState(StageAlphaArg1, ArgTexture);
    // Modulating the white ink by the factor gives the factor's colour. The factor's alpha 0x00
    // has no effect, because alpha comes from the texture, whose top bit is 1 on the left and 0 on
    // the right.
    device->setRenderState(RenderTextureFactor, 0x00FFC020u);
    device->setRenderState(RenderAlphaBlendEnable, 1);
    device->setRenderState(RenderSrcBlend, BlendSrcAlpha);
    device->setRenderState(RenderDestBlend, BlendInvSrcAlpha);
    drawScreenQuad();
    readBack();
    // Alpha 1 replaces the background with (0xFF, 0xC0, 0x20), while alpha 0 leaves the background
    // as it was.
    EXPECT_TRUE(near(pixel(160, 240), Rgb{0xFF, 0xC0, 0x20}, 1)) << pixel(160, 240);
    EXPECT_TRUE(near(pixel(480, 240), rgbOf(background), 1)) << pixel(480, 240);

    // The menu backdrop: alpha from the factor, black at 0x20 darkens what is behind.
    device->setTextureStageState(StageAlphaArg1, ArgTFactor);
    // The colour stays texel × factor, now black, so the source adds nothing and the background
    // keeps 1 − 32/255 of itself.
    device->setRenderState(RenderTextureFactor, 0x20000000u);
    // There is no clear before this draw. The right half still holds the background from the first
    // draw, and the expected value is built from it.
    drawScreenQuad();
    readBack();
    Rgb back = rgbOf(background);
    float keep = 1.0f - 32.0f / 255.0f;
    // (64, 96, 128) × 0.8745 gives (56, 84, 112).
    Rgb expected{int(std::lround(back.r * keep)), int(std::lround(back.g * keep)), int(std::lround(back.b * keep))};
    EXPECT_TRUE(near(pixel(480, 240), expected, 1)) << pixel(480, 240) << " expected " << expected;
}

TEST_F(GlPipelineTest, TextureTransformTakesTranslationFromTheThirdRow)
{
    // 4x4 texels, one white texel at column 1, row 2; clamp addressing, point filtering.
    std::vector<uint16_t> texels(16, 0);
    // Rows are four texels long, so row 2, column 1 is index 9.
    texels[2 * 4 + 1] = 0xFFFF;
    Texture* spot = makeTexture(4, 4, TextureR5G6B5, texels);
    device->setTexture(spot);
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    device->setTextureStageState(StageAddressU, AddressClamp);
    device->setTextureStageState(StageAddressV, AddressClamp);
    device->setTextureStageState(StageTextureTransformFlags, TextureTransformCount2);
    // u' = c u + _31, v' = c v + _32 over a quad whose u, v run from -0.5 to 0.5.
    const float c = 0.5f, tu = 0.4f, tv = 0.55f;
    Matrix m{};
    m._11 = m._22 = c;
    m._31 = tu;
    m._32 = tv;
    m._44 = 1;
    // At the centre pixel (320, 240), u' ≈ 0.4004 and v' ≈ 0.5505, giving texel coordinates 1.60
    // and 2.20, inside the white texel.
    device->setTransform(TransformTexture0, m);
    const FaceVertex face[4] = {{-1, -1, 0.5f, 0, 0, 1, -0.5f, 0.5f},
                                {-1, 1, 0.5f, 0, 0, 1, -0.5f, -0.5f},
                                {1, -1, 0.5f, 0, 0, 1, 0.5f, 0.5f},
                                {1, 1, 0.5f, 0, 0, 1, 0.5f, -0.5f}};
    device->setVertexFormat(FormatXyzNormalTex1);
    device->drawPrimitiveUp(PrimitiveTriangleStrip, 2, face, sizeof(FaceVertex));
    readBack();
    // Screen x runs with u from -0.5 to 0.5, screen y (down) with v likewise.
    for (int y = 4; y < 480; y += 8)
        for (int x = 4; x < 640; x += 8) {
            float u = c * ((x + 0.5f) / 640.0f - 0.5f) + tu;
            float v = c * ((y + 0.5f) / 480.0f - 0.5f) + tv;
            float fu = u * 4.0f, fv = v * 4.0f;
            // Skip pixels that sample close to a texel edge.
            if (std::fabs(fu - std::round(fu)) < 0.05f || std::fabs(fv - std::round(fv)) < 0.05f)
                continue;
            // The white texel spans texel coordinates 1 to 2 across and 2 to 3 down.
            bool inside = fu > 1 && fu < 2 && fv > 2 && fv < 3;
            Rgb expected = inside ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
            // Samples every eighth pixel at offset 4. ASSERT stops at the first wrong pixel
            // instead of reporting a whole grid of them.
            ASSERT_TRUE(near(pixel(x, y), expected, 0)) << pixel(x, y) << " at " << x << "," << y;
        }
}

TEST_F(GlPipelineTest, LinearFilteringBlendsNeighbouringTexels)
{
    Texture* pair = makeTexture(2, 1, TextureR5G6B5, {0x0000, 0xFFFF});
    device->setTexture(pair);
    device->setTextureStageState(StageColorOp, OpSelectArg1);
    // Clamp keeps the left edge from wrapping to the white texel. With wrap, pixel 0 at u ≈ 0.0008
    // would blend in nearly half white instead of staying black.
    device->setTextureStageState(StageAddressU, AddressClamp);
    drawScreenQuad();
    readBack();
    // Before any filter state is set, pixel 319, with u just below 0.5, must show texel 0 unmixed.
    EXPECT_TRUE(near(pixel(319, 240), Rgb{0, 0, 0}, 0)) << pixel(319, 240);
    device->setTextureStageState(StageMagFilter, FilterLinear);
    device->setTextureStageState(StageMinFilter, FilterLinear);
    // At pixel 320, u = 320.5/640 and the texel coordinate u × 2 − 0.5 is 0.502, so the pixel is
    // 0.502 white, or 128.
    drawScreenQuad();
    readBack();
    // Half way across the quad sits half way between the two texel centres.
    EXPECT_TRUE(near(pixel(320, 240), Rgb{128, 128, 128}, 2)) << pixel(320, 240);
    EXPECT_TRUE(near(pixel(0, 240), Rgb{0, 0, 0}, 1)) << pixel(0, 240);
}

TEST_F(GlPipelineTest, OnlyGeometryInFrontOfTheCentreOfProjectionIsDrawn)
{
    device->setTransform(TransformProjection, sceneProjection);
    device->setMaterial(emissiveMaterial(1, 1, 1));
    device->setVertexFormat(FormatXyz);
    // The 8-pixel point covers the centre pixel that is checked below.
    device->setRenderState(RenderPointSize, floatBits(8.0f));
    struct Case {
        float z;
        bool drawn;
    };
    // Through sceneProjection, w = z + 1. A z of 0, -0.5 or 3 gives w of 1, 0.5 or 4, and the
    // point is drawn. A z of -1.5 or -4 gives w below zero and must be dropped, even though x / w
    // still lands at the centre.
    const Case cases[] = {{0.0f, true}, {-0.5f, true}, {3.0f, true}, {-1.5f, false}, {-4.0f, false}};
    for (const Case& c : cases) {
        device->clear(0);
        const float point[3] = {0, 0, c.z};
        device->drawPrimitiveUp(PrimitivePointList, 1, point, 12);
        readBack();
        EXPECT_EQ(c.drawn, pixel(320, 240).r == 255) << "z " << c.z;
    }
}

// The lit colour of one vertex: emissive plus the point light's specular term.
TEST_F(GlPipelineTest, PointLightSpecularFollowsRangeAndAttenuation)
{
    struct Case {
        float lightPosition[3];
        float normal[3];
        float scale; // world scale along the normal's axis (z)
        float range;
    };
    // In the first case the light is at (0, 0, 1) with d = 1, and the half vector points along -z.
    // So n·h = 1 and strength = 1 / 0.5 = 2. Specular (0.3, 0.8, 1.0 after the cap) plus emissive
    // expects about (89, 230, 255).
    const Case cases[] = {
        {{0, 0, -1.0f}, {0, 0, -1}, 1, 2}, // light between the eye and the surface
        {{0.3f, 0.2f, -1.2f}, {0, 0, -1}, 1, 2}, {{0.1f, 0, -0.6f}, {0, 0, -1}, 1, 2}, // close: more than white in blue
        {{0, 0, -2.5f}, {0, 0, -1}, 1, 2},    // beyond the range: emissive only
        {{0, 0, 0.5f}, {0, 0, -1}, 1, 2},     // behind the surface
        {{0, 0, -1.0f}, {0, 0, -1}, 0.5f, 2}, // scaled world: the normal is not renormalised
    };
    Material material{};
    material.emissive = {0.05f, 0.1f, 0.2f, 0};
    material.specular = {0.5f, 1, 1, 0};
    material.power = 0.5f;
    Light light{};
    light.type = LightPoint;
    light.specular = {0.3f, 0.4f, 0.8f, 0};
    light.attenuation2 = 0.5f;
    device->setMaterial(material);
    device->lightEnable(0, true);
    device->setRenderState(RenderSpecularEnable, 1);
    device->setRenderState(RenderPointSize, floatBits(6.0f));
    device->setVertexFormat(FormatXyzNormal);
    device->setTransform(TransformProjection, sceneProjection);
    // The eye sits at the origin, the surface point 2 units ahead.
    const float p[3] = {0, 0, 2};
    for (const Case& c : cases) {
        device->clear(0);
        // Light positions are given relative to the surface point and shifted here by its z.
        light.position = {c.lightPosition[0], c.lightPosition[1], p[2] + c.lightPosition[2]};
        light.range = c.range;
        device->setLight(0, light);
        Matrix world = identityMatrix;
        world._33 = c.scale;
        device->setTransform(TransformWorld, world);
        // Dividing z by the scale undoes the world's z scale, so the point lands at z = 2 in every
        // case.
        const LitVertex vertex{p[0], p[1], p[2] / c.scale, c.normal[0], c.normal[1], c.normal[2]};
        device->drawPrimitiveUp(PrimitivePointList, 1, &vertex, sizeof(vertex));
        readBack();

        float l[3] = {light.position.x - p[0], light.position.y - p[1], light.position.z - p[2]};
        float d = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        // The expected normal is divided by the scale, not renormalised. Scale 0.5 gives (0, 0,
        // -2), so n·h becomes 2 and the specular term grows by √2.
        float n[3] = {c.normal[0], c.normal[1], c.normal[2] / c.scale};
        float spec[3] = {0, 0, 0};
        float nl = (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / d;
        // Specular counts only within the range and with the light on the normal's side. The range
        // case has d = 2.5 > 2, and the behind case has n·l / d = -1.
        if (d <= c.range && nl > 0) {
            float v[3] = {-p[0], -p[1], -p[2]};
            float vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            float h[3];
            for (int k = 0; k < 3; ++k)
                h[k] = l[k] / d + v[k] / vl;
            float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
            float nh = (n[0] * h[0] + n[1] * h[1] + n[2] * h[2]) / hl;
            // Only attenuation2 is set, so attenuation is 1 / (0.5 d²). A power of 0.5 takes the
            // square root of n·h.
            float strength = 1.0f / (0.5f * d * d) * std::pow(std::fmax(nh, 0.0f), 0.5f);
            // Each channel is capped at 1 before the emissive is added. channel() then caps the
            // sum, which is how the close cases go past white in blue.
            spec[0] = std::fmin(1.0f, strength * 0.5f * 0.3f);
            spec[1] = std::fmin(1.0f, strength * 1.0f * 0.4f);
            spec[2] = std::fmin(1.0f, strength * 1.0f * 0.8f);
        }
        Rgb expected = rgbOf(0.05f + spec[0], 0.1f + spec[1], 0.2f + spec[2]);
        EXPECT_TRUE(near(pixel(320, 240), expected, 2))
            << "light at z " << c.lightPosition[2] << ": " << pixel(320, 240) << " expected " << expected;
    }
}

TEST_F(GlPipelineTest, LightOffOrSpecularOffLeavesTheEmissiveColour)
{
    Material material{};
    material.emissive = {0.3f, 0.2f, 0.1f, 0};
    material.specular = {1, 1, 1, 0};
    material.power = 1;
    Light light{};
    light.type = LightPoint;
    light.specular = {1, 1, 1, 0};
    light.attenuation0 = 1;
    light.range = 10;
    light.position = {0, 0, 1};
    device->setMaterial(material);
    device->setLight(0, light);
    device->setRenderState(RenderPointSize, floatBits(6.0f));
    device->setVertexFormat(FormatXyzNormal);
    device->setTransform(TransformProjection, sceneProjection);
    const LitVertex vertex{0, 0, 2, 0, 0, -1};
    struct Case {
        bool lightOn, specularOn;
        Rgb expected;
    };
    // The light is 1 unit in front of the surface, with attenuation0 = 1 and full specular. n·h =
    // 1 gives specular 1 in each channel, which together with the emissive saturates to white.
    const Case cases[] = {
        {true, true, {255, 255, 255}},
        {false, true, rgbOf(0.3f, 0.2f, 0.1f)},
        {true, false, rgbOf(0.3f, 0.2f, 0.1f)},
    };
    for (const Case& c : cases) {
        device->clear(0);
        // Light 0 keeps the same settings; only its enable and the specular switch change between
        // cases.
        device->lightEnable(0, c.lightOn);
        device->setRenderState(RenderSpecularEnable, c.specularOn);
        device->drawPrimitiveUp(PrimitivePointList, 1, &vertex, sizeof(vertex));
        readBack();
        EXPECT_TRUE(near(pixel(320, 240), c.expected, 1)) << pixel(320, 240) << " expected " << c.expected;
    }
}

TEST_F(GlPipelineTest, LinesStripsAndFansFromMemoryWithAnyStride)
{
    device->setMaterial(emissiveMaterial(1, 1, 1));
    // Padded vertices: the device must step by the stride, not the format's size.
    struct Padded {
        float x, y, z, pad;
    };
    // The three fan triangles run from the centre: lower, right and upper. The left triangle,
    // between the last corner and the first, would need a fourth, so the left stays open. A pad of
    // 9 read as a coordinate would misplace the corners.
    const Padded fan[5] = {{0, 0, 0.5f, 9},
                           {-0.5f, -0.5f, 0.5f, 9},
                           {0.5f, -0.5f, 0.5f, 9},
                           {0.5f, 0.5f, 0.5f, 9},
                           {-0.5f, 0.5f, 0.5f, 9}};
    device->setVertexFormat(FormatXyz);
    device->drawPrimitiveUp(PrimitiveTriangleFan, 3, fan, sizeof(Padded));
    // Through the middle of pixel row 455 (counted from the top).
    const float line[6] = {-1, 24.5f / 240.0f - 1, 0.5f, 1, 24.5f / 240.0f - 1, 0.5f};
    // A stride of 12 is three floats. Row 455 from the top is y = 1 − 455.5 / 240 in device units,
    // which equals 24.5 / 240 − 1.
    device->drawPrimitiveUp(PrimitiveLineList, 1, line, 12);
    readBack();
    EXPECT_EQ(255, pixel(320, 300).r); // the fan's lower triangle
    EXPECT_EQ(255, pixel(440, 240).r); // its right triangle
    EXPECT_EQ(255, pixel(320, 200).r); // its upper triangle
    EXPECT_EQ(0, pixel(200, 240).r);   // the fan stays open on the left
    // Most of the row must be lit, with room for the line's ends. Two rows up must stay black,
    // showing the line does not spread.
    EXPECT_GE(runWidth(320, 455), 600);
    EXPECT_EQ(0, runWidth(320, 453));
}

TEST_F(GlPipelineTest, CullingFollowsTheWindingOnScreen)
{
    device->setMaterial(emissiveMaterial(1, 1, 1));
    device->setVertexFormat(FormatXyz);
    // Clockwise on screen: top left, top right, bottom left.
    const float clockwise[9] = {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f};
    struct Case {
        uint32_t mode;
        bool drawn;
    };
    // The triangle winds clockwise on screen, so CullCcw keeps it and CullCw drops it.
    const Case cases[] = {{CullCcw, true}, {CullCw, false}, {CullNone, true}};
    for (const Case& c : cases) {
        device->clear(0);
        device->setRenderState(RenderCullMode, c.mode);
        device->drawPrimitiveUp(PrimitiveTriangleFan, 1, clockwise, 12);
        readBack();
        // Pixel (240, 200) sits at (-0.25, 0.17) in device units, inside the triangle above its
        // diagonal from top right to bottom left.
        EXPECT_EQ(c.drawn, pixel(240, 200).r == 255) << "cull mode " << c.mode;
    }
}

TEST(GlDeviceAttempts, WindowedAttemptsDrawIntoAnEightyBySixtyBackBuffer)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display";
    SDL_Window* window = SDL_CreateWindow("Bounzer test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no window";
    }
    // The window is 640x480, yet a device from a windowed attempt must read back 80x60.
    GraphicsDevice* device = createGlDevice(window, GlAttemptWindowed);
    if (device) {
        device->clear(0xFF0000FFu);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(readBackBuffer(device, rgba, w, h));
        EXPECT_EQ(80, w);
        EXPECT_EQ(60, h);
        ASSERT_EQ(size_t(80 * 60 * 4), rgba.size());
        // Byte 2 of the first pixel is blue, which is the low byte of 0xFF0000FF.
        EXPECT_EQ(255, rgba[2]);
        releaseGlDevice(device);
    }
    std::vector<uint8_t> none;
    int w = 0, h = 0;
    // A null device must fail the read-back, and this check runs even when no device was made.
    EXPECT_FALSE(readBackBuffer(nullptr, none, w, h));
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The skip comes after the window and the video subsystem are released, since GTEST_SKIP
    // returns from the test.
    if (!device)
        GTEST_SKIP() << "no GL 3.3 context";
}
