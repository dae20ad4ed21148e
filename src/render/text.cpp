// Text drawing and the text layer of the frame. The glyphs are white where the
// font has ink; the colour comes from the texture factor, and from the status
// line on the glyph's own alpha cuts out its shape.
#include "render/text.h"

#include <cmath>

#include "data/captions.h"
#include "game/bonus.h"
#include "game/game_state.h"
#include "render/menu_rules.h"
#include "render/meshes.h"
#include "render/textures.h"

Matrix textMatrix = identityMatrix;
float goodbyeScroll = -2.0f;
uint8_t scoreCaption[6] = {glyphController0, glyphDigit0, glyphDigit0, glyphDigit0, glyphDigit0, glyphEnd};

namespace {

constexpr float goodbyeRisePerMs = 0.00024417043f; // 0.3 (one line) per 1229 ms
constexpr float goodbyeLineHeight = 0.3f;
constexpr float goodbyeBottom = -1.6f; // lines below it are not drawn yet

void drawGoodbye()
{
    if (goodbyeText[0] == glyphBlockEnd)
        return;
    const uint8_t* line = goodbyeText;
    for (int index = 0;; ++index) {
        int glyphs = 0;
        while (line[glyphs] != glyphEnd)
            ++glyphs;
        const float y = goodbyeScroll - goodbyeLineHeight * float(index);
        if (y > goodbyeBottom) {
            // Lines enter at the bottom large and shrink as they rise, each centred.
            const float depth = y + 2.5f;
            drawText(-0.2f * float(glyphs - 1) / depth, y, 0.4f / depth, 1.6f / depth, line, 0xFFFFFFFF);
        }
        line += glyphs + 1;
        if (*line == glyphBlockEnd)
            return;
    }
}

} // namespace

void drawText(float x, float y, float advance, float scale, const uint8_t* string, uint32_t colour)
{
    GraphicsDevice& device = *graphicsDevice;
    textMatrix._41 = x;
    textMatrix._42 = y;
    textMatrix._11 = scale;
    textMatrix._22 = scale;
    device.setRenderState(RenderTextureFactor, colour);
    for (; *string != glyphEnd; ++string) {
        device.setTexture(glyphTextures[*string]);
        device.setTransform(TransformView, textMatrix);
        device.drawPrimitiveUp(PrimitiveTriangleStrip, 2, glyphQuad, sizeof(GlyphVertex));
        textMatrix._41 += advance;
    }
    textMatrix = identityMatrix;
}

void drawTextPass()
{
    GraphicsDevice& device = *graphicsDevice;
    GameState& g = gameState;

    // Glyph colour = white texel x text colour; blending is still additive
    // with the alpha from the texture factor.
    device.setTextureStageState(StageTextureTransformFlags, TextureTransformDisable);
    device.setTextureStageState(StageColorOp, OpModulate);
    device.setTextureStageState(StageColorArg2, ArgTFactor);
    device.setVertexFormat(FormatXyzTex1);
    device.setTextureStageState(StageMagFilter, FilterLinear);
    device.setTextureStageState(StageMinFilter, FilterLinear);

    const float distance = g.cameraDistance;
    if (distance > 2.0f) {
        // The intro title: scale 1 in light grey at distance 96, growing and
        // darkening to nothing as the camera zooms in.
        const uint32_t colour = titleColour(distance);
        const float s = 96.0f / distance;
        drawText(-0.25f * s, 0.0f, 0.25f * s, s, titleCaption, colour);
        drawText(-0.25f * s - 0.25f, -0.25f, 0.25f * s, 0.5f * s, subtitleCaption, colour);
    } else if (g.bonusMessageTime < 2.0f) {
        // A caught power-up's caption rises from the middle and grows.
        ageBonusCaption();
        const float t = g.bonusMessageTime;
        drawText(g.bonusMessageX, t, 0.25f * t, t, g.bonusMessageText, g.bonusMessageColour);
    }

    device.setRenderState(RenderSrcBlend, BlendSrcAlpha);
    device.setRenderState(RenderDestBlend, BlendInvSrcAlpha);
    device.setTextureStageState(StageAlphaArg1, ArgTFactor);
    device.setTextureStageState(StageAlphaOp, OpSelectArg1);

    const int8_t level = g.menuLevel.load();
    if (level > MenuPlay) {
        // Three stacked full-screen quads, black at alpha 0x20 whatever the
        // glyph: the scene behind the menu darkens to (223/255)^3.
        drawText(-2.0f, 2.0f, 0.0f, 64.0f, titleCaption + 1, 0x20000000);
    }

    device.setTextureStageState(StageAlphaArg1, ArgTexture);

    if (distance < 2.0f) {
        drawText(0.1f, -1.22f, 0.2f, 0.4f, statusCaption, 0x00FFFFFF);
        if (level == MenuPlay) {
            for (uint32_t i = 0; i < g.playerCount && i < uint32_t(maxPlayers); ++i) {
                fillScoreCaption(scoreCaption, g.playerControl[i], g.playerScore[i]);
                drawText(-1.8f + 1.3f * float(i), 1.22f, 0.2f, 0.8f, scoreCaption, scoreColour(g.playerColour[i]));
            }
        }
    }

    if (level == MenuGoodbye) {
        goodbyeScroll += float(g.frameMs) * goodbyeRisePerMs;
        drawGoodbye();
    } else {
        goodbyeScroll = -2.0f;
    }

    runMenu();
}

void fillScoreCaption(uint8_t caption[6], uint8_t controller, int32_t score)
{
    caption[0] = uint8_t(glyphController0 + (controller & 3));
    int64_t rest = score < 0 ? -int64_t(score) : int64_t(score);
    for (int i = 4; i >= 1; --i) {
        caption[i] = uint8_t(glyphDigit0 + rest % 10);
        rest /= 10;
    }
    caption[5] = glyphEnd;
}

uint32_t scoreColour(const PlayerColour& colour)
{
    const uint32_t red = uint32_t(std::lrint(255.0f * colour.red)) & 0xFF;
    const uint32_t green = uint32_t(std::lrint(255.0f * colour.green)) & 0xFF;
    return 0xFF000000u + red * 0x10000u + green * 0x100u;
}

uint32_t titleColour(float cameraDistance)
{
    const uint32_t grey = uint32_t(std::lrint(2.5f * cameraDistance - 1.0f)) & 0xFF;
    return 0xFF000000u + grey * 0x010101u;
}
