/*
 * Keeps the game's picture in an offscreen colour texture attached to a framebuffer and puts it on
 * the window once per frame. createBackBuffer must run first and leaves that framebuffer bound, so
 * the scene draws into it. presentBackBuffer then draws the texture as one quad into the default
 * framebuffer, swaps, rebinds the back buffer and may regrow it to a whole multiple of the base
 * size. startPacing decides whether presents sleep out the frame themselves or first time the
 * swaps through watchSwap; lastSwap and lastPresent in GlPresenter carry that timing between
 * presents.
 */
#include "platform/gl_present.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <thread>

#include "gl/gl.h"

namespace {

constexpr float framePeriodMs = 1000.0f / 60.0f;

// Sleeps out the rest of the frame that began with the last present.
void pace(GlPresenter& presenter, std::chrono::steady_clock::time_point now)
{
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<float, std::milli>(framePeriodMs));
    auto due = presenter.lastPresent + period;
    // E.g. with the last present at 0 ms, a present at 10 ms sleeps to 16.67 ms and records that
    // instant, which keeps frames on a fixed grid without drift. A present at 20 ms is late, so it
    // does not sleep, and the grid restarts at 20 rather than hurrying later frames to catch up.
    if (now < due) {
        std::this_thread::sleep_until(due);
        presenter.lastPresent = due;
    } else {
        presenter.lastPresent = now;
    }
}

// (Re)allocates the colour buffer at the base size times scale; the texture
// is left bound.
void allocateColourBuffer(GlPresenter& p)
{
    p.backWidth = p.baseWidth * p.scale;
    p.backHeight = p.baseHeight * p.scale;
    glBindTexture(GL_TEXTURE_2D, p.colourBuffer);
    // A null data pointer gives storage with undefined contents. Calling this again on the same
    // texture name replaces its storage, and the framebuffer attachment keeps referring to that
    // name.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.backWidth, p.backHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

} // namespace

