// The GL core drawn in each profile on its own kind of context: the
// desktop's on GL 3.3 core, the page's on GLES 3.0, the GL WebGL2 is. So the
// browser's ways (the ES shader text, vertices packed and sent with
// glBufferSubData, 1-5-5-5 texels reordered) are drawn here too, and both
// must give the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "gl_kind_context.h"
#include "platform/gl_desktop_profile.h"

namespace {

constexpr int side = 16;

struct ProfileCase {
    const char* name;
    const GlProfile* profile;
    bool es; // the kind of context it draws on
};

void PrintTo(const ProfileCase& c, std::ostream* out)
{
    *out << c.name;
}

class GlCoreTest : public ::testing::TestWithParam<ProfileCase> {
protected:
    GlKindContext gl;
    GLuint framebuffer = 0, colour = 0;
    GlCore core;

    void SetUp() override
    {
        const std::string missing = gl.open(GetParam().es);
        if (!missing.empty())
            GTEST_SKIP() << missing;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
        glViewport(0, 0, side, side);
        ASSERT_TRUE(setUpGlCore(core, *GetParam().profile));
    }

    void TearDown() override
    {
        if (core.profile)
            tearDownGlCore(core);
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (colour)
            glDeleteTextures(1, &colour);
        gl.close();
    }

    // Row 0 is the bottom of the picture.
    std::vector<uint8_t> readPixels()
    {
        std::vector<uint8_t> rgba(side * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
};

// A vertex with room after it, so that the stride is not the layout's size
// and the stream packs the vertices.
struct PaddedVertex {
    float x, y, z, u, v;
    float padding;
};

TEST_P(GlCoreTest, BlendsAnAlphaTextureStreamedFromPaddedVertices)
{
    // Left texel opaque red, right texel transparent green: the quad shows
    // red over the left half and the cleared blue through the right.
    Texture* texture = createCoreTexture(core, 2, 1, TextureA1R5G5B5);
    ASSERT_NE(nullptr, texture);
    LockedRect locked{};
    ASSERT_TRUE(lockCoreTexture(texture, locked));
    static_cast<uint16_t*>(locked.bits)[0] = 0x8000 | 31 << 10;
    static_cast<uint16_t*>(locked.bits)[1] = 31 << 5;
    unlockCoreTexture(texture);

    DeviceState& state = core.state;
    setStateRender(state, RenderLighting, 0);
    setStateRender(state, RenderCullMode, CullNone);
    setStateRender(state, RenderAlphaBlendEnable, 1);
    setStateRender(state, RenderSrcBlend, BlendSrcAlpha);
    setStateRender(state, RenderDestBlend, BlendInvSrcAlpha);
    setStateStage(state, StageColorOp, OpSelectArg1);
    setStateStage(state, StageColorArg1, ArgTexture);
    setStateStage(state, StageAlphaOp, OpSelectArg1);
    setStateStage(state, StageAlphaArg1, ArgTexture);
    setStateTexture(state, texture);
    setStateVertexFormat(state, FormatXyzTex1);

    const PaddedVertex quad[4] = {
        {-1, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 1, 0, 0}, {-1, -1, 0.5f, 0, 1, 0}, {1, -1, 0.5f, 1, 1, 0}};
    clearPicture(0xFF0000FF);
    const uint32_t count = batchVertexCount(core, PrimitiveTriangleStrip, 2, quad, sizeof(PaddedVertex));
    ASSERT_EQ(4u, count);
    drawBatch(core, PrimitiveTriangleStrip, count, quad, sizeof(PaddedVertex), side, 1.0f);
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

    const std::vector<uint8_t> rgba = readPixels();
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* p = &rgba[(y * side + x) * 4];
            const bool left = x < side / 2;
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            EXPECT_EQ(left ? 255 : 0, p[0]);
            EXPECT_EQ(0, p[1]);
            EXPECT_EQ(left ? 0 : 255, p[2]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlCoreTest,
                         ::testing::Values(ProfileCase{"Desktop", &glProfileDesktop, false},
                                           ProfileCase{"WebGl", &glProfileWebGl, true}),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

} // namespace
