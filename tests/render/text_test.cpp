/*
 * Tests the text drawing of render.h and text.h through DrawnText records that TextReader rebuilds
 * from the recorded calls. Each drawText call becomes one record with its colour, and each drawn
 * cell a glyph with its position and scale. The tests cover glyph placement, menu lines that slide
 * with a zoom value, score and status lines, the power-up caption, the intro title, the menu
 * backdrop, the goodbye text and the state changes the text functions make, each checked against
 * worked numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/data.h"
#include "render/render.h"
#include "render/text.h"
#include "render_fixture.h"
#include "support/device_text.h"
#include "support/drawn_text.h"

namespace {

class TextTest : public RenderTest {
protected:
    std::vector<DrawnText> texts() const { return reader.texts(device.calls); }

    TextReader reader;
};

TEST_F(TextTest, DrawTextPlacesEachGlyph)
{
    // glyphEnd ends the string, so only the three glyphs before it are drawn.
    const uint8_t string[] = {5, 6, 7, glyphEnd};
    drawText(0.5f, -0.25f, 0.3f, 2.0f, string, 0x12345678);
    const std::vector<DrawnText> all = texts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].colour, 0x12345678u);
    ASSERT_EQ(all[0].glyphs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(all[0].glyphs[k].glyph, 5 + k);
        // x advances by the spacing argument per glyph: 0.5, 0.8, 1.1.
        EXPECT_FLOAT_EQ(all[0].glyphs[k].x, 0.5f + 0.3f * float(k));
        EXPECT_FLOAT_EQ(all[0].glyphs[k].y, -0.25f);
        EXPECT_FLOAT_EQ(all[0].glyphs[k].scale, 2.0f);
    }
    const std::vector<RecordedCall> draws = device.callsOf(RecordedCall::DrawPrimitiveUp);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].a, uint32_t(PrimitiveTriangleStrip));
    EXPECT_EQ(draws[0].b, 2u);
    // Each glyph is one two-triangle strip with 20-byte vertices.
    EXPECT_EQ(draws[0].c, 20u);
    // Apart from the scale and the place, the view transform is the identity.
    const Matrix m = device.callsOf(RecordedCall::SetTransform)[2].matrix;
    EXPECT_EQ(m._12 + m._13 + m._14 + m._21 + m._23 + m._24 + m._31 + m._32 + m._34 + m._43, 0.0f);
    EXPECT_EQ(m._33 * m._44, 1.0f);
}

TEST_F(TextTest, MenuLinesFlyInFromTheLeft)
{
    struct Case {
        float zoom;
        float firstX;
        float step;
    };
    // Both the first x and the step grow with zoom: at zoom 16 the step is 0.2 + 16 and the first
    // x is 52 further left.
    const Case cases[] = {{0.0f, -0.375f, 0.2f}, {16.0f, -52.375f, 16.2f}};
    for (const Case& c : cases) {
        device.calls.clear();
        // The selected line is drawn white and the unselected one grey, 0x808080.
        drawMenuLine(mainMenuCaptions[0], 0.75f, c.zoom, true);
        drawMenuLine(mainMenuCaptions[2], 0.35f, c.zoom, false);
        const std::vector<DrawnText> all = texts();
        const DrawnText* start = TextReader::find(all, "START");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->colour, 0x00FFFFFFu);
        for (size_t k = 0; k < start->glyphs.size(); ++k) {
            EXPECT_NEAR(start->glyphs[k].x, c.firstX + c.step * float(k), 1e-4) << "zoom " << c.zoom;
            EXPECT_FLOAT_EQ(start->glyphs[k].y, 0.75f);
            EXPECT_FLOAT_EQ(start->glyphs[k].scale, 1.0f);
        }
        const DrawnText* options = TextReader::find(all, "OPTIONS");
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->colour, 0x00808080u);
        EXPECT_FLOAT_EQ(options->glyphs[0].y, 0.35f);
    }
    EXPECT_FLOAT_EQ(menuLineX(2, 0.0f), -0.375f);
    EXPECT_FLOAT_EQ(menuLineX(2, 16.0f), -52.375f);
}

TEST_F(TextTest, ScoreLineShowsControllerAndLastFourDigits)
{
    struct Case {
        int32_t score;
        uint8_t controller;
        const char* text;
    };
    // The controller's glyph comes first, then the score's last four digits, zero-padded: 12345
    // gives 2345 and 7 gives 0007.
    const Case cases[] = {{12345, 0, "^2345"}, {7, 2, "@0007"}, {0, 3, "*0000"}, {9999, 1, "#9999"}};
    for (const Case& c : cases) {
        uint8_t caption[6];
        // Five glyphs plus glyphEnd need six bytes.
        fillScoreCaption(caption, c.controller, c.score);
        std::vector<int> glyphs(caption, caption + 5);
        EXPECT_EQ(glyphs, glyphsOfText(c.text)) << c.score;
        EXPECT_EQ(caption[5], glyphEnd);
    }

    drawStatusLine();
    drawScore(0, 0, 12345, 0.0f, 0.7f);
    drawScore(1, 2, 7, 0.7f, 0.0f);
    const std::vector<DrawnText> all = texts();
    const DrawnText* first = TextReader::find(all, "^2345");
    const DrawnText* second = TextReader::find(all, "@0007");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->colour, 0xFF00B200u);  // green: 0.7 of 255, rounded
    EXPECT_EQ(second->colour, 0xFFB20000u); // red
    EXPECT_FLOAT_EQ(first->glyphs[0].x, -1.8f);
    // The second score starts 1.3 to the right, and its glyphs step by 0.2 at scale 0.8.
    EXPECT_FLOAT_EQ(second->glyphs[0].x, -1.8f + 1.3f);
    EXPECT_FLOAT_EQ(second->glyphs[1].x, -1.8f + 1.3f + 0.2f);
    EXPECT_FLOAT_EQ(second->glyphs[0].y, 1.22f);
    EXPECT_FLOAT_EQ(second->glyphs[0].scale, 0.8f);
    const DrawnText* status = TextReader::find(all, "ENTER=MENU");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->colour, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(status->glyphs[0].x, 0.1f);
    EXPECT_FLOAT_EQ(status->glyphs[0].y, -1.22f);
}

TEST_F(TextTest, PowerUpCaptionRisesAndGrowsWithItsAge)
{
    const float t = 0.75f;
    // The caption's age t sets its height and scale directly and its glyph step to 0.25 t: at 0.75
    // the step is 0.1875.
    drawBonusCaption(-0.4f, t, bonusCaptions[1], 0x00C00000);
    const std::vector<DrawnText> all = texts();
    const DrawnText* caption = TextReader::find(all, "FASTER");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->colour, 0x00C00000u);
    EXPECT_FLOAT_EQ(caption->glyphs[0].x, -0.4f);
    EXPECT_FLOAT_EQ(caption->glyphs[1].x, -0.4f + 0.25f * t);
    EXPECT_FLOAT_EQ(caption->glyphs[0].y, t);
    EXPECT_FLOAT_EQ(caption->glyphs[0].scale, t);
}

TEST_F(TextTest, IntroTitleIsLightGreyAtScaleOne)
{
    drawTitle(96.0f);
    const std::vector<DrawnText> all = texts();
    const DrawnText* title = TextReader::find(all, "CUBE");
    const DrawnText* subtitle = TextReader::find(all, "RALLY!");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(title->colour, 0xFFEFEFEFu); // 2.5 * 96 - 1 = 239
    EXPECT_FLOAT_EQ(title->glyphs[0].x, -0.25f);
    EXPECT_FLOAT_EQ(title->glyphs[0].scale, 1.0f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].x, -0.5f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].y, -0.25f);
    EXPECT_FLOAT_EQ(subtitle->glyphs[0].scale, 0.5f);
    EXPECT_EQ(titleColour(128.0f), 0xFF3F3F3Fu); // 319 AND 0xFF
}

TEST_F(TextTest, MenuBackdropStacksThreeBlackQuads)
{
    drawMenuBackdrop();
    const std::vector<DrawnText> all = texts();
    ASSERT_EQ(all.size(), 1u);
    const DrawnText& backdrop = all[0];
    EXPECT_EQ(backdrop.colour, 0x20000000u);
    ASSERT_EQ(backdrop.glyphs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // Three quads at scale 64, using glyphs 1 to 3 of titleCaption, with a colour whose alpha
        // byte is 0x20.
        EXPECT_EQ(backdrop.glyphs[k].glyph, titleCaption[k + 1]);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].x, -2.0f);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].y, 2.0f);
        EXPECT_FLOAT_EQ(backdrop.glyphs[k].scale, 64.0f);
    }
}

TEST_F(TextTest, GoodbyeLinesRiseAndEmptyOnesKeepTheirPlace)
{
    drawGoodbyeText(1.0f);
    const std::vector<DrawnText> all = texts();
    // Line i sits at 1.0 - 0.3 i; lines 0-2 hold text, line 3 is empty.
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {{"THANKS FOR", 0}, {"PLAYING", 1}, {"BOUNZER!", 2}, {"ESC: QUIT NOW", 4}, {"HOW TO PLAY", 6}};
    for (const Case& c : cases) {
        const DrawnText* line = TextReader::find(all, c.text);
        ASSERT_NE(line, nullptr) << c.text;
        const float y = 1.0f - 0.3f * float(c.index);
        const float n = float(std::strlen(c.text));
        EXPECT_NEAR(line->glyphs[0].y, y, 1e-5) << c.text;
        // Lines are centred and shrink with height. For "PLAYING", y = 0.7 and n = 7: x = -0.2 * 6
        // / 3.2 = -0.375 and scale = 1.6 / 3.2 = 0.5.
        EXPECT_NEAR(line->glyphs[0].x, -0.2f * (n - 1) / (y + 2.5f), 1e-5) << c.text;
        EXPECT_NEAR(line->glyphs[0].scale, 1.6f / (y + 2.5f), 1e-5) << c.text;
        EXPECT_EQ(line->colour, 0xFFFFFFFFu);
    }
    // The empty line is a drawText without glyphs; nothing below -1.6 is drawn.
    int empty = 0;
    for (const DrawnText& t : all)
        empty += t.glyphs.empty();
    EXPECT_EQ(empty, 3); // lines 3, 5 and 7; lines 0-8 are above -1.6
    EXPECT_EQ(all.size(), 9u);
    for (const DrawnText& t : all)
        for (const DrawnGlyph& g : t.glyphs)
            EXPECT_GT(g.y, -1.6f);
}

TEST_F(TextTest, TextStatesAddThenBlendThenCutOut)
{
    // The three calls add their states in sequence, and the expected lines keep that order, so the
    // alpha source set last replaces the text colour's.
    beginTextPass();
    beginTextOverlay();
    useGlyphAlpha();
    const std::vector<std::string> expected = {
        // glyph colour = white texel x text colour, added to the picture
        "Stage TextureTransformFlags Disable",
        "Stage ColorOp Modulate",
        "Stage ColorArg2 TFactor",
        "Format XyzTex1",
        "Stage MagFilter Linear",
        "Stage MinFilter Linear",
        // blended by the alpha of the text colour
        "RenderState SrcBlend SrcAlpha",
        "RenderState DestBlend InvSrcAlpha",
        "Stage AlphaArg1 TFactor",
        "Stage AlphaOp SelectArg1",
        // the glyph's own alpha
        "Stage AlphaArg1 Texture",
    };
    EXPECT_EQ(DeviceText().lines(device.calls), expected);
}

} // namespace
