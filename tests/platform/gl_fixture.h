// A hidden window with a GL device drawing into a 640x480 back buffer, for
// pixel tests. Skips the test when no display or no GL 3.3 context is there.
#pragma once

#include <epoxy/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl_device.h"

struct Rgb {
    int r, g, b;
};

class GlDeviceTest : public ::testing::Test {
protected:
    SDL_Window* window = nullptr;
    GraphicsDevice* device = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    void SetUp() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no display: " << SDL_GetError();
        window = SDL_CreateWindow("Bounzer test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            GTEST_SKIP() << "no window: " << SDL_GetError();
        device = createGlDevice(window, GlAttemptCapture);
        if (!device)
            GTEST_SKIP() << "no GL 3.3 context";
    }

    void TearDown() override
    {
        releaseGlDevice(device);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void readBack()
    {
        ASSERT_TRUE(readBackBuffer(device, pixels, width, height));
        ASSERT_EQ(size_t(width) * size_t(height) * 4, pixels.size());
    }

    // Row 0 is the top of the picture.
    Rgb pixel(int x, int y) const
    {
        const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {p[0], p[1], p[2]};
    }
};

inline bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
