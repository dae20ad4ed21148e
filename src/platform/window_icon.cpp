/*
 * Turns the shape table into the window icon's pixels by supersampling. drawWindowIcon walks
 * iconShapes in order. For each shape, outlineOf gives its corner path, and a bounding box cut
 * down to pixels limits the work. Each pixel is tested at a 4x4 grid of points against the fill
 * (insideFill) and against a band of half the stroke width around the outline (insideStroke).
 * paint composites the covered share onto a premultiplied float canvas, fill before stroke, and
 * the canvas ends as straight 8-bit RGBA.
 */
#include "platform/window_icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Compared against fill and stroke so that a missing one counts no samples and is never painted.
constexpr uint32_t none = iconNoColour;

// Each pixel is sampled on a grid of this many points a side.
constexpr int samplesPerSide = 4;

struct Point {
    float x, y;
};

// Distance from p to the segment a-b.
float segmentDistance(Point p, Point a, Point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // t is where p projects onto a-b as a fraction of its length; a zero-length segment gives t =
    // 0, the distance to a. For p (5, 5), a (0, 0), b (10, 0): t = 0.5, nearest point (5, 0),
    // distance 5.
    float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The shape's outline as corners of a closed path (rects and polygons) or an
// open one (lines); empty for circles.
std::vector<Point> outlineOf(const IconShape& s, bool& closed)
{
    const float* v = s.values;
    // Only a line is open, so its stroke does not join the end back to the start.
    closed = s.kind != IconLine;
    switch (s.kind) {
    case IconRect:
        return {{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
    case IconLine:
        return {{v[0], v[1]}, {v[2], v[3]}};
    case IconPolygon: {
        std::vector<Point> corners;
        for (int i = 0; i < s.pointCount && i < 4; ++i)
            corners.push_back({v[2 * i], v[2 * i + 1]});
        return corners;
    }
    default:
        return {};
    }
}

bool insideFill(const IconShape& s, const std::vector<Point>& corners, Point p)
{
    const float* v = s.values;
    switch (s.kind) {
    case IconCircle:
        return std::hypot(p.x - v[0], p.y - v[1]) <= v[2];
    case IconRect: {
        if (p.x < v[0] || p.x > v[0] + v[2] || p.y < v[1] || p.y > v[1] + v[3])
            return false;
        // Rounded corners: outside the quarter circles at the corners.
        const float r = v[4];
        // Clamping p into the rect shrunk by r finds the nearest point of the inner rect, and p is
        // inside when within r of it. With the background (0, 0, 256, 256, 28): (128, 1) clamps to
        // (128, 28), distance 27, inside; (1, 1) clamps to (28, 28), distance about 38, outside.
        const float cx = std::clamp(p.x, v[0] + r, v[0] + v[2] - r);
        const float cy = std::clamp(p.y, v[1] + r, v[1] + v[3] - r);
        return std::hypot(p.x - cx, p.y - cy) <= r;
    }
    case IconPolygon: {
        // Even-odd crossings of a ray to the right.
        bool inside = false;
        // j trails i and starts at the last corner, so the final edge closes the polygon back to
        // the first.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point a = corners[i], b = corners[j];
            // The straddle test comes first, so b.y differs from a.y whenever the division runs.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
        return inside;
    }
    default:
        return false;
    }
}

bool insideStroke(const IconShape& s, const std::vector<Point>& path, bool closed, Point p)
{
    const float half = s.strokeWidth / 2;
    if (s.kind == IconCircle)
        return std::fabs(std::hypot(p.x - s.values[0], p.y - s.values[1]) - s.values[2]) <= half;
    // An open path of n corners has n - 1 edges; for a closed one the modulo makes the last edge
    // end at corner 0.
    const size_t edges = closed ? path.size() : path.size() - 1;
    for (size_t i = 0; i < edges; ++i)
        if (segmentDistance(p, path[i], path[(i + 1) % path.size()]) <= half)
            return true;
    return false;
}

// Paints colour over the premultiplied canvas pixel with the share of the
// pixel's samples that are covered.
void paint(float* pixel, uint32_t colour, float coverage)
{
    // Also keeps iconNoColour from being read as a colour: an absent fill or stroke counts no
    // samples, so its coverage is 0.
    if (coverage <= 0)
        return;
    const float rgb[3] = {float((colour >> 16) & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255,
                          float(colour & 0xFF) / 255};
    for (int c = 0; c < 3; ++c)
        pixel[c] = rgb[c] * coverage + pixel[c] * (1 - coverage);
    pixel[3] = coverage + pixel[3] * (1 - coverage);
}

} // namespace

// desktop/bounzer.svg, element by element.
const IconShape iconShapes[] = {
    {IconRect, 0x000010, none, 0, 0, {0, 0, 256, 256, 28}},
    // the back wall and the four side walls of the cube, seen from inside
    {IconPolygon, 0x03033A, none, 0, 4, {16, 16, 240, 16, 176, 80, 80, 80}},
    {IconPolygon, 0x03033A, none, 0, 4, {16, 240, 240, 240, 176, 176, 80, 176}},
    {IconPolygon, 0x05054A, none, 0, 4, {16, 16, 80, 80, 80, 176, 16, 240}},
    {IconPolygon, 0x05054A, none, 0, 4, {240, 16, 176, 80, 176, 176, 240, 240}},
    {IconRect, 0x02022A, none, 0, 0, {80, 80, 96, 96, 0}},
    {IconRect, none, 0x3A3AFF, 4, 0, {80, 80, 96, 96, 0}},
    {IconLine, none, 0x3A3AFF, 4, 0, {16, 16, 80, 80}},
    {IconLine, none, 0x3A3AFF, 4, 0, {240, 16, 176, 80}},
    {IconLine, none, 0x3A3AFF, 4, 0, {16, 240, 80, 176}},
    {IconLine, none, 0x3A3AFF, 4, 0, {240, 240, 176, 176}},
    // paddles in the three players' colours
    {IconPolygon, 0x00B300, 0x00FF00, 3, 4, {34, 96, 58, 112, 58, 164, 34, 172}},
    {IconPolygon, 0xB30000, 0xFF0000, 3, 4, {222, 70, 198, 92, 198, 140, 222, 150}},
    {IconPolygon, 0xB3B300, 0xFFFF00, 3, 4, {92, 214, 164, 214, 156, 192, 100, 192}},
    // the ball: a soft orange glow, brightest at its centre
    {IconCircle, 0x2A1000, none, 0, 0, {140, 118, 46}},
    {IconCircle, 0x552000, none, 0, 0, {140, 118, 38}},
    {IconCircle, 0x803000, none, 0, 0, {140, 118, 30}},
    {IconCircle, 0xB04400, none, 0, 0, {140, 118, 22}},
    {IconCircle, 0xE06000, none, 0, 0, {140, 118, 14}},
    {IconCircle, 0xFFB060, none, 0, 0, {140, 118, 7}},
};
const int iconShapeCount = int(sizeof iconShapes / sizeof iconShapes[0]);

std::vector<uint8_t> drawWindowIcon(int size)
{
    std::vector<float> canvas(size_t(size) * size_t(size) * 4, 0.0f);
    // At size 32 each pixel spans 8 units of the 256-unit picture.
    const float unitsPerPixel = iconUnits / float(size);
    for (int i = 0; i < iconShapeCount; ++i) {
        const IconShape& s = iconShapes[i];
        bool closed = true;
        const std::vector<Point> path = outlineOf(s, closed);
        // Only the pixels near the shape can be touched.
        float left = 0, top = 0, right = iconUnits, bottom = iconUnits;
        if (s.kind == IconCircle) {
            left = s.values[0] - s.values[2];
            right = s.values[0] + s.values[2];
            top = s.values[1] - s.values[2];
            bottom = s.values[1] + s.values[2];
        } else {
            left = top = iconUnits;
            right = bottom = 0;
            for (const Point& p : path) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        }
        const float margin = s.strokeWidth / 2 + 1;
        // int() truncates, and the bounds are clamped to the canvas. For the ball's outer glow at
        // size 32, left is 94 - 1 = 93 units, 11.6 pixels, so x0 = 11; right is 187 units, so x1 =
        // 23.
        const int x0 = std::max(0, int((left - margin) / unitsPerPixel));
        const int x1 = std::min(size - 1, int((right + margin) / unitsPerPixel));
        const int y0 = std::max(0, int((top - margin) / unitsPerPixel));
        const int y1 = std::min(size - 1, int((bottom + margin) / unitsPerPixel));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int filled = 0, stroked = 0;
                for (int sy = 0; sy < samplesPerSide; ++sy)
                    for (int sx = 0; sx < samplesPerSide; ++sx) {
                        // Each sample sits at the centre of its sub-cell: for x = 0, sx = 0 at
                        // size 32, that is 0.125 pixels, 1 unit.
                        const Point p{(float(x) + (float(sx) + 0.5f) / samplesPerSide) * unitsPerPixel,
                                      (float(y) + (float(sy) + 0.5f) / samplesPerSide) * unitsPerPixel};
                        filled += s.fill != none && insideFill(s, path, p);
                        stroked += s.stroke != none && insideStroke(s, path, closed, p);
                    }
                float* pixel = &canvas[(size_t(y) * size_t(size) + size_t(x)) * 4];
                constexpr float samples = samplesPerSide * samplesPerSide;
                // Fill goes first so the stroke lies over it.
                paint(pixel, s.fill, float(filled) / samples);
                paint(pixel, s.stroke, float(stroked) / samples);
            }
    }
    std::vector<uint8_t> rgba(canvas.size());
    for (size_t p = 0; p < canvas.size(); p += 4) {
        const float alpha = canvas[p + 3];
        for (int c = 0; c < 3; ++c)
            rgba[p + size_t(c)] =
                alpha > 0 ? uint8_t(std::lround(255 * std::min(1.0f, canvas[p + size_t(c)] / alpha))) : 0;
        rgba[p + 3] = uint8_t(std::lround(255 * alpha));
    }
    return rgba;
}
