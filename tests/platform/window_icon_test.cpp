// The window's icon is the desktop entry's icon: the same shapes as
// desktop/bounzer.svg, drawn into pixels where the file has its colours.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window_icon.h"

namespace {

// Reads desktop/bounzer.svg, two directories up from BOUNZER_TEST_DATA; a file that cannot be
// opened gives an empty string, so no shapes are found and the count assertion fails.
std::string iconFile()
{
    // Two parent_path steps: a data path of /x/tests/data gives the root /x.
    const auto root = std::filesystem::path(BOUNZER_TEST_DATA).parent_path().parent_path();
    std::ifstream in(root / "desktop/bounzer.svg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name="value" pairs of one tag's text; the icon file is plain enough
// that no quoting or entities need handling.
std::map<std::string, std::string> attributesOf(const std::string& tag)
{
    std::map<std::string, std::string> attributes;
    // Each =" marks one pair. Setting eq to valueEnd - 1 makes the next search start just past the
    // closing quote: for a="x" b="y" the first eq is 1 and valueEnd is 4, so the search resumes at
    // 5.
    for (size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq + 2)) {
        size_t nameStart = eq;
        // Walks back over letters, digits and hyphens, so a name such as stroke-width is taken
        // whole; a space stops it.
        while (nameStart > 0 && (std::isalnum(uint8_t(tag[nameStart - 1])) || tag[nameStart - 1] == '-'))
            --nameStart;
        const size_t valueEnd = tag.find('"', eq + 2);
        // A value with no closing quote ends the parse, keeping the pairs read so far.
        if (valueEnd == std::string::npos)
            break;
        attributes[tag.substr(nameStart, eq - nameStart)] = tag.substr(eq + 2, valueEnd - eq - 2);
        eq = valueEnd - 1;
    }
    return attributes;
}

// Splits on whitespace and then on commas, so "10,20 30,40" and "10 20 30 40" both give four
// numbers; empty parts from doubled or trailing commas are skipped, and std::stof throws on
// anything else.
std::vector<float> numbersIn(const std::string& text)
{
    std::vector<float> numbers;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        std::istringstream pair(item);
        std::string part;
        while (std::getline(pair, part, ','))
            if (!part.empty())
                numbers.push_back(std::stof(part));
    }
    return numbers;
}

// Empty or "none" means no colour; otherwise the first character (the '#') is skipped and the rest
// read as hex, so "#00B300" gives 0x00B300.
uint32_t colourOf(const std::string& value)
{
    if (value.empty() || value == "none")
        return iconNoColour;
    return uint32_t(std::strtoul(value.c_str() + 1, nullptr, 16));
}

// The file's drawn elements as shapes, with the paint of their groups.
std::vector<IconShape> shapesOfFile(const std::string& svg)
{
    std::vector<IconShape> shapes;
    std::vector<std::map<std::string, std::string>> groups;
    // Takes each <...> tag in turn. Its name is the run of letters after '<' or '</', so tags such
    // as <?xml or comments get an empty name and are skipped.
    for (size_t open = svg.find('<'); open != std::string::npos; open = svg.find('<', open + 1)) {
        const size_t close = svg.find('>', open);
        if (close == std::string::npos)
            break;
        const bool closing = svg[open + 1] == '/';
        const size_t nameStart = open + 1 + (closing ? 1 : 0);
        size_t nameEnd = nameStart;
        while (nameEnd < close && std::isalpha(uint8_t(svg[nameEnd])))
            ++nameEnd;
        const std::string name = svg.substr(nameStart, nameEnd - nameStart);
        const std::string rest = svg.substr(nameEnd, close - nameEnd);
        // groups is a stack of the attributes of the <g> elements now open; a closing </g> drops
        // the innermost one.
        if (name == "g") {
            if (closing)
                groups.pop_back();
            else
                groups.push_back(attributesOf(rest));
            continue;
        }
        if (closing || (name != "rect" && name != "polygon" && name != "line" && name != "circle"))
            continue;
        std::map<std::string, std::string> a;
        // Outer groups are merged first, then inner ones, then the element's own attributes, so
        // the nearest definition wins: a fill on a rect overrides its group's.
        for (const auto& g : groups)
            for (const auto& [key, value] : g)
                a[key] = value;
        for (const auto& [key, value] : attributesOf(rest))
            a[key] = value;
        IconShape s{};
        // With no fill anywhere the shape is black; a stroke named nowhere reads as "" and so as
        // no colour.
        s.fill = colourOf(a.count("fill") ? a["fill"] : "#000000");
        s.stroke = colourOf(a["stroke"]);
        // Without a stroke the width is 0; with one and no stroke-width it is 1.
        s.strokeWidth = s.stroke == iconNoColour ? 0 : std::stof(a.count("stroke-width") ? a["stroke-width"] : "1");
        std::vector<float> v;
        // values per kind: rect x, y, width, height, rx (x, y and rx default to 0); polygon the
        // flattened points, with pointCount pairs; line x1, y1, x2, y2; circle cx, cy, r.
        if (name == "rect") {
            s.kind = IconRect;
            v = {std::stof(a.count("x") ? a["x"] : "0"), std::stof(a.count("y") ? a["y"] : "0"), std::stof(a["width"]),
                 std::stof(a["height"]), std::stof(a.count("rx") ? a["rx"] : "0")};
        } else if (name == "polygon") {
            s.kind = IconPolygon;
            v = numbersIn(a["points"]);
            s.pointCount = int(v.size() / 2);
        } else if (name == "line") {
            s.kind = IconLine;
            v = {std::stof(a["x1"]), std::stof(a["y1"]), std::stof(a["x2"]), std::stof(a["y2"])};
        } else {
            s.kind = IconCircle;
            v = {std::stof(a["cx"]), std::stof(a["cy"]), std::stof(a["r"])};
        }
        // Only the first eight values fit in the shape's values array.
        for (size_t i = 0; i < v.size() && i < 8; ++i)
            s.values[i] = v[i];
        shapes.push_back(s);
    }
    return shapes;
}

TEST(WindowIcon, TableHoldsTheShapesOfTheDesktopIcon)
{
    const std::vector<IconShape> file = shapesOfFile(iconFile());
    // The count is asserted first so the indexing below stays within both the table and the file's
    // shapes.
    ASSERT_EQ(size_t(iconShapeCount), file.size()) << "elements in desktop/bounzer.svg";
    for (int i = 0; i < iconShapeCount; ++i) {
        const IconShape& table = iconShapes[i];
        const IconShape& svg = file[size_t(i)];
        EXPECT_EQ(svg.kind, table.kind) << "shape " << i;
        EXPECT_EQ(svg.fill, table.fill) << "shape " << i;
        EXPECT_EQ(svg.stroke, table.stroke) << "shape " << i;
        // Floats are compared exactly, so the table must hold the very numbers the file's text
        // parses to.
        EXPECT_EQ(svg.strokeWidth, table.strokeWidth) << "shape " << i;
        EXPECT_EQ(svg.pointCount, table.pointCount) << "shape " << i;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(svg.values[k], table.values[k]) << "shape " << i << " value " << k;
    }
}

TEST(WindowIcon, PixelsShowTheShapesInTheirColours)
{
    constexpr int size = 64;
    const std::vector<uint8_t> icon = drawWindowIcon(size);
    // Four bytes per pixel: 64 * 64 * 4 = 16384.
    ASSERT_EQ(size_t(size * size * 4), icon.size());
    // Points in the file's 256x256 units and what the icon shows there.
    struct {
        const char* what;
        int x, y;
        uint32_t colour; // 0xRRGGBB
        int alpha;
    } const cases[] = {
        {"outside the rounded corner", 1, 1, 0x000000, 0},  {"the dark frame", 128, 4, 0x000010, 255},
        {"the back wall", 100, 160, 0x02022A, 255},         {"the top wall", 128, 40, 0x03033A, 255},
        {"the left wall", 40, 200, 0x05054A, 255},          {"the green paddle", 46, 140, 0x00B300, 255},
        {"the red paddle", 210, 115, 0xB30000, 255},        {"the ball's bright centre", 140, 118, 0xFFB060, 255},
        {"the ball's outer glow", 140, 160, 0x2A1000, 255},
    };
    for (const auto& c : cases) {
        // Scales file units to pixels by integer division, and bytes are read as R, G, B, A: for
        // (140, 118) the column is 140 * 64 / 256 = 35, the row 118 * 64 / 256 = 29, and the byte
        // offset (29 * 64 + 35) * 4 = 7564.
        const uint8_t* p = &icon[(size_t(c.y * size / 256) * size + size_t(c.x * size / 256)) * 4];
        EXPECT_EQ(c.alpha, p[3]) << c.what;
        // A transparent pixel's colour is not checked.
        if (c.alpha == 0)
            continue;
        // Each channel may differ from the file's colour by at most 2.
        EXPECT_NEAR(int(c.colour >> 16), p[0], 2) << c.what;
        EXPECT_NEAR(int((c.colour >> 8) & 0xFF), p[1], 2) << c.what;
        EXPECT_NEAR(int(c.colour & 0xFF), p[2], 2) << c.what;
    }
}

} // namespace
