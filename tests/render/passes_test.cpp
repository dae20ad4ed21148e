#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/camera.h"
#include "render/meshes.h"
#include "render/passes.h"
#include "render/textures.h"
#include "render_fixture.h"
#include "support/device_text.h"

namespace {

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
        text.name(starField, "starField", sizeof starField, sizeof starField);
        text.name(&gameState.ballPosition, "ball", sizeof(Vector3), sizeof(Vector3));
        text.name(gameState.sparkPosition, "sparks", sizeof gameState.sparkPosition, sizeof(Vector3));
        text.name(gameState.explosionPosition, "explosion", sizeof gameState.explosionPosition,
                  sizeof gameState.explosionPosition);
    }

    // Every pass of one frame, in the frame loop's order (the game steps and
    // the text pass left out).
    void drawFrame()
    {
        setFrameStatesBeforeScene();
        setFrameStates();
        drawArenaPass();
        drawPaddlesPass();
        drawReflectionsPass();
        drawPointsPass();
        drawBonus();
        setClosingStates();
    }

    std::vector<std::string> lines() const { return text.lines(device.calls); }

    std::vector<RecordedCall> worldTransforms() const
    {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : device.callsOf(RecordedCall::SetTransform))
            if (c.a == TransformWorld)
                out.push_back(c);
        return out;
    }

    DeviceText text;
};

// drawBox with the given face and edge emissive colours.
void appendBox(std::vector<std::string>& out, const std::string& faces, const std::string& edges)
{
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

TEST_F(Passes, OneFrameOfDeviceCalls)
{
    gameState.ballPosition = {0.5f, 0, 0};
    gameState.cameraEye = {-0.125f, 0, 0};
    gameState.sparkPointSize[0] = 0.015625f;
    gameState.sparkPointSize[1] = 0.5f;
    drawFrame();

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
    // paddles: walls 0..5, owners 0, 0, 1, 1, 2, 2 (green, red, yellow)
    const char* const faces[3] = {"0,0.7,0", "0.7,0,0", "0.7,0.7,0"};
    const char* const edges[3] = {"0,1.4,0", "1.4,0,0", "1.4,1.4,0"};
    for (int wall = 0; wall < 6; ++wall) {
        expected.push_back("Transform World");
        appendBox(expected, faces[wall / 2], edges[wall / 2]);
    }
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
        "Draw PointList 1024 x12 starField",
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
    sceneMaterial = Material{};
    gameState.ballPosition = {0.25f, -0.5f, 0.75f};
    initScene(); // the light's fixed fields
    device.calls.clear();
    drawArenaPass();
    const std::vector<RecordedCall> lights = device.callsOf(RecordedCall::SetLight);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].light.position.x, 0.25f);
    EXPECT_EQ(lights[0].light.position.y, -0.5f);
    EXPECT_EQ(lights[0].light.position.z, 0.75f);
    EXPECT_EQ(lights[0].light.range, 2.0f);
    const RecordedCall first = device.callsOf(RecordedCall::SetMaterial)[0];
    EXPECT_EQ(first.material.specular.r, 0.5f);
    EXPECT_EQ(first.material.specular.g, 1.0f);
    EXPECT_EQ(first.material.specular.b, 1.0f);
    EXPECT_EQ(first.material.power, 0.5f);
    EXPECT_EQ(first.material.diffuse.r, 0.0f);
    EXPECT_EQ(first.material.emissive.a, 0.0f);
    // The arena keeps the world transform the previous frame left.
    EXPECT_TRUE(worldTransforms().empty());
}

TEST_F(Passes, PaddleMatrices)
{
    struct Case {
        int wall;
        uint8_t controller;
        PaddleControl control;
        float normalPos, size;
        Matrix matrix;
    } cases[] = {
        // -x wall at (y, z) = (0.2, -0.4)
        {1, ControllerArrows, {0, -0.4f, 0.2f, 0, 0}, -1.0f, 0.3f,
         {0.03f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0.3f, 0, -1, 0.2f, -0.4f, 1}},
        // +y wall knocked out to 1.1, small paddles
        {2, ControllerMouse, {0, 0, 0, 0.5f, -0.6f}, 1.1f, 0.15f,
         {0.15f, 0, 0, 0, 0, 0.03f, 0, 0, 0, 0, 0.15f, 0, 0.5f, 1.1f, -0.6f, 1}},
        // -z wall
        {5, ControllerWasd, {0.7f, 0, -0.1f, 0, 0}, -1.0f, 0.45f,
         {0.45f, 0, 0, 0, 0, 0.45f, 0, 0, 0, 0, 0.03f, 0, 0.7f, -0.1f, -1, 1}},
    };
    for (const Case& c : cases) {
        resetGameState(gameState);
        device.calls.clear();
        const int owner = gameState.paddleAssign[c.wall].owner;
        gameState.paddleAssign[c.wall].controller = c.controller;
        gameState.paddleControl[c.controller] = c.control;
        gameState.paddleWall[c.wall].normalPos = c.normalPos;
        gameState.playerSize[owner] = c.size;
        drawPaddlesPass();
        const std::vector<RecordedCall> world = worldTransforms();
        ASSERT_EQ(world.size(), 6u);
        const float* got = &world[c.wall].matrix._11;
        const float* want = &c.matrix._11;
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(got[e], want[e]) << "wall " << c.wall << " entry " << e;
    }
}