bool createBackBuffer(GlPresenter& p)
{
    glGenTextures(1, &p.colourBuffer);
    allocateColourBuffer(p);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only level 0 is ever allocated, so capping the mip chain keeps the texture complete whatever
    // filter is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &p.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.colourBuffer, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glViewport(0, 0, p.backWidth, p.backHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool fitBackBufferToWindow(GlPresenter& p)
{
    if (!p.followsWindow)
        return false;
    int windowWidth = 0, windowHeight = 0;
    // The drawable size is in pixels, which can differ from the window's size in screen
    // coordinates on high-density displays.
    SDL_GL_GetDrawableSize(p.window, &windowWidth, &windowHeight);
    const int scale = backBufferScale(windowWidth, windowHeight, p.baseWidth, p.baseHeight);
    // The same factor means the same size, so nothing is reallocated. E.g. for base 640x480,
    // widening a 1300x1000 window to 1900x1000 keeps scale 2.
    if (scale == p.scale)
        return false;
    p.scale = scale;
    allocateColourBuffer(p);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glViewport(0, 0, p.backWidth, p.backHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool createPresentDrawing(GlPresenter& p)
{
    // Drawing the picture as a quad of our own costs a software renderer
    // far less on the first present than a framebuffer blit does.
    p.program = linkShaderProgram(presentVertexShaderText(DialectDesktop), presentFragmentShaderText(DialectDesktop));
    if (!p.program)
        return false;
    glUseProgram(p.program);
    glUniform1i(glGetUniformLocation(p.program, presentPictureName), 0);
    glGenVertexArrays(1, &p.array);
    glGenSamplers(1, &p.sampler);
    glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void startPacing(GlPresenter& p, bool vsync)
{
    if (vsync) {
        // SDL returns 0 when the swap interval is accepted. A refusal means swaps will not wait,
        // so pacing starts at once and no watch is needed.
        p.pacing = SDL_GL_SetSwapInterval(1) != 0;
        p.watching = !p.pacing;
    }
    p.lastPresent = std::chrono::steady_clock::now();
}

namespace {

// Draws the back buffer's picture into area of the window (bound); whole:
// every pixel of it the same size.
void drawPicture(const GlPresenter& p, const PictureArea& area)
{
    glViewport(area.x, area.y, area.width, area.height);
    GLint filter = area.whole ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(p.sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(p.sampler, GL_TEXTURE_MAG_FILTER, filter);
    // A sampler bound to unit 0 overrides the texture's own parameters, so the filter chosen here
    // wins over the nearest filtering set in createBackBuffer.
    glBindSampler(0, p.sampler);
    glBindTexture(GL_TEXTURE_2D, p.colourBuffer);
    glUseProgram(p.program);
    glBindVertexArray(p.array);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The scene's programs write gl_ClipDistance[0] and are drawn with clip distance 0 enabled. It
    // is off only for this draw and enabled again after, as the scene's draws expect.
    glDisable(GL_CLIP_DISTANCE0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_CLIP_DISTANCE0);
}

PictureArea pictureArea(const GlPresenter& p, int& windowWidth, int& windowHeight)
{
    SDL_GL_GetDrawableSize(p.window, &windowWidth, &windowHeight);
    return fitPicture(windowWidth, windowHeight, p.backWidth, p.backHeight);
}

} // namespace

void warmPresentDrawing(GlPresenter& p)
{
    int windowWidth = 0, windowHeight = 0;
    const PictureArea area = pictureArea(p, windowWidth, windowHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    // Only the lower-left pixel of the window can change.
    glScissor(0, 0, 1, 1);
    drawPicture(p, area);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    // drawPicture left the viewport on the window area, so it is set back over the back buffer for
    // the scene.
    glViewport(0, 0, p.backWidth, p.backHeight);
}

bool presentBackBuffer(GlPresenter& p)
{
    int windowWidth = 0, windowHeight = 0;
    const PictureArea area = pictureArea(p, windowWidth, windowHeight);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    // The whole window is cleared so the margins around the fitted area stay black.
    glClear(GL_COLOR_BUFFER_BIT);
    drawPicture(p, area);
    SDL_GL_SwapWindow(p.window);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glViewport(0, 0, p.backWidth, p.backHeight);

    auto now = std::chrono::steady_clock::now();
    if (p.watching) {
        // On the first present lastSwap is unset, which is harmless because watchSwap ignores the
        // interval that comes with the first swap.
        float sincePrevious = std::chrono::duration<float, std::milli>(now - p.lastSwap).count();
        p.lastSwap = now;
        bool needsPacing = false;
        if (watchSwap(p.watch, sincePrevious, needsPacing)) {
            p.pacing = needsPacing;
            p.watching = false;
        }
    }
    if (p.pacing)
        pace(p, now);
    // The window may have changed size since (full screen, or a window
    // resized): the next frame is drawn at the size it now holds.
    return fitBackBufferToWindow(p);
}

void readBackPixels(const GlPresenter& p, std::vector<uint8_t>& rgba, int& width, int& height)
{
    width = p.backWidth;
    height = p.backHeight;
    size_t row = size_t(p.backWidth) * 4;
    rgba.resize(row * size_t(p.backHeight));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, p.framebuffer);
    glReadPixels(0, 0, p.backWidth, p.backHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL keeps the bottom row first.
    std::vector<uint8_t> swap(row);
    // Swaps each row with its mirror. E.g. with height 480, rows 0 and 479 through rows 239 and
    // 240 are exchanged, and an odd middle row stays in place.
    for (int y = 0; y < p.backHeight / 2; ++y) {
        uint8_t* a = rgba.data() + row * size_t(y);
        uint8_t* b = rgba.data() + row * size_t(p.backHeight - 1 - y);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
}

void deletePresenter(GlPresenter& p)
{
    glDeleteFramebuffers(1, &p.framebuffer);
    glDeleteTextures(1, &p.colourBuffer);
    glDeleteProgram(p.program);
    glDeleteVertexArrays(1, &p.array);
    glDeleteSamplers(1, &p.sampler);
}
