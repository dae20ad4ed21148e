/*
 * Tests camera following, view modes and easing on the GameTest fixture's game state g. followBall
 * derives the offset and eye from ball, focus and distance, and in view mode 2 also aims the focus
 * target. setViewMode sets the mode and both targets, and easeCamera moves focus and distance
 * toward those targets by the frame's milliseconds while counting the intro.
 */
#include <gtest/gtest.h>

#include "game/camera.h"
#include "game_fixture.h"

namespace {

struct Camera : GameTest {};

void expectVector(const Vector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
    EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

TEST_F(Camera, TheEyeStaysCameraDistanceBeyondTheFocusFromTheBall)
{
    // The offset is the distance along the unit vector from ball to focus. In the third case ball
    // minus focus is (0, 0.4, 0.3), of length 0.5, so at distance 1 the offset is (0, -0.8, -0.6).
    struct Case {
        Vector3 ball, focus;
        float distance;
        Vector3 offset;
    } cases[] = {
        {{0.5f, 0, 0}, {0, 0, 0}, 0.125f, {-0.125f, 0, 0}},
        {{0, 0.7f, 0}, {0, 0, 0}, 0.125f, {0, -0.125f, 0}},
        {{0.1f, 0.4f, -0.2f}, {0.1f, 0, -0.5f}, 1.0f, {0, -0.8f, -0.6f}},
    };
    for (const Case& c : cases) {
        g.ballPosition = c.ball;
        g.cameraFocus = c.focus;
        g.cameraDistance = c.distance;
        followBall();
        expectVector(g.cameraOffset, c.offset.x, c.offset.y, c.offset.z, "offset");
        expectVector(g.cameraEye, c.focus.x + c.offset.x, c.focus.y + c.offset.y, c.focus.z + c.offset.z, "eye");
    }
}

// In mode 2 a ball moving toward +z puts the focus target on the -z side. setViewMode(0) resets
// the target to zero, and followBall then leaves it there.
TEST_F(Camera, ViewModeTwoAimsTheFocusAgainstTheBallsFlight)
{
    setViewMode(2);
    g.ballVelocity = {0, 0, 0.0005f};
    followBall();
    expectVector(g.cameraFocusTarget, 0, 0, -1.1f, "focus target");
    setViewMode(0);
    g.ballVelocity = {0.0005f, 0, 0};
    followBall();
    expectVector(g.cameraFocusTarget, 0, 0, 0, "other modes leave it");
}

TEST_F(Camera, SetViewModeTable)
{
    // Arguments wrap into 0..3: 4 gives 0, 5 gives 1, 6 gives 2 and -1 gives 3. Modes 0 and 2 aim
    // the distance at 0.125 and modes 1 and 3 at 1, and only mode 3 moves the focus target, to (0,
    // 0, -1).
    struct Case {
        int argument, mode;
        Vector3 focusTarget;
        float distanceTarget;
    } cases[] = {
        {0, 0, {0, 0, 0}, 0.125f}, {1, 1, {0, 0, 0}, 1.0f},   {2, 2, {0, 0, 0}, 0.125f}, {3, 3, {0, 0, -1}, 1.0f},
        {5, 1, {0, 0, 0}, 1.0f},   {4, 0, {0, 0, 0}, 0.125f}, {-1, 3, {0, 0, -1}, 1.0f}, {6, 2, {0, 0, 0}, 0.125f},
    };
    for (const Case& c : cases) {
        // These values match no mode, so every case proves that both targets are overwritten.
        g.cameraFocusTarget = {0.5f, 0.5f, 0.5f};
        g.cameraDistanceTarget = 7.0f;
        setViewMode(c.argument);
        EXPECT_EQ(g.viewMode, c.mode) << c.argument;
        const Vector3 t = g.cameraFocusTarget;
        EXPECT_EQ(t.x, c.focusTarget.x) << c.argument;
        EXPECT_EQ(t.y, c.focusTarget.y) << c.argument;
        EXPECT_EQ(t.z, c.focusTarget.z) << c.argument;
        EXPECT_EQ(g.cameraDistanceTarget, c.distanceTarget) << c.argument;
    }
}

// In 64 ms the focus covers a quarter of its gap: x goes from 0.4 to 0.4 + (0 - 0.4) / 4 = 0.3,
// and z goes from 0 to -0.25.
TEST_F(Camera, A64MsFrameEasesTheFocusAQuarterOfTheWay)
{
    g.menuLevel = MenuPlay;
    g.cameraDistance = 1.0f;
    g.cameraFocusTarget = {0, 0, -1};
    g.cameraFocus = {0.4f, 0.2f, 0};
    g.frameMs = 64;
    easeCamera();
    expectVector(g.cameraFocus, 0.3f, 0.15f, -0.25f, "focus");
}

TEST_F(Camera, DistanceEasesOverAboutASecondAndFarAwayTheFocusIsPulledIn)
{
    // Distance moves by frameMs times its gap over 1024; for example 96 becomes 96 - 64 * 95.875 /
    // 1024, about 90.01. At distances 8.5 and 96 the focus x drops from 1 to 0.125, even in a 0 ms
    // frame, while at 8 and 1 it stays put.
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
        g.menuLevel = MenuPlay;
        g.cameraDistance = c.distance;
        g.cameraDistanceTarget = c.target;
        g.cameraFocus = {1, 0, 0};
        g.cameraFocusTarget = {1, 0, 0};
        g.frameMs = c.frameMs;
        easeCamera();
        EXPECT_FLOAT_EQ(g.cameraDistance, c.distanceAfter) << c.distance;
        EXPECT_FLOAT_EQ(g.cameraFocus.x, c.focusXAfter) << c.distance;
    }
}

// 128 frames of 64 ms bring introTime to exactly 8192 without ending the intro. One more
// millisecond ends it and resets introTime, but the distance still holds at 96.
TEST_F(Camera, TheIntroEndsOnTheFirstFrameWhoseTotalExceeds8192)
{
    ASSERT_EQ(g.menuLevel, MenuIntro);
    g.frameMs = 64;
    for (int frame = 0; frame < 128; ++frame) {
        easeCamera();
        ASSERT_EQ(g.menuLevel, MenuIntro) << frame;
        ASSERT_EQ(g.cameraDistance, 96.0f);
    }
    EXPECT_EQ(g.introTime, 8192);
    g.frameMs = 1;
    easeCamera();
    EXPECT_EQ(g.menuLevel, MenuPlay);
    EXPECT_EQ(g.introTime, 0);
    EXPECT_EQ(g.cameraDistance, 96.0f) << "the zoom starts on the next frame";
}

} // namespace
