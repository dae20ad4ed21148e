/*
 * Runs the render passes one at a time against the recording device and compares the calls,
 * printed as DeviceText lines, with expected sequences. The Passes fixture builds the glow
 * texture, clears those setup calls and names every buffer the passes draw from, so draws print as
 * names and offsets. ball, stars, sparks and explosion are zeroed members whose addresses the
 * passes receive. One test runs the passes in frame order; the others isolate the light and
 * material, the paddle and bonus world matrices, the reflection texture transforms and factors,
 * the explosion frame and the closing states.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/meshes.h"
#include "render/render.h"
#include "render/scene.h"
#include "render/textures.h"
#include "render_fixture.h"
#include "support/device_text.h"

namespace {

// These counts size the member arrays and appear in the expected draw lines, e.g. "Draw PointList
// 1024 x12 stars".
constexpr int starCount = 1024;
constexpr int sparkCount = 256;
constexpr int explosionCount = 2048;

class Passes : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        makeGlowTexture();
        device.calls.clear();
        text.name(glowTexture, "glow");
        text.name(boxFaces, "boxFaces", sizeof boxFaces, 4 * sizeof(BoxVertex));
        text.name(boxEdges, "boxEdges", sizeof boxEdges, sizeof boxEdges);
        text.name(bonusPyramid, "bonusPyramid", sizeof bonusPyramid, sizeof bonusPyramid);
        text.name(stars, "stars", sizeof stars, sizeof stars);
        text.name(&ball, "ball", sizeof(Vector3), sizeof(Vector3));
        // sparks is named with a one-Vector3 unit, so a draw of its second half prints as
        // "sparks+128".
        text.name(sparks, "sparks", sizeof sparks, sizeof(Vector3));
        text.name(explosion, "explosion", sizeof explosion, sizeof explosion);
    }

    std::vector<std::string> lines() const { return text.lines(device.calls); }

    // Keeps the recorded SetTransform calls of one kind in call order, so tests can index them in
    // the order the pass set them.
    std::vector<RecordedCall> transforms(TransformKind kind) const
    {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : device.callsOf(RecordedCall::SetTransform))
            if (c.a == kind)
                out.push_back(c);
        return out;
    }

    Vector3 ball{};
    Vector3 stars[starCount]{};
    Vector3 sparks[sparkCount]{};
    Vector3 explosion[explosionCount]{};
    DeviceText text;
};

// drawBox with the given face and edge emissive colours.
void appendBox(std::vector<std::string>& out, const std::string& faces, const std::string& edges)
{
    // The same eleven lines that DrawBox.FacesThenBrightenedEdges checks, so the frame test can
    // splice in a box with any face and edge colours.
    const std::vector<std::string> box = {
        "Format XyzNormalTex1",
        "Material emissive " + faces,
        "Draw TriangleStrip 2 x32 boxFaces+0",
        "Draw TriangleStrip 2 x32 boxFaces+1",
        "Draw TriangleStrip 2 x32 boxFaces+2",
        "Draw TriangleStrip 2 x32 boxFaces+3",
        "Draw TriangleStrip 2 x32 boxFaces+4",
        "Draw TriangleStrip 2 x32 boxFaces+5",
        "Material emissive " + edges,
        "Format XyzNormal",
        "Draw LineList 12 x24 boxEdges",
    };
    out.insert(out.end(), box.begin(), box.end());
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The paddle of each wall at rest, at the centre of its wall.
Vector3 restingCentre(int wall)
{
    // Walls come in pairs per axis, the positive side first. Wall 3 is axis 1 on side -1, which
    // gives (0, -1, 0).
    const float side = wall % 2 ? -1.0f : 1.0f;
    const int axis = wall / 2;
    return {axis == 0 ? side : 0.0f, axis == 1 ? side : 0.0f, axis == 2 ? side : 0.0f};
}

TEST_F(Passes, OneFrameOfDeviceCalls)
{
    ball = {0.5f, 0, 0};
    const Vector3 eye{-0.125f, 0, 0};
    // The sparks are drawn in two halves, each with its own point size, as the expected lines
    // show.
    const float sparkSizes[2] = {0.015625f, 0.5f};
    // Walls 0 and 1 green, 2 and 3 red, 4 and 5 yellow.
    const float colours[3][2] = {{0, 0.7f}, {0.7f, 0}, {0.7f, 0.7f}};

    clearFrame();
    setFrameStates();
    drawArenaPass(ball);
    beginPaddlesPass();
    for (int wall = 0; wall < 6; ++wall)
        drawPaddle(wall, restingCentre(wall), 0.3f, colours[wall / 2][0], colours[wall / 2][1]);
    drawReflectionsPass(ball, eye, true);
    drawBallAndStars(ball, true, stars, starCount);
    drawSparks(sparks, sparkSizes);
    drawBonus({0, 0, 0}, 0);
    setClosingStates();

    // No world transform is set before the arena box; ArenaPassLightsFromTheBall checks this on
    // its own.
    std::vector<std::string> expected = {
        // frame states
        "Clear 0x00000000",
        "Stage AddressU Clamp",
        "Stage AddressV Clamp",
        "RenderState SpecularEnable 1",
        "RenderState CullMode None",
        // arena
        "Material emissive 0.01,0.01,0.25",
        "Light 0",
        "LightEnable 0 on",
        "RenderState AlphaBlendEnable 1",
        "RenderState SrcBlend SrcColor",
        "RenderState DestBlend InvSrcColor",
        "Stage TextureTransformFlags Count2",
        "Stage ColorOp SelectArg1",
    };
    appendBox(expected, "0.01,0.01,0.25", "0.02,0.02,2");
    // paddles: the arena's blue is gone
    const char* const faces[3] = {"0,0.7,0", "0.7,0,0", "0.7,0.7,0"};
    // Each paddle's edge colour is twice its face colour: 0.7 becomes 1.4.
    const char* const edges[3] = {"0,1.4,0", "1.4,0,0", "1.4,1.4,0"};
    for (int wall = 0; wall < 6; ++wall) {
        expected.push_back("Transform World");
        appendBox(expected, faces[wall / 2], edges[wall / 2]);
    }
    // For the +x face, the ball's x of 0.5 gives n = 0.5 and c = (0.7 * 2.5)^2 = 3.0625. The
    // factor alpha is 9 * 3.0625^2 = 84.4, which rounds to 84 = 0x54.
    append(expected, {
                         // reflections: texture factor alpha 9 c^2, c = (0.7 (2 + side n))^2
                         "Material emissive 0.01,0.01,0.1",
                         "RenderState SrcBlend One",
                         "RenderState DestBlend One",
                         "Format XyzNormalTex1",
                         "Texture glow",
                         "Transform World",
                         "Stage ColorOp BlendFactorAlpha",
                         "Stage AlphaArg1 TFactor",
                         "Stage AlphaOp SelectArg1",
                         "RenderState TextureFactor 0x23000000", // y = -1, n = 0: c = 1.96
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+0",
                         "RenderState TextureFactor 0x23000000", // y = +1
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+1",
                         "RenderState TextureFactor 0x0B000000", // x = -1, n = 0.5: c = 1.1025
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+2",
                         "RenderState TextureFactor 0x54000000", // x = +1: c = 3.0625
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+3",
                         "RenderState TextureFactor 0x23000000", // z = -1
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+4",
                         "RenderState TextureFactor 0x23000000", // z = +1
                         "Transform Texture0",
                         "Draw TriangleStrip 2 x32 boxFaces+5",
                         // points
                         "Format Xyz",
                         "LightEnable 0 off",
                         "RenderState PointSpriteEnable 1",
                         "RenderState PointScaleEnable 1",
                         "Stage ColorOp SelectArg1",
                         "RenderState PointScaleA 0",
                         "RenderState PointScaleB 0.005",
                         "RenderState PointSize 0.125",
                         "Draw PointList 1 x12 ball",
                         "Draw PointList 1 x12 ball",
                         "RenderState PointScaleA 1",
                         "RenderState PointScaleB 0",
                         "RenderState PointSize 0.0078125",
                         "Draw PointList 1024 x12 stars",
                         "RenderState PointSize 0.015625",
                         "Draw PointList 128 x12 sparks+0",
                         "RenderState PointSize 0.5",
                         "Draw PointList 128 x12 sparks+128",
                         // power-up item (type 0: red)
                         "Texture null",
                         "Transform World",
                         "Material emissive 0.5,0,0",
                         "Draw TriangleFan 3 x12 bonusPyramid",
                         "Material emissive 0.01,0.01,0.1",
                         "Transform World",
                         // closing states
                         "Format XyzNormal",
                         "Texture null",
                     });
    EXPECT_EQ(lines(), expected);
}

TEST_F(Passes, ArenaPassLightsFromTheBallAndWritesTheWholeMaterial)
{
    // initScene fills the light's fixed fields, such as the range of 2; its texture calls are
    // cleared next.
    initScene(); // the light's fixed fields
    device.calls.clear();
    drawArenaPass({0.25f, -0.5f, 0.75f});
    const std::vector<RecordedCall> lights = device.callsOf(RecordedCall::SetLight);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].light.position.x, 0.25f);
    EXPECT_EQ(lights[0].light.position.y, -0.5f);
    EXPECT_EQ(lights[0].light.position.z, 0.75f);
    EXPECT_EQ(lights[0].light.range, 2.0f);
    // The first SetMaterial carries the whole sceneMaterial, including specular and power, not
    // just the emissive colour.
    const RecordedCall first = device.callsOf(RecordedCall::SetMaterial)[0];
    EXPECT_EQ(first.material.specular.r, 0.5f);
    EXPECT_EQ(first.material.specular.g, 1.0f);
    EXPECT_EQ(first.material.specular.b, 1.0f);
    EXPECT_EQ(first.material.power, 0.5f);
    EXPECT_EQ(first.material.diffuse.r, 0.0f);
    EXPECT_EQ(first.material.emissive.a, 0.0f);
    // The arena keeps the world transform the previous frame left.
    EXPECT_TRUE(transforms(TransformWorld).empty());
}

TEST_F(Passes, PaddleMatrices)
{
    struct Case {
        int wall;
        Vector3 centre;
        float size;
        Matrix matrix;
    } cases[] = {
        // -x wall at (y, z) = (0.2, -0.4)
        {1, {-1.0f, 0.2f, -0.4f}, 0.3f, {0.03f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0.3f, 0, -1, 0.2f, -0.4f, 1}},
        // +y wall knocked out to 1.1, small paddles
        {2, {0.5f, 1.1f, -0.6f}, 0.15f, {0.15f, 0, 0, 0, 0, 0.03f, 0, 0, 0, 0, 0.15f, 0, 0.5f, 1.1f, -0.6f, 1}},
        // -z wall, large paddles
        {5, {0.7f, -0.1f, -1.0f}, 0.45f, {0.45f, 0, 0, 0, 0, 0.45f, 0, 0, 0, 0, 0.03f, 0, 0.7f, -0.1f, -1, 1}},
        // +x wall after the -z one: nothing of the other wall's scale is left
        {0, {1.0f, 0.0f, 0.0f}, 0.3f, {0.03f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0.3f, 0, 1, 0, 0, 1}},
    };
    // The expected matrices scale the box by 0.03 across its wall and by the paddle size along it,
    // then translate it to the centre. The last case after wall 5 shows the scale is rebuilt on
    // each call.
    for (const Case& c : cases) {
        device.calls.clear();
        drawPaddle(c.wall, c.centre, c.size, 0.7f, 0.0f);
        const std::vector<RecordedCall> world = transforms(TransformWorld);
        ASSERT_EQ(world.size(), 1u);
        // Reads each Matrix as 16 consecutive floats from _11, in the same order as the expected
        // initialisers.
        const float* got = &world[0].matrix._11;
        const float* want = &c.matrix._11;
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(got[e], want[e]) << "wall " << c.wall << " entry " << e;
        // The first colour argument becomes the face's red emissive.
        EXPECT_EQ(device.callsOf(RecordedCall::SetMaterial)[0].material.emissive.r, 0.7f);
    }
}

TEST_F(Passes, PaddlesDropTheArenasBlue)
{
    // The arena's blue is left in sceneMaterial. The paddle's face material must still have blue
    // 0, so drawPaddle cannot keep it.
    sceneMaterial.emissive = {0.01f, 0.01f, 0.25f, 0.0f};
    beginPaddlesPass();
    drawPaddle(3, {0, -1, 0}, 0.3f, 0.7f, 0.7f);
    const Material faces = device.callsOf(RecordedCall::SetMaterial)[0].material;
    EXPECT_EQ(faces.emissive.r, 0.7f);
    EXPECT_EQ(faces.emissive.g, 0.7f);
    EXPECT_EQ(faces.emissive.b, 0.0f);
}

TEST_F(Passes, BonusColourByType)
{
    struct Case {
        int type;
        float r, g, b;
    } cases[] = {
        {0, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {2, 0, 0.5f, 0}, {3, 0, 0.5f, 0}, {4, 0, 0, 0.5f},
    };
    for (const Case& c : cases) {
        device.calls.clear();
        drawBonus({0, 0, 0}, c.type);
        const std::vector<RecordedCall> materials = device.callsOf(RecordedCall::SetMaterial);
        // Two materials: the item's colour first, then the one that follows it. In the frame test
        // that second one prints as emissive 0.01,0.01,0.1.
        ASSERT_EQ(materials.size(), 2u);
        const Material& m = materials[0].material;
        EXPECT_EQ(m.emissive.r, c.r) << c.type;
        EXPECT_EQ(m.emissive.g, c.g) << c.type;
        EXPECT_EQ(m.emissive.b, c.b) << c.type;
        // Specular, diffuse and ambient red and power are summed; the expected total is 0.
        EXPECT_EQ(m.specular.r + m.specular.g + m.diffuse.r + m.ambient.r + m.power, 0.0f);
    }
}

TEST_F(Passes, BonusSpinsAboutItsPositionAtOneEighthSize)
{
    const Vector3 positions[] = {{0, 0, 0}, {0.3f, -0.2f, 1.5f}, {-4.0f, 2.5f, 0.1f}};
    for (const Vector3& p : positions) {
        device.calls.clear();
        drawBonus(p, 0);
        const std::vector<RecordedCall> world = transforms(TransformWorld);
        // The second world transform is compared with identityMatrix below.
        ASSERT_EQ(world.size(), 2u);
        const Matrix& m = world[0].matrix;
        EXPECT_EQ(m._41, p.x);
        EXPECT_EQ(m._42, p.y);
        EXPECT_EQ(m._43, p.z);
        EXPECT_EQ(m._44, 1.0f);
        // A rotation scaled by 0.125: orthogonal rows of length 0.125.
        const Vector3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(vectorDot(rows[i], rows[j]), i == j ? 0.015625 : 0.0, 1e-7) << i << j;
        // The spin angles come from the position: at the origin both diagonal entries are 0.125 *
        // cos 0 = 0.125.
        EXPECT_NEAR(m._11, 0.125 * std::cos(16.0 * p.x), 1e-6);
        EXPECT_NEAR(m._33, 0.125 * std::cos(16.0 * p.y), 1e-6);
        EXPECT_EQ(std::memcmp(&world[1].matrix, &identityMatrix, sizeof(Matrix)), 0);
    }
}

TEST_F(Passes, WallReflectionsPutTheGlowCentreWhereTheBallMirrorsTowardTheEye)
{
    struct Case {
        Vector3 ball, eye;
    } cases[] = {
        {{-0.3f, 0.5f, 0.2f}, {0.05f, -0.125f, 0.1f}},
        {{0.7f, -0.8f, -0.6f}, {-1.3f, 0.4f, 0.9f}},
        {{0.85f, 0.0f, 0.85f}, {0.2f, -0.5f, -0.5f}},
    };
    // Faces in pairs y, x, z, the negative face first. n lies across the pair,
    // p along the texture's v and q along its u.
    const int across[3] = {1, 0, 2}, alongV[3] = {2, 2, 0}, alongU[3] = {0, 1, 1};
    for (const Case& c : cases) {
        device.calls.clear();
        drawReflectionsPass(c.ball, c.eye, true);
        const std::vector<RecordedCall> texture = transforms(TransformTexture0);
        std::vector<RecordedCall> factor;
        for (const RecordedCall& s : device.callsOf(RecordedCall::SetRenderState))
            if (s.a == RenderTextureFactor)
                factor.push_back(s);
        ASSERT_EQ(texture.size(), 6u);
        ASSERT_EQ(factor.size(), 6u);
        const float b[3] = {c.ball.x, c.ball.y, c.ball.z}, e[3] = {c.eye.x, c.eye.y, c.eye.z};
        for (int face = 0; face < 6; ++face) {
            const int pair = face / 2;
            const double side = face % 2 ? 1.0 : -1.0;
            const double n = b[across[pair]], p = b[alongV[pair]], q = b[alongU[pair]];
            const double en = e[across[pair]], ep = e[alongV[pair]], eq = e[alongU[pair]];
            // Mirror the eye in the face's plane and cross the face on the way from the ball.
            const double t = (side - n) / (2.0 * side - en - n);
            const double pointQ = q + t * (eq - q);
            const double pointP = p + t * (ep - p);
            // side * n is 1 when the ball lies on the face and -1 on the opposite face, so k runs
            // from 2.1 down to 0.7.
            const double k = 0.7 * (2.0 + side * n);
            const double scale = k * k;

            const Matrix& m = texture[face].matrix;
            EXPECT_NEAR(m._11, scale, 1e-5) << face;
            EXPECT_NEAR(m._22, scale, 1e-5) << face;
            // Face texture coordinates are half the coordinates along the face.
            EXPECT_NEAR(m._11 * pointQ / 2 + m._31, 0.5, 1e-5) << face;
            EXPECT_NEAR(m._22 * pointP / 2 + m._32, 0.5, 1e-5) << face;
            EXPECT_EQ(m._44, 1.0f);
            EXPECT_EQ(m._12 + m._21 + m._33 + m._41 + m._42, 0.0f);
            // The factor's alpha byte is 9 * scale^2 rounded. With scale 1.96 (n = 0): 9 * 3.8416
            // = 34.57, which rounds to 35 = 0x23.
            EXPECT_EQ(factor[face].b, (uint32_t(std::lrint(9.0 * scale * scale)) & 0xFF) << 24) << face;
        }
    }
}

TEST_F(Passes, DuringTheExplosionNeitherBallNorReflectionsButTheParticles)
{
    const float sparkSizes[2] = {0.0f, 0.0f};
    // With the flag false, the reflection pass draws no face strips and sets no texture factor;
    // the loop below checks this.
    drawReflectionsPass(ball, {0, 0, -0.125f}, false);
    drawBallAndStars(ball, false, stars, starCount);
    drawExplosion(explosion, explosionCount, 0.5f);
    drawSparks(sparks, sparkSizes);
    const std::vector<std::string> got = lines();
    // Needed before slicing the last 15 lines.
    ASSERT_GE(got.size(), 15u);
    const std::vector<std::string> expected = {
        "RenderState PointScaleA 0",         "RenderState PointScaleB 0.005",
        "RenderState PointSize 0.125",       "RenderState PointScaleA 1",
        "RenderState PointScaleB 0",         "RenderState PointSize 0.0078125",
        "Draw PointList 1024 x12 stars",     "Transform World",
        "RenderState PointSize 0.02", // 0.04 / (2 * 0.5 + 1)
        "Draw PointList 2048 x12 explosion", "Transform World",
        "RenderState PointSize 0",           "Draw PointList 128 x12 sparks+0",
        "RenderState PointSize 0",           "Draw PointList 128 x12 sparks+128",
    };
    EXPECT_EQ(std::vector<std::string>(got.end() - 15, got.end()), expected);
    for (const std::string& line : got) {
        EXPECT_EQ(line.find("boxFaces"), std::string::npos) << line;
        EXPECT_EQ(line.find("ball"), std::string::npos) << line;
        EXPECT_EQ(line.find("TextureFactor"), std::string::npos) << line;
    }
    // Any world transform set here, around the explosion draw and after it, must be the identity.
    for (const RecordedCall& c : transforms(TransformWorld))
        EXPECT_EQ(std::memcmp(&c.matrix, &identityMatrix, sizeof(Matrix)), 0);
}

TEST_F(Passes, ClosingStatesLeaveNoTextureForTheNextArena)
{
    setClosingStates();
    EXPECT_EQ(lines(), (std::vector<std::string>{"Format XyzNormal", "Texture null"}));
}

} // namespace
