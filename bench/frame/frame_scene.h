// The scene one benchmark frame shows, built once from fixed random numbers,
// and what both ways of drawing it share.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// Inside a namespace of its own: the game's headers already name some counts.
namespace bench {

struct FaceVertex {
    float x, y, z, nx, ny, nz, u, v;
};
struct EdgeVertex {
    float x, y, z, nx, ny, nz;
};
struct GlyphVertex {
    float x, y, z, u, v;
};
struct Point {
    float x, y, z;
};

inline constexpr Matrix projection{1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr int starCount = 1024, spriteCount = 2048, sparkCount = 256, glyphCount = 25;

// What one frame of play shows: the arena seen from near its centre, six
// paddles, the wall reflections, the ball, the stars, an explosion's worth of
// sprites, sparks, the power-up item and a status line.
struct Scene {
    FaceVertex faces[24];
    EdgeVertex edges[24];
    GlyphVertex glyph[4];
    Point pyramid[5];
    Point stars[starCount];
    Point sprites[spriteCount];
    Point sparks[sparkCount];
    Point ball;
    Matrix view;
    Matrix paddles[6];
    Matrix reflections[6];
    Matrix bonus;
    Matrix glyphViews[glyphCount];
    Light light;
    std::vector<uint16_t> glow; // 256x256 R5G6B5
    std::vector<uint16_t> font; // 16x32 A1R5G5B5, a checker of ink
    float paddleColours[6][3];
};

void buildScene(Scene& s);

} // namespace bench
