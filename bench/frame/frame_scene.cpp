/*
 * Fills a Scene with fixed numbers. It builds the arena box faces and edges, a glyph quad and the
 * bonus pyramid, then stars, sprites and sparks from a seeded generator. After those come the
 * view, paddles, reflection transforms, bonus and glyph matrices, the light and two texel images.
 * One generator state runs through the points, then the paddles and reflections, so changing any
 * call order shifts every later value; unchanged, each run yields the same scene.
 */
#include "frame_scene.h"

#include <cmath>

namespace bench {
namespace {

// Linear congruential step modulo 2^32 by unsigned wrap; the top 24 bits over 2^24 give [0, 1),
// mapped to [-1, 1).
float frand(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
}

Point normalised(Point p, float length)
{
    float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / l * length, p.y / l * length, p.z / l * length};
}

} // namespace

void buildScene(Scene& s)
{
    // The box from -1 to 1 seen from inside, normals inward, u, v from -0.5 to 0.5.
    int k = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
            for (int corner = 0; corner < 4; ++corner) {
                // Corner bits give (a, b) as (−1,−1), (−1,1), (1,−1), (1,1), the zigzag order a
                // 4-vertex strip needs for a quad. The normal points away from the side, into the
                // box.
                float a = corner & 2 ? 1.0f : -1.0f, b = corner & 1 ? 1.0f : -1.0f;
                float p[3], n[3] = {0, 0, 0};
                p[axis] = float(side);
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                n[axis] = -float(side);
                s.faces[k++] = {p[0], p[1], p[2], n[0], n[1], n[2], a * 0.5f, b * 0.5f};
            }
    k = 0;
    // Twelve edges, each running from −1 to 1 along its axis, stored as 24 line vertices; the
    // normal points inward across the next axis.
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            float a = corner & 2 ? 1.0f : -1.0f, b = corner & 1 ? 1.0f : -1.0f;
            for (int end = -1; end <= 1; end += 2) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = float(end);
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                n[(axis + 1) % 3] = -a;
                s.edges[k++] = {p[0], p[1], p[2], n[0], n[1], n[2]};
            }
        }
    const GlyphVertex glyph[4] = {
        {-0.09f, -0.125f, 1, 0, 1}, {-0.09f, 0.125f, 1, 0, 0}, {0.09f, -0.125f, 1, 1, 1}, {0.09f, 0.125f, 1, 1, 0}};
    std::memcpy(s.glyph, glyph, sizeof glyph);
    // Apex, then four base corners, with the first corner repeated last to close the fan.
    const Point pyramid[5] = {{0, -1, 0}, {-1, 1, 1}, {0, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
    std::memcpy(s.pyramid, pyramid, sizeof pyramid);

    uint32_t random = 12345;
    for (Point& p : s.stars)
        p = normalised({frand(random), frand(random), frand(random)}, 4.0f);
    for (Point& p : s.sprites) {
        // Each sprite lies within 0.6 of (0.3, −0.2, 0.4).
        Point d = normalised({frand(random), frand(random), frand(random)}, 0.6f * std::fabs(frand(random)));
        p = {0.3f + d.x, -0.2f + d.y, 0.4f + d.z};
    }
    for (Point& p : s.sparks)
        p = {0.9f, 0.5f * frand(random), 0.5f * frand(random)};
    s.ball = {0.5f, 0.1f, 0.2f};

    // The eye 0.125 from the centre, looking through it at the ball.
    Point f = normalised(s.ball, 1.0f);
    Point eye = {-f.x * 0.125f, -f.y * 0.125f, -f.z * 0.125f};
    Point r = normalised({-f.z, 0, f.x}, 1.0f);
    Point u = {r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
    auto dot = [](Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Row-vector look-at: r is level and across f, and u = r × f. Columns r, u, f, with −eye·axis
    // in the last row, take points into eye space.
    s.view = {r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -dot(eye, r), -dot(eye, u), -dot(eye, f), 1};

    // Each paddle is 0.25 across and 0.03 thick along its wall's axis. It sits at +1 for even
    // walls and −1 for odd ones, offset randomly within ±0.3 on the other axes. wall % 3 picks
    // whether red or green is full.
    for (int wall = 0; wall < 6; ++wall) {
        Matrix m{};
        int axis = wall / 2;
        float scale[3] = {0.25f, 0.25f, 0.25f};
        scale[axis] = 0.03f;
        m._11 = scale[0];
        m._22 = scale[1];
        m._33 = scale[2];
        float t[3] = {0.3f * frand(random), 0.3f * frand(random), 0.3f * frand(random)};
        t[axis] = wall & 1 ? -1.0f : 1.0f;
        m._41 = t[0];
        m._42 = t[1];
        m._43 = t[2];
        m._44 = 1;
        s.paddles[wall] = m;
        s.paddleColours[wall][0] = wall % 3 == 0 ? 1.0f : 0.3f;
        s.paddleColours[wall][1] = wall % 3 == 1 ? 1.0f : 0.3f;
        s.paddleColours[wall][2] = 0;
        // Reflection scale grows from 0.49 for wall 0 to 3.99 for wall 5.
        float c = 0.49f + 0.7f * float(wall);
        Matrix t2{};
        t2._11 = t2._22 = c;
        t2._31 = 0.5f - 0.3f * c * frand(random);
        t2._32 = 0.5f - 0.3f * c * frand(random);
        t2._44 = 1;
        s.reflections[wall] = t2;
    }
    float a = std::sin(16 * 0.2f), b = std::cos(16 * 0.2f), c = std::sin(16 * -0.3f), d = std::cos(16 * -0.3f);
    s.bonus = {0.125f * b,
               -0.125f * a * d,
               0.125f * a * c,
               0,
               0.125f * a,
               0.125f * b * d,
               -0.125f * b * c,
               0,
               0,
               0.125f * c,
               0.125f * d,
               0,
               0.2f,
               -0.3f,
               0.1f,
               1};
    for (int g = 0; g < glyphCount; ++g) {
        Matrix m = identityMatrix;
        float scale = g < 10 ? 0.4f : 0.8f;
        m._11 = m._22 = scale;
        // The first ten glyphs sit in a row at y −1.22, from x 0.1 in steps of 0.2. The rest sit
        // in three groups of five at y 1.22; for example, glyph 16 is at −1.8 + 1.3 + 0.2 = −0.3.
        m._41 = g < 10 ? 0.1f + 0.2f * float(g) : -1.8f + 1.3f * float((g - 10) / 5) + 0.2f * float((g - 10) % 5);
        m._42 = g < 10 ? -1.22f : 1.22f;
        s.glyphViews[g] = m;
    }

    s.light = Light{};
    s.light.type = LightPoint;
    s.light.specular = {0.03f, 0.04f, 0.08f, 0};
    s.light.position = {s.ball.x, s.ball.y, s.ball.z};
    // Range 2 and attenuation2 0.5 are the numbers the bare lit shader uses.
    s.light.range = 2;
    s.light.attenuation2 = 0.5f;

    s.glow.resize(256 * 256);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            int r2 = (i - 128) * (i - 128) + (j - 128) * (j - 128);
            // Brightness is 255 at the centre and falls to 0 near 104 texels out, where 32767 −
            // 3·r2 drops below 128. v >> 3 fills the red field and the low five bits of the green
            // field.
            int v = std::max(0, (32767 - 3 * r2) / 128);
            s.glow[size_t(i * 256 + j)] = uint16_t(((v >> 3) << 11) | ((v >> 3) << 5));
        }
    s.font.resize(16 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            s.font[size_t(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? 0xFFFF : 0x0000;
}

} // namespace bench
