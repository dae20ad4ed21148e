// A window that holds a whole multiple of 640x480 gets a back buffer that
// large, and whatever is sized in pixels grows with it, so the picture keeps
// its look at every size, only with more pixels.
#include <epoxy/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl_device.h"

namespace {

class GlScaleTest : public ::testing::Test {
protected:
    SDL_Window* window = nullptr;
    GraphicsDevice* device = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    void SetUp() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no display: " << SDL_GetError();
    }

    void TearDown() override
    {
        releaseGlDevice(device);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A hidden window of this size with a device that follows it.
    bool open(int windowWidth, int windowHeight)
    {
        window =
            SDL_CreateWindow("Bounzer test", 0, 0, windowWidth, windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            device = createGlDevice(window, GlAttemptCapture);
        return device != nullptr;
    }

    void readBack() { ASSERT_TRUE(readBackBuffer(device, pixels, width, height)); }

    bool lit(int x, int y) const { return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4] > 128; }

    // Lit pixels in a row from x outwards both ways, and in a column likewise.
    int runAcross(int x, int y) const
    {
        int n = 0;
        for (int i = x; i < width && lit(i, y); ++i)
            ++n;
        for (int i = x - 1; i >= 0 && lit(i, y); --i)
            ++n;
        return n;
    }
    int runDown(int x, int y) const
    {
        int n = 0;
        for (int j = y; j < height && lit(x, j); ++j)
            ++n;
        for (int j = y - 1; j >= 0 && lit(x, j); --j)
            ++n;
        return n;
    }

    // Draws a white point of pixelSize (in the picture's own pixels, no
    // scaling with distance) and a horizontal line across the middle, at depth 0.5.
    void drawPointAndLine(float pixelSize, float pointScale)
    {
        Material white{};
        white.emissive = {1, 1, 1, 1};
        white.diffuse = {0, 0, 0, 1};
        device->clear(0);
        device->setMaterial(white);
        device->setVertexFormat(FormatXyz);
        device->setRenderState(RenderPointScaleEnable, pointScale > 0);
        device->setRenderState(RenderPointSize, floatBits(pointScale > 0 ? pointScale : pixelSize));
        const float point[3] = {-0.5f, 0.5f, 0.5f};
        device->drawPrimitiveUp(PrimitivePointList, 1, point, 12);
        const float line[6] = {-1, -0.5f, 0.5f, 1, -0.5f, 0.5f};
        device->drawPrimitiveUp(PrimitiveLineList, 1, line, 12);
        readBack();
    }
};

TEST_F(GlScaleTest, BackBufferIsTheLargestWholeMultipleTheWindowHolds)
{
    struct {
        int windowWidth, windowHeight, backWidth, backHeight;
    } const cases[] = {{640, 480, 640, 480}, {1280, 960, 1280, 960}, {1400, 1000, 1280, 960}, {700, 1000, 640, 480}};
    for (const auto& c : cases) {
        if (!open(c.windowWidth, c.windowHeight))
            GTEST_SKIP() << "no GL 3.3 context";
        device->clear(0);
        readBack();
        EXPECT_EQ(c.backWidth, width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.backHeight, height) << c.windowWidth << "x" << c.windowHeight;
        releaseGlDevice(device);
        device = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(GlScaleTest, PointsAndLinesGrowWithTheBackBuffer)
{
    struct {
        float pixelSize, pointScale; // a size in pixels, or a share of the height
        int expectedAt1;             // pixels across at 640x480
    } const cases[] = {{8, 0, 8}, {0, 24.0f / 480.0f, 24}};
    for (const auto& c : cases) {
        int across[2] = {}, lineRows[2] = {};
        for (int scale = 1; scale <= 2; ++scale) {
            if (!open(640 * scale, 480 * scale))
                GTEST_SKIP() << "no GL 3.3 context";
            drawPointAndLine(c.pixelSize, c.pointScale);
            ASSERT_EQ(480 * scale, height);
            across[scale - 1] = runAcross(width / 4, height / 4);
            lineRows[scale - 1] = runDown(width / 2, height * 3 / 4);
            releaseGlDevice(device);
            device = nullptr;
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        EXPECT_NEAR(c.expectedAt1, across[0], 1) << "size " << c.pixelSize << " / " << c.pointScale;
        EXPECT_NEAR(2 * across[0], across[1], 1) << "size " << c.pixelSize << " / " << c.pointScale;
        EXPECT_EQ(1, lineRows[0]);
        EXPECT_EQ(2, lineRows[1]) << "a line is as thick as one of the picture's pixels";
    }
}

TEST_F(GlScaleTest, BackBufferFollowsTheWindowAtPresent)
{
    if (!open(640, 480))
        GTEST_SKIP() << "no GL 3.3 context";
    SDL_SetWindowSize(window, 1280, 960);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w != 1280)
        GTEST_SKIP() << "the window system did not resize the hidden window";
    device->clear(0);
    readBack();
    EXPECT_EQ(640, width) << "a frame already begun keeps its size";
    device->present();
    drawPointAndLine(8, 0);
    EXPECT_EQ(1280, width);
    EXPECT_EQ(960, height);
    EXPECT_NEAR(16, runAcross(width / 4, height / 4), 1);
    EXPECT_EQ(2, runDown(width / 2, height * 3 / 4));
}

} // namespace
