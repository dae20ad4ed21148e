// The cost of one representative game frame drawn through the GL graphics
// device, against a bare GL program that draws the same pixels with fixed
// shaders and geometry kept on the GPU. Both run in the same process on the
// same window, in alternating blocks; each frame ends with glFinish so the
// times include the rasteriser's work. Prints the median milliseconds per
// frame of each, their ratio, and how far the two pictures differ.
//
// Usage: bench_frame [frames per block] (needs a display; Xvfb is fine).
#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bare_frame.h"
#include "device_frame.h"

using namespace bench;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 300;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_frame: no display (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Bounzer bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    GraphicsDevice* device = window ? createGlDevice(window, GlAttemptCapture) : nullptr;
    if (!device) {
        std::fprintf(stderr, "bench_frame: no GL 3.3 device\n");
        return 1;
    }
    static Scene scene;
    buildScene(scene);

    DeviceFrame viaDevice;
    viaDevice.device = device;
    viaDevice.glow = DeviceFrame::upload(device, 256, 256, TextureR5G6B5, scene.glow);
    viaDevice.font = DeviceFrame::upload(device, 16, 32, TextureA1R5G5B5, scene.font);

    SDL_GLContext bareContext = SDL_GL_CreateContext(window);
    BareFrame bare;
    bare.window = window;
    bare.setUp(scene);

    // Frames alternate between the two, so both meet the same load from the
    // rest of the machine; switching contexts stays outside the timing.
    viaDevice.draw(scene);
    SDL_GLContext deviceContext = SDL_GL_GetCurrentContext();
    auto frame = [&](bool throughDevice) {
        SDL_GL_MakeCurrent(window, throughDevice ? deviceContext : bareContext);
        // The particles move every frame in the game; so they do here.
        for (int k = 0; k < spriteCount; ++k)
            scene.sprites[k].x += (k & 1 ? 1e-6f : -1e-6f);
        auto start = std::chrono::steady_clock::now();
        if (throughDevice)
            viaDevice.draw(scene);
        else
            bare.draw(scene);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < 10; ++i) {
        frame(true);
        frame(false);
    }
    std::vector<double> deviceTimes, bareTimes, ratios;
    for (int i = 0; i < frames; ++i) {
        double a = frame(true), b = frame(false);
        deviceTimes.push_back(a);
        bareTimes.push_back(b);
        ratios.push_back(a / b);
    }

    std::vector<uint8_t> devicePixels, barePixels;
    int w = 0, h = 0;
    readBackBuffer(device, devicePixels, w, h);
    SDL_GL_MakeCurrent(window, bareContext);
    bare.readBack(barePixels);
    double difference = 0;
    int differing = 0;
    for (size_t i = 0; i < barePixels.size(); ++i) {
        if (i % 4 == 3)
            continue;
        int d = std::abs(int(devicePixels[i]) - int(barePixels[i]));
        difference += d;
        differing += d > 2;
    }
    difference /= double(barePixels.size()) * 0.75;
    if (const char* dump = std::getenv("BENCH_FRAME_DUMP")) {
        // Both pictures side by side as a PPM, for looking at.
        if (FILE* out = std::fopen(dump, "wb")) {
            std::fprintf(out, "P6 1280 480 255\n");
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 1280; ++x) {
                    const uint8_t* p =
                        x < 640 ? &devicePixels[size_t(y * 640 + x) * 4] : &barePixels[size_t(y * 640 + x - 640) * 4];
                    std::fwrite(p, 1, 3, out);
                }
            std::fclose(out);
        }
    }

    double deviceMs = median(deviceTimes), bareMs = median(bareTimes);
    std::printf("frame through the device: %.3f ms (median of %zu)\n", deviceMs, deviceTimes.size());
    std::printf("same frame in bare GL:    %.3f ms (median of %zu)\n", bareMs, bareTimes.size());
    std::printf("ratio device / bare:      %.3f of the medians, %.3f median of frame pairs (goal <= 1.2)\n",
                deviceMs / bareMs, median(ratios));
    std::printf("pictures differ by %.4f per channel on average; %d channels by more than 2\n", difference, differing);

    SDL_GL_DeleteContext(bareContext);
    releaseGlDevice(device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
