// Procedural textures: the orange glow disc of every point sprite and wall
// reflection, and one texture per glyph of the program's 1-bit font.
//
// Both are made once by initScene on the thread that owns the device, and live
// as long as the device (which owns them; they are never released on their
// own). A texture the device refuses stays null and draws as "no texture".
#pragma once

#include <cstdint>

#include "data/font.h"
#include "render/graphics_device.h"

constexpr int glowSize = 256; // texels on a side

// 256 x 256 R5G6B5; null until makeGlowTexture has run.
extern Texture* glowTexture;
// Glyph g as 16 x 32 A1R5G5B5, ink 0xFFFF, background 0x0000.
extern Texture* glyphTextures[glyphCount];

void makeGlowTexture();
void makeFontTextures();

// The texel at row i, column j of the glow disc.
uint16_t glowTexel(int i, int j);
// Writes one glyph, given as its 64 bytes in fontGlyphs' layout, as 32 rows
// of 16 16-bit texels at destination, pitch bytes from one row start to the
// next.
void expandGlyphBits(void* destination, const uint8_t* glyph, int pitch);
