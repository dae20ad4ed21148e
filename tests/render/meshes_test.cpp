/*
 * Checks the static vertex tables in meshes.h against the geometry they must describe. The 24
 * boxFaces vertices must form six four-vertex strips with inward normals and texture coordinates
 * equal to half the in-plane coordinates, the 24 boxEdges vertices the twelve cube edges,
 * glyphQuad a centred cell at depth one and bonusPyramid a closed fan. The DrawBox fixture then
 * runs drawBox on the recording device and checks that sceneMaterial keeps its emissive colour. It
 * also checks the exact call sequence, and that currentBatch is left on the edge list.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "render/meshes.h"
#include "render_fixture.h"
#include "support/device_text.h"

namespace {

TEST(BoxFaces, EveryFaceLiesInItsPlaneWithAnInwardNormal)
{
    // Faces in pairs y, x, z, negative side first.
    const int axisOfPair[3] = {1, 0, 2};
    for (int face = 0; face < 6; ++face) {
        // face / 2 picks the pair and face % 2 the side. Face 3 is the positive x face, so its
        // four vertices need x = +1 and normal (-1, 0, 0).
        const int axis = axisOfPair[face / 2];
        const float side = face % 2 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) {
            const BoxVertex& v = boxFaces[4 * face + k];
            const float position[3] = {v.x, v.y, v.z};
            const float normal[3] = {v.nx, v.ny, v.nz};
            for (int a = 0; a < 3; ++a) {
                // Every coordinate is ±1, so each vertex is a cube corner.
                EXPECT_EQ(std::fabs(position[a]), 1.0f) << face << "/" << k;
                EXPECT_EQ(normal[a], a == axis ? -side : 0.0f) << face << "/" << k;
            }
            EXPECT_EQ(position[axis], side) << face << "/" << k;
        }
    }
}

TEST(BoxFaces, TextureCoordinatesFollowTheRuleOfEachPair)
{
    for (int i = 0; i < 24; ++i) {
        const BoxVertex& v = boxFaces[i];
        // i / 8 picks the pair, because each pair holds two faces of four vertices. Vertex 10 is
        // on an x face, so u = y / 2 and v = z / 2, both ±0.5.
        switch (i / 8) {
        case 0: // y faces
            EXPECT_EQ(v.u, v.x / 2) << i;
            EXPECT_EQ(v.v, v.z / 2) << i;
            break;
        case 1: // x faces
            EXPECT_EQ(v.u, v.y / 2) << i;
            EXPECT_EQ(v.v, v.z / 2) << i;
            break;
        default: // z faces
            EXPECT_EQ(v.u, v.y / 2) << i;
            EXPECT_EQ(v.v, v.x / 2) << i;
            break;
        }
    }
}

TEST(BoxFaces, EachStripCoversItsWholeFace)
{
    // Vertices 0 and 3 of a strip of two triangles are opposite corners.
    for (int face = 0; face < 6; ++face) {
        const BoxVertex& a = boxFaces[4 * face];
        const BoxVertex& d = boxFaces[4 * face + 3];
        // Adjacent corners of a square differ in one coordinate and opposite corners in two. A
        // strip whose vertices 0 and 3 are opposite splits the square along the diagonal 1-2, and
        // its two triangles cover it.
        const int differing = (a.x != d.x) + (a.y != d.y) + (a.z != d.z);
        EXPECT_EQ(differing, 2) << face;
    }
}

TEST(BoxEdges, TwelveDistinctEdgesOfTheCube)
{
    int seen[12] = {};
    for (int s = 0; s < 12; ++s) {
        const EdgeVertex& a = boxEdges[2 * s];
        const EdgeVertex& b = boxEdges[2 * s + 1];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        int along = -1, differing = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::fabs(pa[k]), 1.0f);
            EXPECT_EQ(std::fabs(pb[k]), 1.0f);
            if (pa[k] != pb[k])
                along = k, ++differing;
        }
        // Stop here, because without exactly one differing coordinate `along` would be -1 or
        // ambiguous in the id below.
        ASSERT_EQ(differing, 1) << "segment " << s;
        // The edge is named by its axis and the signs of the other two coordinates.
        const int u = (along + 1) % 3, v = (along + 2) % 3;
        // The id is axis times 4 plus two sign bits, 0 to 11. An x edge at y = +1, z = -1 gets 0 *
        // 4 + 2 + 0 = 2. Each id seen exactly once means no edge is missing or repeated.
        const int id = along * 4 + (pa[u] > 0) * 2 + (pa[v] > 0);
        ++seen[id];
    }
    for (int id = 0; id < 12; ++id)
        EXPECT_EQ(seen[id], 1) << id;
}

TEST(GlyphQuad, CellIs018By025CentredAtDepthOne)
{
    // The starting bounds lie outside the glyph's coordinates, so the first vertex sets all four.
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (const GlyphVertex& v : glyphQuad) {
        EXPECT_EQ(v.z, 1.0f);
        minX = std::fmin(minX, v.x), maxX = std::fmax(maxX, v.x);
        minY = std::fmin(minY, v.y), maxY = std::fmax(maxY, v.y);
        // v = 0 at the top, u = 0 at the left
        EXPECT_EQ(v.v, v.y > 0 ? 0.0f : 1.0f);
        EXPECT_EQ(v.u, v.x > 0 ? 1.0f : 0.0f);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 0.18f);
    EXPECT_FLOAT_EQ(maxY - minY, 0.25f);
    // Zero sums mean the cell is centred on the origin in x and y.
    EXPECT_FLOAT_EQ(maxX + minX, 0.0f);
    EXPECT_FLOAT_EQ(maxY + minY, 0.0f);
}

TEST(BonusPyramid, FanClosesOnItsFirstRimVertex)
{
    // Vertex 0 is the fan's centre at y = -1. Vertex 4 repeating vertex 1 closes the rim, so five
    // vertices give three triangles, matching "Draw TriangleFan 3" in the frame test.
    EXPECT_EQ(bonusPyramid[0].y, -1.0f);
    EXPECT_EQ(bonusPyramid[4].x, bonusPyramid[1].x);
    EXPECT_EQ(bonusPyramid[4].y, bonusPyramid[1].y);
    EXPECT_EQ(bonusPyramid[4].z, bonusPyramid[1].z);
}

class DrawBox : public RenderTest {};

TEST_F(DrawBox, LeavesTheEmissiveColourOfTheRecordUnchanged)
{
    // Very small and very large values check that the colour survives exactly, not just to the
    // precision DeviceText prints.
    const ColourValue colours[] = {
        {0.01f, 0.01f, 0.25f, 0},       {0.7f, 0.7f, 0, 0}, {0, 0.7f, 0, 0}, {0.01f, 0.01f, 0.1f, 0},
        {0.3333333f, 1e-30f, 3e30f, 0},
    };
    for (const ColourValue& c : colours) {
        sceneMaterial.emissive = c;
        drawBox();
        EXPECT_EQ(sceneMaterial.emissive.r, c.r);
        EXPECT_EQ(sceneMaterial.emissive.g, c.g);
        EXPECT_EQ(sceneMaterial.emissive.b, c.b);
    }
}

TEST_F(DrawBox, FacesThenBrightenedEdges)
{
    sceneMaterial.emissive = {0.01f, 0.01f, 0.25f, 0};
    drawBox();
    DeviceText text;
    // Naming the buffers lets DeviceText print draws as offsets into them. boxFaces uses a
    // four-vertex unit, so "+2" is the third face strip.
    text.name(boxFaces, "boxFaces", sizeof boxFaces, 4 * sizeof(BoxVertex));
    text.name(boxEdges, "boxEdges", sizeof boxEdges, sizeof boxEdges);
    const std::vector<std::string> expected = {
        "Format XyzNormalTex1",
        "Material emissive 0.01,0.01,0.25",
        "Draw TriangleStrip 2 x32 boxFaces+0",
        "Draw TriangleStrip 2 x32 boxFaces+1",
        "Draw TriangleStrip 2 x32 boxFaces+2",
        "Draw TriangleStrip 2 x32 boxFaces+3",
        "Draw TriangleStrip 2 x32 boxFaces+4",
        "Draw TriangleStrip 2 x32 boxFaces+5",
        "Material emissive 0.02,0.02,2",
        "Format XyzNormal",
        "Draw LineList 12 x24 boxEdges",
    };
    EXPECT_EQ(text.lines(device.calls), expected);
    // drawBox leaves the shared currentBatch describing the edge line list, not the faces.
    EXPECT_EQ(currentBatch.vertices, static_cast<const void*>(boxEdges));
    EXPECT_EQ(currentBatch.primitiveType, PrimitiveLineList);
}

} // namespace
