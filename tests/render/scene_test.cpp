/*
 * Tests the camera and scene setup on the recording device. viewMatrixFor builds a view matrix
 * from the camera offset and the eye, and setCameraTransforms sends it with a fixed projection.
 * initScene fills ballLight and creates the glow texture and then the glyph textures, and
 * applySceneMaterial sends the shared sceneMaterial as one SetMaterial call. The view tests read
 * the matrix columns as right, up and forward axes and push points through it as row vectors.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "render/render.h"
#include "render/scene.h"
#include "render/textures.h"
#include "render_fixture.h"

namespace {

class Scene : public RenderTest {};

void expectVector(const Vector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
    EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

TEST_F(Scene, ViewMatrixOfAnEyeLookingAlongX)
{
    // The eye 0.125 behind the centre, looking at a ball on the +x axis.
    const Matrix m = viewMatrixFor({-0.125f, 0, 0}, {-0.125f, 0, 0});
    // With offset (-0.125, 0, 0) the forward axis points along +x, against the offset.
    expectVector({m._13, m._23, m._33}, 1, 0, 0, "f");
    expectVector({m._11, m._21, m._31}, 0, 0, 1, "r");
    expectVector({m._12, m._22, m._32}, 0, 1, 0, "u");
    EXPECT_NEAR(m._41, 0, 1e-6f);
    EXPECT_NEAR(m._42, 0, 1e-6f);
    // The eye sits at x = -0.125 and looks along +x, so the world origin lands 0.125 ahead in view
    // depth.
    EXPECT_NEAR(m._43, 0.125f, 1e-6f);
    EXPECT_EQ(m._14 + m._24 + m._34, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
}

TEST_F(Scene, APointBeyondTheFocusLiesAheadOnTheViewAxis)
{
    struct Case {
        Vector3 offset, eye;
    } cases[] = {
        {{-0.3f, -0.5f, 0.2f}, {0.1f, -0.5f, 0.0f}},
        {{0.9f, -0.1f, -0.6f}, {1.0f, 0.0f, -0.8f}},
        {{0.0f, 0.9f, -0.85f}, {0.1f, 0.9f, -1.05f}},
    };
    for (const Case& c : cases) {
        const Matrix m = viewMatrixFor(c.offset, c.eye);
        // Twice the offset's length away from the eye, against the offset.
        const Vector3 p{c.eye.x - 2 * c.offset.x, c.eye.y - 2 * c.offset.y, c.eye.z - 2 * c.offset.z};
        const float vx = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
        const float vy = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
        const float vz = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
        EXPECT_NEAR(vx, 0, 1e-5f);
        EXPECT_NEAR(vy, 0, 1e-5f);
        EXPECT_NEAR(vz, 2 * std::sqrt(vectorDot(c.offset, c.offset)), 1e-5f);
        // m._21 is the right axis's y component.
        EXPECT_NEAR(m._21, 0, 1e-7f) << "the right axis stays horizontal";
    }
}

TEST_F(Scene, LookingStraightUpCollapsesTheViewWithoutFailing)
{
    // The forward axis is straight up here, so right and up collapse to zero vectors. The test
    // asks only that the translation holds no NaN.
    const Matrix m = viewMatrixFor({0, -0.125f, 0}, {0, -0.125f, 0});
    expectVector({m._11, m._21, m._31}, 0, 0, 0, "r");
    expectVector({m._12, m._22, m._32}, 0, 0, 0, "u");
    expectVector({m._13, m._23, m._33}, 0, 1, 0, "f");
    for (float e : {m._41, m._42, m._43})
        EXPECT_FALSE(std::isnan(e));
}

TEST_F(Scene, CameraTransformsAreTheViewAndTheConstantProjection)
{
    setCameraTransforms({-0.125f, 0, 0}, {-0.125f, 0, 0});
    const std::vector<RecordedCall> set = device.callsOf(RecordedCall::SetTransform);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].a, uint32_t(TransformView));
    EXPECT_NEAR(set[0].matrix._43, 0.125f, 1e-6f);
    EXPECT_EQ(set[1].a, uint32_t(TransformProjection));
    const Matrix& p = set[1].matrix;
    // clip x = x, clip y = 1.5 y, depth 0, w = z + 1
    const float expected[16] = {1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    const float* got = &p._11;
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(got[e], expected[e]) << e;
}

TEST_F(Scene, InitSceneSetsUpTheLightAndTheTextures)
{
    // The preset range of 99 shows that initScene overwrites it with 2.
    ballLight.range = 99.0f;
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

    // The glow texture first, then the glyphs.
    const std::vector<RecordedCall> created = device.callsOf(RecordedCall::CreateTexture);
    // One glow texture, then one per glyph, in that order, with device.textures indexed the same
    // way.
    ASSERT_EQ(created.size(), 1u + glyphCount);
    EXPECT_EQ(created[0].b, 256u);
    EXPECT_EQ(created[1].b, 16u);
    EXPECT_EQ(glowTexture, reinterpret_cast<Texture*>(device.textures[0]));
    EXPECT_EQ(glyphTextures[glyphCount - 1], reinterpret_cast<Texture*>(device.textures[glyphCount]));
}

TEST_F(Scene, ApplySceneMaterialHandsTheRecordToTheDevice)
{
    sceneMaterial.emissive = {0.1f, 0.2f, 0.3f, 0};
    sceneMaterial.power = 0.5f;
    applySceneMaterial();
    // Exactly one call, and it carries the fields set on the record.
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetMaterial);
    EXPECT_EQ(device.calls[0].material.emissive.g, 0.2f);
    EXPECT_EQ(device.calls[0].material.power, 0.5f);
}

} // namespace