TEST_F(Passes, PaddlesKeepTheNeighbouringWallsScaleOutOfTheirMatrix)
{
    // Each wall's matrix has exactly three non-zero diagonal entries and no
    // leftovers from the wall drawn before it.
    drawPaddlesPass();
    const std::vector<RecordedCall> world = worldTransforms();
    ASSERT_EQ(world.size(), 6u);
    for (int wall = 0; wall < 6; ++wall) {
        const Matrix& m = world[wall].matrix;
        const float diagonal[3] = {m._11, m._22, m._33};
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(diagonal[axis], axis == wall / 2 ? 0.03f : 0.3f) << wall;
        EXPECT_EQ(m._12 + m._13 + m._14 + m._21 + m._23 + m._24 + m._31 + m._32 + m._34, 0.0f);
        const float translation[3] = {m._41, m._42, m._43};
        EXPECT_EQ(translation[wall / 2], wall % 2 ? -1.0f : 1.0f) << wall;
    }
}

TEST_F(Passes, BonusColourByType)
{
    struct Case {
        int8_t type;
        float r, g, b;
    } cases[] = {
        {0, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {2, 0, 0.5f, 0}, {3, 0, 0.5f, 0}, {4, 0, 0, 0.5f},
    };
    for (const Case& c : cases) {
        device.calls.clear();
        gameState.bonusType = c.type;
        drawBonus();
        const std::vector<RecordedCall> materials = device.callsOf(RecordedCall::SetMaterial);
        ASSERT_EQ(materials.size(), 2u);
        const Material& m = materials[0].material;
        EXPECT_EQ(m.emissive.r, c.r) << int(c.type);
        EXPECT_EQ(m.emissive.g, c.g) << int(c.type);
        EXPECT_EQ(m.emissive.b, c.b) << int(c.type);
        EXPECT_EQ(m.specular.r + m.specular.g + m.diffuse.r + m.ambient.r + m.power, 0.0f);
    }
}

TEST_F(Passes, BonusSpinsAboutItsPositionAtOneEighthSize)
{
    const Vector3 positions[] = {{0, 0, 0}, {0.3f, -0.2f, 1.5f}, {-4.0f, 2.5f, 0.1f}};
    for (const Vector3& p : positions) {
        device.calls.clear();
        gameState.bonusPosition = p;
        drawBonus();
        const std::vector<RecordedCall> world = worldTransforms();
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
        EXPECT_NEAR(m._11, 0.125 * std::cos(16.0 * p.x), 1e-6);
        EXPECT_NEAR(m._33, 0.125 * std::cos(16.0 * p.y), 1e-6);
        EXPECT_EQ(world[1].matrix._11, 1.0f);
        EXPECT_EQ(world[1].matrix._41, 0.0f);
    }
}

TEST_F(Passes, WallReflectionPutsTheGlowCentreWhereTheBallMirrorsTowardTheEye)
{
    struct Case {
        float side, n, p, q, en, ep, eq;
    } cases[] = {
        {-1, 0.5f, 0.2f, -0.3f, -0.125f, 0.1f, 0.05f},
        {1, 0.5f, 0.2f, -0.3f, -0.125f, 0.1f, 0.05f},
        {1, -0.8f, -0.6f, 0.7f, 0.4f, 0.9f, -1.3f},
        {-1, 0.0f, 0.85f, 0.85f, -0.5f, -0.5f, 0.2f},
    };
    for (const Case& c : cases) {
        device.calls.clear();
        currentBatch = {PrimitiveTriangleStrip, 2, boxFaces, sizeof(BoxVertex)};
        reflectionMatrix = Matrix{};
        reflectionMatrix._44 = 1.0f;
        reflectionSide = c.side;
        drawWallReflection(c.n, c.p, c.q, c.en, c.ep, c.eq);

        // Mirror the eye in the face's plane and cross the face on the way from the ball.
        const double mirrored = 2.0 * c.side - c.en;
        const double t = (c.side - c.n) / (mirrored - c.n);
        const double pointQ = c.q + t * (c.eq - c.q);
        const double pointP = c.p + t * (c.ep - c.p);
        const double k = 0.7 * (2.0 + c.side * c.n);
        const double scale = k * k;

        const Matrix& m = reflectionMatrix;
        EXPECT_NEAR(m._11, scale, 1e-5);
        EXPECT_NEAR(m._22, scale, 1e-5);
        // Face texture coordinates are half the coordinates along the face.
        EXPECT_NEAR(m._11 * pointQ / 2 + m._31, 0.5, 1e-5);
        EXPECT_NEAR(m._22 * pointP / 2 + m._32, 0.5, 1e-5);
        EXPECT_EQ(m._44, 1.0f);
        EXPECT_EQ(m._12 + m._21 + m._33 + m._41 + m._42, 0.0f);

        const std::vector<RecordedCall> factor = device.callsOf(RecordedCall::SetRenderState);
        ASSERT_EQ(factor.size(), 1u);
        EXPECT_EQ(factor[0].a, uint32_t(RenderTextureFactor));
        EXPECT_EQ(factor[0].b, uint32_t(std::lrint(9.0 * scale * scale)) << 24);
        EXPECT_EQ(currentBatch.vertices, static_cast<const void*>(boxFaces + 4));
        EXPECT_EQ(reflectionSide, -c.side);
    }
}

TEST_F(Passes, DuringTheExplosionNeitherBallNorReflectionsButTheParticles)
{
    gameState.gameOverTimer = 0.5f;
    drawReflectionsPass();
    drawPointsPass();
    const std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), 15u);
    const std::vector<std::string> expected = {
        "RenderState PointScaleA 0",
        "RenderState PointScaleB 0.005",
        "RenderState PointSize 0.125",
        "RenderState PointScaleA 1",
        "RenderState PointScaleB 0",
        "RenderState PointSize 0.0078125",
        "Draw PointList 1024 x12 starField",
        "Transform World",
        "RenderState PointSize 0.02", // 0.04 / (2 * 0.5 + 1)
        "Draw PointList 2048 x12 explosion",
        "Transform World",
        "RenderState PointSize 0",
        "Draw PointList 128 x12 sparks+0",
        "RenderState PointSize 0",
        "Draw PointList 128 x12 sparks+128",
    };
    EXPECT_EQ(std::vector<std::string>(got.end() - 15, got.end()), expected);
    for (const std::string& line : got) {
        EXPECT_EQ(line.find("boxFaces"), std::string::npos) << line;
        EXPECT_EQ(line.find("ball"), std::string::npos) << line;
        EXPECT_EQ(line.find("TextureFactor"), std::string::npos) << line;
    }
    for (const RecordedCall& c : worldTransforms())
        EXPECT_EQ(std::memcmp(&c.matrix, &identityMatrix, sizeof(Matrix)), 0);
}

