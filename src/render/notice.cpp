// A notice over the picture, in the game's font: what a site of a shared game
// waits for, and why the game stopped. The text comes from the program and
// from the relay, so anything the font lacks shows as a space, and a line too
// long for the screen breaks at its spaces.
#include <algorithm>
#include <string>
#include <vector>

#include "data/captions.h"
#include "render/render.h"
#include "render/text.h"

namespace {

constexpr size_t noticeColumns = 30;
constexpr float noticeAdvance = 0.125f;
constexpr float noticeScale = 0.55f;
constexpr float noticeLineHeight = 0.22f;
constexpr uint32_t noticeColour = 0xFFFFFFFF;
// The menu's lines, as drawMenuLines spaces them.
constexpr float menuTop = 0.75f;
constexpr float menuLineStep = 0.4f;

std::vector<std::string> brokenLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (std::string rest : lines) {
        while (rest.size() > noticeColumns) {
            size_t cut = rest.rfind(' ', noticeColumns);
            if (cut == std::string::npos || cut == 0)
                cut = noticeColumns;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(rest);
    }
    return out;
}

std::vector<uint8_t> glyphString(const std::string& text)
{
    std::vector<uint8_t> glyphs;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        const uint8_t glyph = glyphOf(c);
        glyphs.push_back(glyph == glyphUnknown ? glyphOf(' ') : glyph);
    }
    glyphs.push_back(glyphEnd);
    return glyphs;
}

} // namespace

void drawNotice(const std::vector<std::string>& lines, float centreY)
{
    if (lines.empty())
        return;
    const std::vector<std::string> shown = brokenLines(lines);
    beginTextPass();
    beginTextOverlay();
    drawMenuBackdrop();
    useGlyphAlpha();
    float y = centreY + noticeLineHeight * float(shown.size() - 1) / 2.0f;
    for (const std::string& line : shown) {
        const float x = -noticeAdvance * float(line.size() - 1) / 2.0f;
        drawText(x, y, noticeAdvance, noticeScale, glyphString(line).data(), noticeColour);
        y -= noticeLineHeight;
    }
    setClosingStates();
}

float noticeHeightUnder(uint32_t menuLineCount, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return noticeLow;
    const float half = noticeLineHeight * float(brokenLines(lines).size() - 1) / 2.0f;
    float top = noticeLow + half;
    if (menuLineCount > 0)
        top = std::min(top, menuTop - menuLineStep * float(menuLineCount));
    return top - half;
}
