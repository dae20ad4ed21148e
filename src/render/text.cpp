// The text layer of each frame. The glyphs are white where the font has ink;
// the colour comes from the texture factor, and from the status line on the
// glyph's own alpha cuts out its shape.
#include "render/text.h"

#include <cmath>

#include "data/data.h"
#include "render/meshes.h"
#include "render/render.h"
#include "render/textures.h"

namespace {

constexpr float goodbyeLineHeight = 0.3f;
constexpr float goodbyeBottom = -1.6f; // lines below it are not drawn yet
constexpr uint32_t colourSelected = 0x00FFFFFF;
constexpr uint32_t colourOther = 0x00808080;
constexpr uint8_t firstPadController = 4; // the game's ControllerPad0

// Opaque red and green (0..1 each), blue 0.
uint32_t scoreColour(float red, float green)
{
    const uint32_t r = uint32_t(std::lrint(255.0f * red)) & 0xFF;
    const uint32_t g = uint32_t(std::lrint(255.0f * green)) & 0xFF;
    return 0xFF000000u + r * 0x10000u + g * 0x100u;
}

} // namespace

void drawText(float x, float y, float advance, float scale, const uint8_t* string, uint32_t colour)
{
    GraphicsDevice& device = *graphicsDevice;
    // The view transform while the string is drawn.
    Matrix m = identityMatrix;
    m._41 = x;
    m._42 = y;
    m._11 = scale;
    m._22 = scale;
    device.setRenderState(RenderTextureFactor, colour);
    for (; *string != glyphEnd; ++string) {
        device.setTexture(glyphTextures[*string]);
        device.setTransform(TransformView, m);
        device.drawPrimitiveUp(PrimitiveTriangleStrip, 2, glyphQuad, sizeof(GlyphVertex));
        m._41 += advance;
    }
}

void beginTextPass()
{
    GraphicsDevice& device = *graphicsDevice;
    // Glyph colour = white texel x text colour; blending is still additive
    // with the alpha from the texture factor.
    device.setTextureStageState(StageTextureTransformFlags, TextureTransformDisable);
    device.setTextureStageState(StageColorOp, OpModulate);
    device.setTextureStageState(StageColorArg2, ArgTFactor);
    device.setVertexFormat(FormatXyzTex1);
    device.setTextureStageState(StageMagFilter, FilterLinear);
    device.setTextureStageState(StageMinFilter, FilterLinear);
}

void drawTitle(float cameraDistance)
{
    // Scale 1 in light grey at distance 96, growing and darkening to nothing
    // as the camera zooms in.
    const uint32_t colour = titleColour(cameraDistance);
    const float s = 96.0f / cameraDistance;
    drawText(-0.25f * s, 0.0f, 0.25f * s, s, titleCaption, colour);
    drawText(-0.25f * s - 0.25f, -0.25f, 0.25f * s, 0.5f * s, subtitleCaption, colour);
}

void drawBonusCaption(float x, float time, const uint8_t* caption, uint32_t colour)
{
    drawText(x, time, 0.25f * time, time, caption, colour);
}

void beginTextOverlay()
{
    GraphicsDevice& device = *graphicsDevice;
    device.setRenderState(RenderSrcBlend, BlendSrcAlpha);
    device.setRenderState(RenderDestBlend, BlendInvSrcAlpha);
    device.setTextureStageState(StageAlphaArg1, ArgTFactor);
    device.setTextureStageState(StageAlphaOp, OpSelectArg1);
}

void drawMenuBackdrop()
{
    // Three stacked full-screen quads, black at alpha 0x20 whatever the
    // glyph: the scene darkens to (223/255)^3.
    drawText(-2.0f, 2.0f, 0.0f, 64.0f, titleCaption + 1, 0x20000000);
}

void useGlyphAlpha()
{
    graphicsDevice->setTextureStageState(StageAlphaArg1, ArgTexture);
}

void drawStatusLine()
{
    drawText(0.1f, -1.22f, 0.2f, 0.4f, statusCaption, 0x00FFFFFF);
}

void drawScore(int player, uint8_t controller, int32_t score, float red, float green)
{
    uint8_t caption[7];
    fillScoreCaption(caption, controller, score);
    drawText(-1.8f + 1.3f * float(player), 1.22f, 0.2f, 0.8f, caption, scoreColour(red, green));
}

void drawPadUnplugged(int player, int pad, float red, float green)
{
    uint8_t caption[16];
    int i = 0;
    for (; padUnpluggedCaption[i] != glyphEnd && i < 15; ++i)
        caption[i] = padUnpluggedCaption[i];
    caption[i] = glyphEnd;
    caption[padCaptionDigitAt] = uint8_t(glyphDigit0 + 1 + pad);
    drawText(-1.8f + 1.3f * float(player), 1.02f, 0.1f, 0.4f, caption, scoreColour(red, green));
}

void drawGoodbyeText(float scroll)
{
    if (goodbyeText[0] == glyphBlockEnd)
        return;
    const uint8_t* line = goodbyeText;
    for (int index = 0;; ++index) {
        int glyphs = 0;
        while (line[glyphs] != glyphEnd)
            ++glyphs;
        const float y = scroll - goodbyeLineHeight * float(index);
        if (y > goodbyeBottom) {
            const float depth = y + 2.5f;
            drawText(-0.2f * float(glyphs - 1) / depth, y, 0.4f / depth, 1.6f / depth, line, 0xFFFFFFFF);
        }
        line += glyphs + 1;
        if (*line == glyphBlockEnd)
            return;
    }
}

void drawMenuLine(const uint8_t* line, float y, float zoom, bool selected)
{
    drawText(menuLineX(int8_t(line[0]), zoom), y, zoom + 0.2f, 1.0f, line + 1, selected ? colourSelected : colourOther);
}

float menuLineX(int8_t lead, float zoom)
{
    return (float(lead) + 0.5f) * (zoom + 0.1f) * 0.5f - (4.5f * zoom + 0.5f);
}

void fillScoreCaption(uint8_t caption[7], uint8_t controller, int32_t score)
{
    int at = 0;
    if (controller >= firstPadController) {
        caption[at++] = glyphPad;
        caption[at++] = uint8_t(glyphDigit0 + 1 + (controller - firstPadController) % 9);
    } else {
        caption[at++] = uint8_t(glyphController0 + controller);
    }
    int64_t rest = score < 0 ? -int64_t(score) : int64_t(score);
    for (int i = at + 3; i >= at; --i) {
        caption[i] = uint8_t(glyphDigit0 + rest % 10);
        rest /= 10;
    }
    caption[at + 4] = glyphEnd;
}

uint32_t titleColour(float cameraDistance)
{
    const uint32_t grey = uint32_t(std::lrint(2.5f * cameraDistance - 1.0f)) & 0xFF;
    return 0xFF000000u + grey * 0x010101u;
}