TEST_F(Passes, ACatchShrinksTheOwnersLaterPaddlesOnly)
{
    // The item sits on the +x paddle; walls 0 and 1 both belong to player 0.
    gameState.bonusPosition = {1.0f, 0.0f, 0.0f};
    gameState.bonusType = 0; // small paddles
    drawPaddlesPass();
    const std::vector<RecordedCall> world = worldTransforms();
    ASSERT_EQ(world.size(), 6u);
    EXPECT_EQ(world[0].matrix._22, 0.3f) << "the catching paddle keeps the size read before the catch";
    EXPECT_EQ(world[1].matrix._22, 0.15f) << "the owner's next paddle is small";
    EXPECT_EQ(world[2].matrix._11, 0.3f) << "other players keep theirs";
    EXPECT_EQ(gameState.playerSize[0], 0.15f);
}

// Notes the menu level at every draw, to see what a step changed before or after it.
struct LevelAtDrawDevice : RecordingDevice {
    std::vector<int8_t> levels;
    void drawPrimitiveUp(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) override
    {
        levels.push_back(gameState.menuLevel.load());
        RecordingDevice::drawPrimitiveUp(type, count, vertices, stride);
    }
};

TEST_F(Passes, TheExplosionsLastFrameDrawsItThenReturnsToTheMainMenu)
{
    LevelAtDrawDevice levelDevice;
    graphicsDevice = &levelDevice;
    gameState.menuLevel = MenuPlay;
    gameState.frameMs = 64;
    gameState.gameOverTimer = 3.99f; // 64 ms push it past 4
    drawPointsPass();
    const std::vector<std::string> got = text.lines(levelDevice.calls);
    const std::vector<std::string> draws = {
        "Draw PointList 1024 x12 starField",
        "Draw PointList 2048 x12 explosion",
        "Draw PointList 128 x12 sparks+0",
        "Draw PointList 128 x12 sparks+128",
    };
    std::vector<std::string> drawn;
    for (const std::string& line : got)
        if (line.rfind("Draw", 0) == 0)
            drawn.push_back(line);
    EXPECT_EQ(drawn, draws);
    EXPECT_EQ(levelDevice.levels, (std::vector<int8_t>{MenuPlay, MenuPlay, MenuMain, MenuMain}));
    EXPECT_EQ(gameState.menuLevel.load(), MenuMain);
}

TEST_F(Passes, ClosingStatesLeaveNoTextureForTheNextArena)
{
    setClosingStates();
    EXPECT_EQ(lines(), (std::vector<std::string>{"Format XyzNormal", "Texture null"}));
}

} // namespace
