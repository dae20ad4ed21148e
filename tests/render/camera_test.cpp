/*
 * Tests the camera code on the shared gameState and viewMatrix under the RenderTest fixture.
 * followBall puts the eye on the line from the ball through the focus, cameraDistance beyond it;
 * buildViewMatrix turns that into a view matrix used as row vector times matrix. setViewMode picks
 * focus and distance targets, easeCamera moves toward them each frame and runs the intro timer,
 * and initScene and applySceneMaterial are checked through calls the fixture's device records.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "render/camera.h"
#include "render/meshes.h"
#include "render/textures.h"
#include "render_fixture.h"

namespace {

class Camera : public RenderTest {};

void expectVector(const Vector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
    EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

TEST_F(Camera, FollowBallAndViewMatrixForABallOnTheXAxis)
{
    gameState.ballPosition = {0.5f, 0, 0};
    gameState.cameraFocus = {0, 0, 0};
    gameState.cameraDistance = 0.125f;
    followBall();
    // The ball sits at +0.5 on x and the focus at the origin, so the eye lands 0.125 past the
    // focus on the far side, at -0.125.
    expectVector(gameState.cameraOffset, -0.125f, 0, 0, "offset");
    expectVector(gameState.cameraEye, -0.125f, 0, 0, "eye");

    buildViewMatrix();
    const Matrix& m = viewMatrix;
    // The third column holds the forward axis, the first right and the second up; _43 is 0.125,
    // the eye's distance from the origin along forward.
    expectVector({m._13, m._23, m._33}, 1, 0, 0, "f");
    expectVector({m._11, m._21, m._31}, 0, 0, 1, "r");
    expectVector({m._12, m._22, m._32}, 0, 1, 0, "u");
    EXPECT_NEAR(m._41, 0, 1e-6f);
    EXPECT_NEAR(m._42, 0, 1e-6f);
    EXPECT_NEAR(m._43, 0.125f, 1e-6f);
}

TEST_F(Camera, TheBallSeenFromAnywhereLiesAheadOnTheViewAxis)
{
    const Vector3 balls[] = {{0.5f, 0.3f, -0.2f}, {-0.8f, 0.1f, 0.6f}, {0.1f, -0.9f, 0.85f}};
    for (const Vector3& ball : balls) {
        gameState.ballPosition = ball;
        gameState.cameraFocus = {0.1f, 0, -0.2f};
        gameState.cameraDistance = 1.0f;
        followBall();
        buildViewMatrix();
        const Matrix& m = viewMatrix;
        // A point is transformed as a row vector times the matrix, matching the column layout
        // checked above.
        const float vx = ball.x * m._11 + ball.y * m._21 + ball.z * m._31 + m._41;
        const float vy = ball.x * m._12 + ball.y * m._22 + ball.z * m._32 + m._42;
        const float vz = ball.x * m._13 + ball.y * m._23 + ball.z * m._33 + m._43;
        EXPECT_NEAR(vx, 0, 1e-5f);
        EXPECT_NEAR(vy, 0, 1e-5f);
        // On the view axis and beyond the focus, which lies at depth cameraDistance, 1.
        EXPECT_GT(vz, 1.0f); // farther than the focus
        EXPECT_NEAR(m._21, 0, 1e-7f) << "the right axis stays horizontal";
    }
}

TEST_F(Camera, BallStraightAboveTheFocusCollapsesTheViewWithoutFailing)
{
    gameState.ballPosition = {0, 0.7f, 0};
    gameState.cameraDistance = 0.125f;
    followBall();
    buildViewMatrix();
    const Matrix& m = viewMatrix;
    // With forward pointing straight up, the right and up axes come out all zero, and the test
    // only asks that the translation has no NaN.
    expectVector({m._11, m._21, m._31}, 0, 0, 0, "r");
    expectVector({m._12, m._22, m._32}, 0, 0, 0, "u");
    expectVector({m._13, m._23, m._33}, 0, 1, 0, "f");
    for (float e : {m._41, m._42, m._43})
        EXPECT_FALSE(std::isnan(e));
}

TEST_F(Camera, ViewModeTwoAimsTheFocusAgainstTheBallsFlight)
{
    setViewMode(2);
    // In mode 2 the focus target is put on the side opposite the ball's flight: moving toward +z
    // gives z = -1.1.
    gameState.ballVelocity = {0, 0, 0.0005f};
    followBall();
    expectVector(gameState.cameraFocusTarget.load(), 0, 0, -1.1f, "focus target");
    setViewMode(0);
    gameState.ballVelocity = {0.0005f, 0, 0};
    followBall();
    expectVector(gameState.cameraFocusTarget.load(), 0, 0, 0, "other modes leave it");
}

TEST_F(Camera, SetViewModeTable)
{
    struct Case {
        int argument, mode;
        Vector3 focusTarget;
        float distanceTarget;
    } cases[] = {
        {0, 0, {0, 0, 0}, 0.125f}, {1, 1, {0, 0, 0}, 1.0f},  {2, 2, {0, 0, 0}, 0.125f},
        {3, 3, {0, 0, -1}, 1.0f},  {5, 1, {0, 0, 0}, 1.0f},  {4, 0, {0, 0, 0}, 0.125f},
        {-1, 3, {0, 0, -1}, 1.0f}, {6, 2, {0, 0, 0}, 0.125f},
    };
    for (const Case& c : cases) {
        // Leftover targets are stored first so each case shows that every field is written.
        gameState.cameraFocusTarget.store({0.5f, 0.5f, 0.5f});
        gameState.cameraDistanceTarget = 7.0f;
        setViewMode(c.argument);
        EXPECT_EQ(gameState.viewMode.load(), c.mode) << c.argument;
        const Vector3 t = gameState.cameraFocusTarget.load();
        EXPECT_EQ(t.x, c.focusTarget.x) << c.argument;
        EXPECT_EQ(t.y, c.focusTarget.y) << c.argument;
        EXPECT_EQ(t.z, c.focusTarget.z) << c.argument;
        EXPECT_EQ(gameState.cameraDistanceTarget.load(), c.distanceTarget) << c.argument;
    }
}

TEST_F(Camera, A64MsFrameEasesTheFocusAQuarterOfTheWay)
{
    gameState.menuLevel = MenuPlay;
    gameState.cameraDistance = 1.0f;
    gameState.cameraFocusTarget.store({0, 0, -1});
    gameState.cameraFocus = {0.4f, 0.2f, 0};
    gameState.frameMs = 64;
    easeCamera();
    // 64 ms moves the focus a quarter of the way to its target: x 0.4 + (0 - 0.4) / 4 = 0.3, y 0.2
    // to 0.15, z 0 to -0.25.
    expectVector(gameState.cameraFocus, 0.3f, 0.15f, -0.25f, "focus");
}

TEST_F(Camera, DistanceEasesOverAboutASecondAndFarAwayTheFocusIsPulledIn)
{
    struct Case {
        float distance, target;
        int frameMs;
        float distanceAfter, focusXAfter;
    } cases[] = {
        {96.0f, 0.125f, 64, 96.0f + 64 * (0.125f - 96.0f) / 1024, 0.125f},
        {1.0f, 0.125f, 16, 1.0f + 16 * (0.125f - 1.0f) / 1024, 1.0f},
        {8.0f, 1.0f, 32, 8.0f + 32 * (1.0f - 8.0f) / 1024, 1.0f},
        {8.5f, 1.0f, 0, 8.5f, 0.125f},
    };
    for (const Case& c : cases) {
        gameState.menuLevel = MenuPlay;
        gameState.cameraDistance = c.distance;
        gameState.cameraDistanceTarget = c.target;
        gameState.cameraFocus = {1, 0, 0};
        gameState.cameraFocusTarget.store({1, 0, 0});
        gameState.frameMs = c.frameMs;
        easeCamera();
        EXPECT_FLOAT_EQ(gameState.cameraDistance, c.distanceAfter) << c.distance;
        // At distances 96 and 8.5 the focus x is pulled to 0.125 instead of staying at its target
        // of 1; at 1 and 8 it stays.
        EXPECT_FLOAT_EQ(gameState.cameraFocus.x, c.focusXAfter) << c.distance;
    }
}

TEST_F(Camera, TheIntroEndsOnTheFirstFrameWhoseTotalExceeds8192)
{
    ASSERT_EQ(gameState.menuLevel.load(), MenuIntro);
    gameState.frameMs = 64;
    // 128 frames of 64 ms add up to exactly 8192, which is not yet over the limit, so the intro
    // holds and the distance stays at 96.
    for (int frame = 0; frame < 128; ++frame) {
        easeCamera();
        ASSERT_EQ(gameState.menuLevel.load(), MenuIntro) << frame;
        ASSERT_EQ(gameState.cameraDistance, 96.0f);
    }
    EXPECT_EQ(gameState.introTime, 8192);
    gameState.frameMs = 1;
    easeCamera();
    EXPECT_EQ(gameState.menuLevel.load(), MenuPlay);
    EXPECT_EQ(gameState.introTime, 0);
    EXPECT_EQ(gameState.cameraDistance, 96.0f) << "the zoom starts on the next frame";
}

TEST_F(Camera, InitSceneSetsUpTheLightTheViewColumnAndTheTextures)
{
    viewMatrix = Matrix{};
    // Filling the column with 5 shows that initScene writes it.
    viewMatrix._14 = viewMatrix._24 = viewMatrix._34 = 5.0f;
    ballLight.range = 99.0f;
    // Reseeding makes the star field the same in every run.
    randomState = randomSeed;
    initScene();
    EXPECT_EQ(ballLight.type, uint32_t(LightPoint));
    EXPECT_EQ(ballLight.specular.r, 0.03f);
    EXPECT_EQ(ballLight.specular.g, 0.04f);
    EXPECT_EQ(ballLight.specular.b, 0.08f);
    EXPECT_EQ(ballLight.specular.a, 0.0f);
    EXPECT_EQ(ballLight.diffuse.r, 0.0f);
    EXPECT_EQ(ballLight.range, 2.0f);
    EXPECT_EQ(ballLight.attenuation0, 0.0f);
    EXPECT_EQ(ballLight.attenuation1, 0.0f);
    EXPECT_EQ(ballLight.attenuation2, 0.5f);
    EXPECT_EQ(viewMatrix._14, 0.0f);
    EXPECT_EQ(viewMatrix._24, 0.0f);
    EXPECT_EQ(viewMatrix._34, 0.0f);
    EXPECT_EQ(viewMatrix._44, 1.0f);

    // The glow texture first, then the 52 glyphs, then the stars.
    const std::vector<RecordedCall> created = device.callsOf(RecordedCall::CreateTexture);
    // 53 textures: the first created with 256 as its b argument and the next with 16; the glow
    // texture is the first one the device made, and the last glyph is the 53rd.
    ASSERT_EQ(created.size(), 53u);
    EXPECT_EQ(created[0].b, 256u);
    EXPECT_EQ(created[1].b, 16u);
    EXPECT_EQ(glowTexture, reinterpret_cast<Texture*>(device.textures[0]));
    EXPECT_EQ(glyphTextures[51], reinterpret_cast<Texture*>(device.textures[52]));
    EXPECT_NEAR(std::sqrt(vectorDot(starField[1023], starField[1023])), 4.0, 1e-5);
}

TEST_F(Camera, ApplySceneMaterialHandsTheRecordToTheDevice)
{
    sceneMaterial.emissive = {0.1f, 0.2f, 0.3f, 0};
    sceneMaterial.power = 0.5f;
    applySceneMaterial();
    // Exactly one device call, a SetMaterial carrying sceneMaterial's values.
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetMaterial);
    EXPECT_EQ(device.calls[0].material.emissive.g, 0.2f);
    EXPECT_EQ(device.calls[0].material.power, 0.5f);
}

} // namespace
