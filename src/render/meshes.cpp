#include "render/meshes.h"

#include "render/scene.h"

// Cube -1..+1 seen from inside: pairs y, x, z (negative side first), strip order, normals inward.
const BoxVertex boxFaces[24] = {
    {-1, -1, -1, 0, 1, 0, -0.5f, -0.5f}, {-1, -1, 1, 0, 1, 0, -0.5f, 0.5f},   {1, -1, -1, 0, 1, 0, 0.5f, -0.5f},
    {1, -1, 1, 0, 1, 0, 0.5f, 0.5f},     {-1, 1, -1, 0, -1, 0, -0.5f, -0.5f}, {-1, 1, 1, 0, -1, 0, -0.5f, 0.5f},
    {1, 1, -1, 0, -1, 0, 0.5f, -0.5f},   {1, 1, 1, 0, -1, 0, 0.5f, 0.5f},     {-1, 1, -1, 1, 0, 0, 0.5f, -0.5f},
    {-1, 1, 1, 1, 0, 0, 0.5f, 0.5f},     {-1, -1, -1, 1, 0, 0, -0.5f, -0.5f}, {-1, -1, 1, 1, 0, 0, -0.5f, 0.5f},
    {1, 1, -1, -1, 0, 0, 0.5f, -0.5f},   {1, 1, 1, -1, 0, 0, 0.5f, 0.5f},     {1, -1, -1, -1, 0, 0, -0.5f, -0.5f},
    {1, -1, 1, -1, 0, 0, -0.5f, 0.5f},   {-1, 1, -1, 0, 0, 1, 0.5f, -0.5f},   {1, 1, -1, 0, 0, 1, 0.5f, 0.5f},
    {-1, -1, -1, 0, 0, 1, -0.5f, -0.5f}, {1, -1, -1, 0, 0, 1, -0.5f, 0.5f},   {-1, 1, 1, 0, 0, -1, 0.5f, -0.5f},
    {1, 1, 1, 0, 0, -1, 0.5f, 0.5f},     {-1, -1, 1, 0, 0, -1, -0.5f, -0.5f}, {1, -1, 1, 0, 0, -1, -0.5f, 0.5f},
};

// The cube's 12 edges as a line list; the normals are tuned data (they feed the lighting), not derived.
const EdgeVertex boxEdges[24] = {
    {-1, 1, -1, 0, -1, 0}, {-1, 1, 1, 0, -1, 0},  {1, 1, -1, -1, 0, 0},  {1, 1, 1, -1, 0, 0},   {-1, -1, -1, 0, 1, 0},
    {-1, -1, 1, 0, 1, 0},  {1, -1, -1, -1, 0, 0}, {1, -1, 1, -1, 0, 0},  {-1, 1, -1, 0, 0, 1},  {1, 1, -1, 0, 0, 1},
    {-1, 1, 1, 0, -1, 0},  {1, 1, 1, 0, -1, 0},   {-1, -1, -1, 0, 0, 1}, {1, -1, -1, 0, 0, 1},  {-1, -1, 1, 0, 1, 0},
    {1, -1, 1, 0, 1, 0},   {-1, -1, -1, 0, 0, 1}, {-1, 1, -1, 0, 0, 1},  {1, -1, -1, -1, 0, 0}, {1, 1, -1, 0, 0, 1},
    {-1, -1, 1, 0, 1, 0},  {-1, 1, 1, 0, -1, 0},  {1, -1, 1, -1, 0, 0},  {1, 1, 1, -1, 0, 0},
};

// A 0.18 x 0.25 character cell at z = 1, strip order, v = 0 at the top.
const GlyphVertex glyphQuad[4] = {
    {-0.09f, -0.125f, 1, 0, 1},
    {-0.09f, 0.125f, 1, 0, 0},
    {0.09f, -0.125f, 1, 1, 1},
    {0.09f, 0.125f, 1, 1, 0},
};

// Apex below, then the rim of three corners as a fan that closes on its first rim vertex.
const Vector3 bonusPyramid[5] = {
    {0, -1, 0}, {-1, 1, 1}, {0, 1, -1}, {1, 1, 1}, {-1, 1, 1},
};

BatchState currentBatch{PrimitiveTriangleStrip, 0, nullptr, 0};

void drawCurrentBatch()
{
    graphicsDevice->drawPrimitiveUp(currentBatch.primitiveType, currentBatch.primitiveCount, currentBatch.vertices,
                                    currentBatch.stride);
}

void drawBox()
{
    graphicsDevice->setVertexFormat(FormatXyzNormalTex1);
    graphicsDevice->setMaterial(sceneMaterial);

    currentBatch.primitiveType = PrimitiveTriangleStrip;
    currentBatch.primitiveCount = 2;
    currentBatch.stride = sizeof(BoxVertex);
    currentBatch.vertices = boxFaces;
    for (int face = 0; face < 6; ++face) {
        drawCurrentBatch();
        currentBatch.vertices = static_cast<const BoxVertex*>(currentBatch.vertices) + boxFaceVertices;
    }

    // The edges glow brighter than the faces, blue most. Scaling by powers of
    // two and back is exact, so the record returns to its old colour.
    ColourValue& emissive = sceneMaterial.emissive;
    emissive.r *= 2.0f;
    emissive.g *= 2.0f;
    emissive.b *= 8.0f;
    graphicsDevice->setMaterial(sceneMaterial);
    emissive.r *= 0.5f;
    emissive.g *= 0.5f;
    emissive.b *= 0.125f;

    graphicsDevice->setVertexFormat(FormatXyzNormal);
    currentBatch.primitiveType = PrimitiveLineList;
    currentBatch.primitiveCount = 12;
    currentBatch.stride = sizeof(EdgeVertex);
    currentBatch.vertices = boxEdges;
    drawCurrentBatch();
}
