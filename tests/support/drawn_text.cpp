/*
 * Rebuilds the text a test drew from its recorded calls. The constructor maps each font texture to
 * its glyph index. texts then starts a new string at each texture-factor change and adds one glyph
 * per view transform. find matches strings by their glyph indices.
 */
#include "support/drawn_text.h"

#include "data/data.h"
#include "render/textures.h"

std::vector<int> DrawnText::glyphIndices() const
{
    std::vector<int> out;
    for (const DrawnGlyph& g : glyphs)
        out.push_back(g.glyph);
    return out;
}

std::vector<int> glyphsOfText(const char* text)
{
    std::vector<int> out;
    for (; *text != 0; ++text)
        out.push_back(glyphOf(*text));
    return out;
}

TextReader::TextReader()
{
    // Made again for every reader: another test may have made them since, on
    // a device that is gone.
    static RecordingDevice textureDevice;
    // The global device is swapped only while the textures are built and is restored afterwards,
    // so the test's own device records none of these calls.
    GraphicsDevice* const previous = graphicsDevice;
    graphicsDevice = &textureDevice;
    makeFontTextures();
    graphicsDevice = previous;
    for (int g = 0; g < glyphCount; ++g)
        glyphOfTexture[glyphTextures[g]] = g;
}

std::vector<DrawnText> TextReader::texts(const std::vector<RecordedCall>& calls) const
{
    std::vector<DrawnText> out;
    const Texture* texture = nullptr;
    for (const RecordedCall& c : calls) {
        if (c.kind == RecordedCall::SetRenderState && c.a == RenderTextureFactor)
            out.push_back({c.b, {}});
        else if (c.kind == RecordedCall::SetTexture)
            texture = static_cast<const Texture*>(c.pointer);
        else if (c.kind == RecordedCall::SetTransform && c.a == TransformView && !out.empty())
            out.back().glyphs.push_back({glyphOfTexture.at(texture), c.matrix._41, c.matrix._42, c.matrix._11});
    }
    return out;
}

const DrawnText* TextReader::find(const std::vector<DrawnText>& all, const char* text)
{
    for (const DrawnText& t : all)
        if (t.glyphIndices() == glyphsOfText(text))
            return &t;
    return nullptr;
}
