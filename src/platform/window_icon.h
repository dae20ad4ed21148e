// The game's icon for its window: the picture of desktop/bounzer.svg (the
// icon the desktop entry installs), kept here as a literal table of its shapes
// and drawn into pixels at start-up, so the program still reads nothing from
// disk. A test holds the table to the file.
//
// Plain: no SDL or GL here.
#pragma once

#include <cstdint>
#include <vector>

enum IconShapeKind : uint32_t {
    IconRect,    // x, y, width, height, corner radius
    IconPolygon, // corners x0, y0, x1, y1 ... (pointCount of them)
    IconLine,    // x0, y0, x1, y1
    IconCircle,  // centre x, y, radius
};

constexpr uint32_t iconNoColour = 0xFFFFFFFFu; // no fill, or no stroke

// One element of the picture, in the file's 256x256 units; painted in table
// order, each filled first and then stroked along its outline.
struct IconShape {
    IconShapeKind kind;
    uint32_t fill;     // 0xRRGGBB or iconNoColour
    uint32_t stroke;   // 0xRRGGBB or iconNoColour
    float strokeWidth; // centred on the outline
    int pointCount;    // polygons: corners in values
    float values[8];
};

constexpr float iconUnits = 256.0f; // the picture's width and height in its own units

extern const IconShape iconShapes[];
extern const int iconShapeCount;

// The icon drawn at size x size pixels, 4 bytes each (red, green, blue,
// alpha; straight, not premultiplied), top row first, edges smoothed.
std::vector<uint8_t> drawWindowIcon(int size);
