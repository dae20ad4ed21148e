// The benchmark frame through the graphics device, with the states the
// game's draw passes use.
#pragma once

#include "frame_scene.h"

namespace bench {

// Draws the benchmark frame through GraphicsDevice with the fixed-function states the game's
// passes use. draw points sceneFaces and sceneEdges at the scene before box reads them. It then
// runs arena box, paddles, wall reflections, ball, stars, particles, bonus pyramid and status text
// inside one beginScene/endScene pair. Each pass changes only the states that differ from the pass
// before, so their order matters. Box materials from material get specular (0.5, 1, 1) and power
// 0.5.
inline Material material(float r, float g, float b)
{
    Material m{};
    m.emissive = {r, g, b, 0};
    m.specular = {0.5f, 1, 1, 0};
    m.power = 0.5f;
    return m;
}

struct DeviceFrame {
    GraphicsDevice* device = nullptr;
    Texture* glow = nullptr;
    Texture* font = nullptr;

    // Copies 16-bit texels row by row at the locked pitch, which may be wider than w·2 bytes;
    // texels must hold w·h entries.
    static Texture* upload(GraphicsDevice* d, int w, int h, TextureFormat format, const std::vector<uint16_t>& texels)
    {
        Texture* t = d->createTexture(w, h, format);
        LockedRect locked{};
        d->lockTexture(t, locked);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[size_t(y * w)], size_t(w) * 2);
        d->unlockTexture(t);
        return t;
    }

