// The fixed meshes of the scene and the batch record the passes draw through.
//
// Everything is drawn straight from these tables (or from the point arrays
// the passes are handed) with drawPrimitiveUp: no vertex buffers, nothing
// uploaded, nothing allocated. Game thread only. Render's own header.
#pragma once

#include <cstdint>

#include "render/graphics_device.h"
#include "render/vector.h"

// FormatXyzNormalTex1, 32 bytes.
struct BoxVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// FormatXyzNormal, 24 bytes.
struct EdgeVertex {
    float x, y, z;
    float nx, ny, nz;
};
// FormatXyzTex1, 20 bytes.
struct GlyphVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(BoxVertex) == 32 && sizeof(EdgeVertex) == 24 && sizeof(GlyphVertex) == 20,
              "vertices are handed to the device packed");

constexpr int boxFaceVertices = 4;

// The unit box (-1..+1, normals pointing inward): 6 faces of 4 vertices, each
// a 2-triangle strip, in the pairs y, x, z with the negative side first.
// Texture coordinates: u = x/2, v = z/2 on the y faces; u = y/2, v = z/2 on the
// x faces; u = y/2, v = x/2 on the z faces (the wall reflections rely on it).
extern const BoxVertex boxFaces[24];
// The box's 12 edges as a line list.
extern const EdgeVertex boxEdges[24];
// One character cell, 0.18 x 0.25 centred on (0, 0) at z = 1, as a
// 2-triangle strip; v = 0 is the glyph's top row.
extern const GlyphVertex glyphQuad[4];
// The power-up item: a 3-triangle fan, apex first, closing on its first rim
// vertex; no top cap.
extern const Vector3 bonusPyramid[5];

// The arguments of the next drawCurrentBatch. Keeps its values between calls.
struct BatchState {
    PrimitiveType primitiveType; // line list, triangle strip or triangle fan
    uint32_t primitiveCount;
    const void* vertices; // first vertex of the run; not owned
    uint32_t stride;      // bytes
};
extern BatchState currentBatch;

// One drawPrimitiveUp with currentBatch; the caller has set the vertex format.
void drawCurrentBatch();

// Draws the box (faces, then edges at twice the emissive red and green and
// eight times the blue) with the current world transform and sceneMaterial's
// emissive colour. Leaves sceneMaterial as it found it, the device with the
// brightened material, the format FormatXyzNormal and currentBatch on the edges.
void drawBox();
