/*
 * Tests the texture builders. glowTexel is a pure function that maps a row and a column of a
 * 256-square grid to a 16-bit texel, and falls off with the squared distance from (128, 128).
 * makeGlowTexture and makeFontTextures run against the fixture's recording device, and their
 * stored texels are checked against glowTexel and against the fontGlyphs bits. expandGlyphBits
 * turns a 64-byte one-bit glyph into 16 by 32 texels of 0xFFFF or 0x0000 at a given pitch.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "data/data.h"
#include "render/textures.h"
#include "render_fixture.h"

namespace {

TEST(GlowTexel, Cases)
{
    // Texels are red in bits 11 to 15, green in bits 5 to 10 and blue in the low 5, and the red
    // field holds v >> 3. For example 0xFBE0 has red 31 and green 31, and 255 >> 3 = 31. The
    // corner (0, 0) is at r^2 = 128^2 + 128^2 = 32768, far past the edge of the disc.
    struct Case {
        int row, column;
        uint16_t texel;
    } cases[] = {
        {128, 128, 0xFBE0},                     // centre: v = 255
        {128, 228, 0x1040},                     // r^2 = 10000: v = 21
        {0, 0, 0x0000},                         // corner
        {128, 28, 0x1040},                      // the same radius on the other side
        {228, 128, 0x1040}, {129, 128, 0xFBE0}, // r^2 = 1: (32767 - 3) / 128 = 255
        {128, 160, 0xE380},                     // r^2 = 1024: (32767 - 3072) / 128 = 231, 231 >> 3 = 28
    };
    for (const Case& c : cases)
        EXPECT_EQ(glowTexel(c.row, c.column), c.texel) << c.row << "," << c.column;
}

TEST(GlowTexel, BlackFromRadiusSquared10922Outward)
{
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            const int r2 = (i - 128) * (i - 128) + (j - 128) * (j - 128);
            // By the cases' formula, (32767 - 3 × 10922) / 128 = 1 / 128 = 0, so black begins at
            // 10922. At 10581, (32767 - 31743) / 128 = 8, and 8 >> 3 = 1 still shows, so the radii
            // in between are left unchecked.
            if (r2 >= 10922) {
                ASSERT_EQ(glowTexel(i, j), 0x0000) << i << "," << j;
            } else if (r2 <= 10581) { // v >= 8 still shows in the 5-bit fields
                ASSERT_NE(glowTexel(i, j), 0x0000) << i << "," << j;
            }
        }
}

TEST(GlowTexel, GreenCarriesRedsValueAndBlueIsEmpty)
{
    for (int j = 0; j < 256; ++j) {
        // Row 100 is 28 rows from the centre, so it crosses the disc and the samples include both
        // lit and black texels.
        const uint16_t t = glowTexel(100, j);
        EXPECT_EQ(t & 0x1F, 0) << j;
        // Green, a 6-bit field, holds the same number as the 5-bit red field, not a value rescaled
        // to 6 bits.
        EXPECT_EQ((t >> 5) & 0x3F, t >> 11) << j;
    }
}

using MakeGlowTexture = RenderTest;

TEST_F(MakeGlowTexture, FillsTheTopLevelOfA256SquareR5G6B5Texture)
{
    makeGlowTexture();
    ASSERT_NE(glowTexture, nullptr);
    // The texture is created, locked once and unlocked, with no other device calls.
    EXPECT_EQ(device.summary(), "CreateTexture LockTexture UnlockTexture");
    const RecordingTexture* t = RecordingDevice::texels(glowTexture);
    EXPECT_EQ(t->width, 256);
    EXPECT_EQ(t->height, 256);
    EXPECT_EQ(t->format, TextureR5G6B5);
    // Texels are indexed row * 256 + column, so the recorded texture is row-major with no gap
    // between rows.
    EXPECT_EQ(t->texels[128 * 256 + 128], 0xFBE0);
    EXPECT_EQ(t->texels[128 * 256 + 228], 0x1040);
    EXPECT_EQ(t->texels[0], 0x0000);
    // Rows step by 5 and columns by 3, a sample that still reaches both sides of the centre.
    for (int i = 0; i < 256; i += 5)
        for (int j = 0; j < 256; j += 3)
            ASSERT_EQ(t->texels[i * 256 + j], glowTexel(i, j));
}

TEST_F(MakeGlowTexture, ARefusedTextureStaysNull)
{
    device.failCreateTexture = true;
    // Any non-null value will do here; it only shows that a refused creation clears the pointer
    // instead of leaving the old one.
    glowTexture = reinterpret_cast<Texture*>(&device); // left over from an earlier device
    makeGlowTexture();
    EXPECT_EQ(glowTexture, nullptr);
    EXPECT_EQ(device.summary(), "CreateTexture");
}

// Expands a glyph into a buffer with 8 bytes of padding after each row, so
// the pitch is honoured and nothing is written between rows.
std::vector<uint16_t> expand(const uint8_t* glyph)
{
    // The pitch is in bytes: 40 bytes are 20 texels, a glyph row fills 16 of them, and 4 texels of
    // 0x5A5A padding are left to catch stray writes. 32 rows × 40 / 2 = 640 elements.
    const int pitch = 40;
    std::vector<uint16_t> memory(32 * pitch / 2, 0x5A5A);
    expandGlyphBits(memory.data(), glyph, pitch);
    return memory;
}

TEST(ExpandGlyph, WholeGlyphs)
{
    struct Case {
        uint8_t fill;
        uint16_t texel;
    } cases[] = {{0xFF, 0xFFFF}, {0x00, 0x0000}};
    for (const Case& c : cases) {
        uint8_t glyph[64];
        std::memset(glyph, c.fill, sizeof glyph);
        const std::vector<uint16_t> m = expand(glyph);
        // Counts the texels checked; 32 rows × 16 columns = 512.
        int written = 0;
        for (int row = 0; row < 32; ++row) {
            for (int x = 0; x < 16; ++x, ++written)
                ASSERT_EQ(m[row * 20 + x], c.texel) << row << "," << x;
            for (int x = 16; x < 20; ++x)
                ASSERT_EQ(m[row * 20 + x], 0x5A5A) << "padding of row " << row;
        }
        EXPECT_EQ(written, 512);
    }
}

TEST(ExpandGlyph, RowBitsRunLeftToRightMostSignificantFirst)
{
    // left is a row's first byte, covering columns 0 to 7, and right its second, covering columns
    // 8 to 15. Bit 7 of a byte is its leftmost column, so 0x80 with 0x01 lights columns 0 and 15,
    // and 0x01 with 0x80 lights columns 7 and 8.
    struct Case {
        uint8_t left, right;
        uint16_t first, second, fifteenth, last;
    } cases[] = {
        {0x80, 0x01, 0xFFFF, 0x0000, 0x0000, 0xFFFF},
        {0x40, 0x02, 0x0000, 0xFFFF, 0xFFFF, 0x0000},
        {0x01, 0x80, 0x0000, 0x0000, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        uint8_t glyph[64] = {};
        // Each glyph row is 2 bytes, so row 7 starts at byte 14.
        glyph[2 * 7] = c.left; // row 7
        glyph[2 * 7 + 1] = c.right;
        const std::vector<uint16_t> m = expand(glyph);
        const uint16_t* row = &m[7 * 20];
        EXPECT_EQ(row[0], c.first);
        EXPECT_EQ(row[1], c.second);
        EXPECT_EQ(row[14], c.fifteenth);
        EXPECT_EQ(row[15], c.last);
        int ink = 0;
        for (int x = 0; x < 16; ++x)
            ink += row[x] == 0xFFFF;
        EXPECT_EQ(ink, 2);
        EXPECT_EQ(row[7], c.left & 1 ? 0xFFFF : 0x0000);
        EXPECT_EQ(row[8], c.right & 0x80 ? 0xFFFF : 0x0000);
        // % 20 < 16 skips the padding, which the sentinel fill keeps non-zero.
        for (int other = 0; other < 32 * 20; ++other)
            if (other / 20 != 7 && other % 20 < 16) {
                ASSERT_EQ(m[other], 0x0000) << other;
            }
    }
}

using MakeFontTextures = RenderTest;

TEST_F(MakeFontTextures, OneTexturePerGlyphInOrder)
{
    makeFontTextures();
    const std::vector<RecordedCall> created = device.callsOf(RecordedCall::CreateTexture);
    ASSERT_EQ(created.size(), size_t(glyphCount));
    for (const RecordedCall& c : created) {
        // Each glyph texture is A1R5G5B5 with 16 and 32 as the next two recorded arguments, the
        // glyph's columns and rows.
        EXPECT_EQ(c.a, uint32_t(TextureA1R5G5B5));
        EXPECT_EQ(c.b, 16u);
        EXPECT_EQ(c.c, 32u);
    }
    for (int g = 0; g < glyphCount; ++g) {
        ASSERT_NE(glyphTextures[g], nullptr);
        const RecordingTexture* t = RecordingDevice::texels(glyphTextures[g]);
        for (int row = 0; row < 32; ++row)
            for (int x = 0; x < 16; ++x) {
                // Glyph g takes 64 bytes. Column x lies in byte x / 8 at bit 7 - x % 8, so x = 10
                // is bit 5 of the row's second byte.
                const uint8_t byte = fontGlyphs[64 * g + 2 * row + x / 8];
                const bool ink = (byte >> (7 - x % 8)) & 1;
                ASSERT_EQ(t->texels[row * 16 + x], ink ? 0xFFFF : 0x0000) << g << ":" << row << "," << x;
            }
    }
}

} // namespace