    // Needs sceneFaces and sceneEdges set by draw. Draws six two-triangle strips with m, then the
    // 24 edge vertices as 12 lines with red and green doubled and blue times 8.
    void box(const Material& m)
    {
        GraphicsDevice& d = *device;
        d.setVertexFormat(FormatXyzNormalTex1);
        d.setMaterial(m);
        for (int face = 0; face < 6; ++face)
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, sceneFaces + 4 * face, sizeof(FaceVertex));
        Material bright = m;
        bright.emissive.r *= 2;
        bright.emissive.g *= 2;
        bright.emissive.b *= 8;
        d.setMaterial(bright);
        d.setVertexFormat(FormatXyzNormal);
        d.drawPrimitiveUp(PrimitiveLineList, 12, sceneEdges, sizeof(EdgeVertex));
    }

    const FaceVertex* sceneFaces = nullptr;
    const EdgeVertex* sceneEdges = nullptr;

    void draw(const Scene& s)
    {
        GraphicsDevice& d = *device;
        sceneFaces = s.faces;
        sceneEdges = s.edges;
        d.clear(0);
        d.beginScene();
        d.setTextureStageState(StageAddressU, AddressClamp);
        d.setTextureStageState(StageAddressV, AddressClamp);
        d.setRenderState(RenderSpecularEnable, 1);
        d.setRenderState(RenderCullMode, CullNone);
        d.setTransform(TransformView, s.view);
        d.setTransform(TransformProjection, projection);

        d.setLight(0, s.light);
        d.lightEnable(0, true);
        d.setRenderState(RenderAlphaBlendEnable, 1);
        d.setRenderState(RenderSrcBlend, BlendSrcColor);
        d.setRenderState(RenderDestBlend, BlendInvSrcColor);
        // The two-coordinate texture transform stays on through the reflections and is turned off
        // only before the text.
        d.setTextureStageState(StageTextureTransformFlags, TextureTransformCount2);
        d.setTextureStageState(StageColorOp, OpSelectArg1);
        d.setTransform(TransformWorld, identityMatrix);
        box(material(0.01f, 0.01f, 0.25f));

        for (int wall = 0; wall < 6; ++wall) {
            d.setTransform(TransformWorld, s.paddles[wall]);
            box(material(s.paddleColours[wall][0], s.paddleColours[wall][1], 0));
        }

        d.setMaterial(material(0.01f, 0.01f, 0.1f));
        d.setRenderState(RenderSrcBlend, BlendOne);
        d.setRenderState(RenderDestBlend, BlendOne);
        d.setVertexFormat(FormatXyzNormalTex1);
        d.setTexture(glow);
        d.setTransform(TransformWorld, identityMatrix);
        // Blends texture and factor by the factor's alpha. The factor's colour bits are zero, so
        // each face adds its glow weighted by (20 + 30·face)/255: 20 for face 0, 170 for face 5.
        d.setTextureStageState(StageColorOp, OpBlendFactorAlpha);
        d.setTextureStageState(StageColorArg2, ArgTFactor);
        d.setTextureStageState(StageAlphaArg1, ArgTFactor);
        d.setTextureStageState(StageAlphaOp, OpSelectArg1);
        for (int face = 0; face < 6; ++face) {
            d.setRenderState(RenderTextureFactor, uint32_t(20 + 30 * face) << 24);
            d.setTransform(TransformTexture0, s.reflections[face]);
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, s.faces + 4 * face, sizeof(FaceVertex));
        }

        d.setVertexFormat(FormatXyz);
        d.lightEnable(0, false);
        d.setRenderState(RenderPointSpriteEnable, 1);
        d.setRenderState(RenderPointScaleEnable, 1);
        d.setTextureStageState(StageColorOp, OpSelectArg1);
        // Render states take 32-bit values, so floats go through floatBits. The ball uses A 0 and
        // B 0.005; the stars use A 1 and B 0 for a fixed size.
        d.setRenderState(RenderPointScaleA, floatBits(0.0f));
        d.setRenderState(RenderPointScaleB, floatBits(0.005f));
        d.setRenderState(RenderPointSize, floatBits(0.125f));
        d.drawPrimitiveUp(PrimitivePointList, 1, &s.ball, 12);
        d.drawPrimitiveUp(PrimitivePointList, 1, &s.ball, 12);
        d.setRenderState(RenderPointScaleA, floatBits(1.0f));
        d.setRenderState(RenderPointScaleB, floatBits(0.0f));
        d.setRenderState(RenderPointSize, floatBits(1.0f / 128));
        d.drawPrimitiveUp(PrimitivePointList, starCount, s.stars, 12);
        d.setRenderState(RenderPointSize, floatBits(0.02f));
        d.drawPrimitiveUp(PrimitivePointList, spriteCount, s.sprites, 12);
        d.setRenderState(RenderPointSize, floatBits(0.015f));
        d.drawPrimitiveUp(PrimitivePointList, sparkCount / 2, s.sparks, 12);
        d.setRenderState(RenderPointSize, floatBits(0.01f));
        d.drawPrimitiveUp(PrimitivePointList, sparkCount / 2, s.sparks + sparkCount / 2, 12);

        // With no texture and a material of zero specular, the pyramid shows only red emissive; 5
        // fan points give 3 triangles.
        d.setTexture(nullptr);
        d.setTransform(TransformWorld, s.bonus);
        Material item{};
        item.emissive = {0.5f, 0, 0, 0};
        d.setMaterial(item);
        d.drawPrimitiveUp(PrimitiveTriangleFan, 3, s.pyramid, 12);
        d.setMaterial(material(0.01f, 0.01f, 0.1f));
        d.setTransform(TransformWorld, identityMatrix);

        d.setTextureStageState(StageTextureTransformFlags, TextureTransformDisable);
        d.setTextureStageState(StageColorOp, OpModulate);
        d.setTextureStageState(StageColorArg2, ArgTFactor);
        d.setVertexFormat(FormatXyzTex1);
        // The alpha op is still select-first from the reflection pass, now taking the texture's
        // alpha, and factor 0x00FFFFFF modulates colour by white.
        d.setTextureStageState(StageMagFilter, FilterLinear);
        d.setTextureStageState(StageMinFilter, FilterLinear);
        d.setRenderState(RenderSrcBlend, BlendSrcAlpha);
        d.setRenderState(RenderDestBlend, BlendInvSrcAlpha);
        d.setTextureStageState(StageAlphaArg1, ArgTexture);
        d.setRenderState(RenderTextureFactor, 0x00FFFFFFu);
        for (int g = 0; g < glyphCount; ++g) {
            d.setTexture(font);
            // Each glyph's matrix becomes the view while the world stays identity.
            d.setTransform(TransformView, s.glyphViews[g]);
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, s.glyph, sizeof(GlyphVertex));
        }
        d.setVertexFormat(FormatXyzNormal);
        d.setTexture(nullptr);
        d.endScene();
        d.present();
    }
};

} // namespace bench
