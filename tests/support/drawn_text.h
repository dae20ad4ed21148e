// The strings a test's draws put on screen, read back from recorded device
// calls: which glyphs, where, how large and in which colour.
#pragma once

#include <map>
#include <vector>

#include "support/recording_device.h"

// One glyph as the recording device saw it.
struct DrawnGlyph {
    int glyph;
    float x, y, scale;
};

// One drawText call: its texture factor and its glyphs (none for an empty string).
struct DrawnText {
    uint32_t colour;
    std::vector<DrawnGlyph> glyphs;

    std::vector<int> glyphIndices() const;
};

// The glyphs of caption text (data/captions.h's glyphOf).
std::vector<int> glyphsOfText(const char* text);

// Knows the glyph textures: makes them on a device that outlasts every test;
// the draws of a test go to whatever device it installs.
struct TextReader {
    TextReader();

    // The strings drawn by calls, in order: each starts at a texture-factor change.
    std::vector<DrawnText> texts(const std::vector<RecordedCall>& calls) const;
    // The first drawn string with the glyphs of text, or null.
    static const DrawnText* find(const std::vector<DrawnText>& all, const char* text);

    std::map<const Texture*, int> glyphOfTexture;
};
