#include "platform/gl_device.h"

// The core brings in GL, which goes before SDL.
#include "gl/gl.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/gl_context.h"
#include "platform/gl_desktop_profile.h"
#include "platform/gl_present.h"
#include "platform/gl_variants.h"
#include "platform/gl_window.h"

namespace {

// The device: the GL core (gl/gl_core.h), shared with the page, does the
// drawing; what is the desktop's own is here and in the pieces it is made of
// (gl_context, gl_present, gl_variants, gl_window): the context and the
// drawing thread's claim on it, the offscreen back buffer, Present and the
// warm-up.
class GlDevice final : public GlCoreDevice {
public:
    GlContext gl;
    GlPresenter presenter;

    // Creates the back buffer, the core and the present drawing; context current.
    bool setUp()
    {
        if (!createBackBuffer(presenter))
            return false;
        if (!setUpGlCore(core, glProfileDesktop))
            return false;
        if (!createPresentDrawing(presenter))
            return false;
        glPixelStorei(GL_PACK_ALIGNMENT, 4); // read-back's rows
        return glGetError() == GL_NO_ERROR;
    }

    // Frees every GL object; the context must be usable here.
    void tearDown()
    {
        tearDownGlCore(core);
        deletePresenter(presenter);
    }

    void clear(uint32_t colour) override
    {
        ContextUse use(gl, true);
        if (!use.ok)
            return;
        // Whatever start-up left, once the first picture is out.
        if (presentedOnce)
            warmUp(false);
        clearPicture(colour);
    }

    bool beginScene() override
    {
        ContextUse use(gl, true);
        return use.ok;
    }

    void endScene() override {}

    bool present() override
    {
        ContextUse use(gl, true);
        if (!use.ok)
            return false;
        if (presentBackBuffer(presenter))
            followPixelScale();
        presentedOnce = true;
        // Present used unit 0, a program, a vertex array, blending and
        // culling of its own: set the scene's again at the next draw.
        forgetGlBindings(core, presenter.colourBuffer);
        core.state.changed |= ChangeBlend | ChangeCull;
        return true;
    }

    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override
    {
        const uint32_t count = batchVertexCount(core, type, primitiveCount, vertices, stride);
        if (count == 0)
            return;
        ContextUse use(gl, true);
        if (!use.ok)
            return;
        drawBatch(core, type, count, vertices, stride, presenter.backHeight, float(presenter.scale));
    }

    bool readBack(std::vector<uint8_t>& rgba, int& width, int& height)
    {
        ContextUse use(gl, true);
        if (!use.ok)
            return false;
        readBackPixels(presenter, rgba, width, height);
        return true;
    }

    // Builds the programs of the game's variants (gl_variants.h) and draws
    // each once in its fixed stages (degenerate, scissored to one pixel), so
    // that the driver's compilers, which may only run at a program's first
    // draw in a new set of stages, have run before the game draws with them.
    // At start-up (on a thread of its own, while start-up goes on): the
    // present program and the first frame's variants; the others as the
    // second frame begins, once the first picture is out.
    void warmUp(bool startUp);
    void warmVariant(const DrawVariant& v, GlTexture* const stand[2]);
    void warmPresent();
    uint32_t warmedVariants = 0; // gameDrawVariants[0 .. warmedVariants) are built
    bool presentedOnce = false;

    // The back buffer holds presenter.scale pixels for each of the game's
    // own: whatever is sized in pixels (points, lines) grows with it, so the
    // picture looks the same at every scale, only sharper.
    void followPixelScale()
    {
        core.state.changed |= ChangePoint;
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        glLineWidth(std::min(float(presenter.scale), range[1]));
    }
};

void GlDevice::warmUp(bool startUp)
{
    if (warmedVariants >= gameDrawVariantCount)
        return;
    if (startUp)
        warmPresent();
    // One texel of each format stands in for the game's textures: the code
    // depends on the format, not on the size or the texels.
    GlTexture* const stand[2] = {newGlTexture(1, 1, TextureR5G6B5), newGlTexture(1, 1, TextureA1R5G5B5)};
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    // Start-up waits for no more than the first frame needs.
    const uint32_t end = startUp ? firstFrameVariantCount : gameDrawVariantCount;
    for (; warmedVariants < end; ++warmedVariants)
        warmVariant(gameDrawVariants[warmedVariants], stand);
    glDisable(GL_SCISSOR_TEST);
    for (GlTexture* t : stand) {
        deleteGlTextureName(*t);
        delete t;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    core.boundTexture = 0;
    // The real draws set their own stages again. (At start-up the state is
    // the caller's, who may be setting it meanwhile; every stage is still
    // marked changed from the device's creation then.)
    if (!startUp)
        core.state.changed |= ChangeBlend | ChangeCull | ChangeSampler;
}

void GlDevice::warmVariant(const DrawVariant& v, GlTexture* const stand[2])
{
    const ShaderKey key = keyFromBits(v.keyBits);
    if (!useShaderProgram(core.shaders, key))
        return;
    if (v.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(glBlendFactorOf(v.sourceBlend), glBlendFactorOf(v.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    if (v.textureFormat == TextureR5G6B5 || v.textureFormat == TextureA1R5G5B5)
        bindGlTexture(*stand[v.textureFormat], *core.profile);
    else
        glBindTexture(GL_TEXTURE_2D, 0);
    FixedStages stages{};
    stages.magFilter = v.magFilter;
    stages.minFilter = v.minFilter;
    stages.wrapU = v.wrapU;
    stages.wrapV = v.wrapV;
    applySamplerStages(core.sampler, stages);
    const uint32_t layout = (key.normals ? 1u : 0u) + (key.texCoords ? 2u : 0u);
    const uint32_t count = v.primitive == VariantPoints ? 1 : v.primitive == VariantLines ? 2 : 3;
    const float zeros[3 * 8] = {};
    bindVertexLayout(core.stream, layout);
    GLint first = 0;
    if (streamVertices(core.stream, layout, zeros, count, vertexLayouts[layout].size, first))
        glDrawArrays(v.primitive == VariantPoints  ? GL_POINTS
                     : v.primitive == VariantLines ? GL_LINES
                                                   : GL_TRIANGLE_STRIP,
                     first, GLsizei(count));
}

void GlDevice::warmPresent()
{
    warmPresentDrawing(presenter);
    // As after a present: the scene's bindings are set again at its next
    // draw. (Not its blending and culling: the state is the caller's, who may
    // be setting it meanwhile, and every stage is still marked changed from
    // the device's creation.)
    forgetGlBindings(core, presenter.colourBuffer);
}

} // namespace

GraphicsDevice* createGlDevice(SDL_Window* window, int attempt, bool windowed)
{
    const GlAttemptPlan* plan = glAttemptPlan(attempt);
    if (!window || !plan)
        return nullptr;
    SDL_GLContext context = createGlContext(window, plan->accelerated);
    if (!context)
        return nullptr;
    auto* device = new GlDevice;
    device->gl.window = window;
    device->gl.handle = context;
    device->presenter.window = window;
    device->presenter.baseWidth = plan->backWidth;
    device->presenter.baseHeight = plan->backHeight;
    device->presenter.followsWindow = plan->followsWindow;
    if (!device->setUp()) {
        SDL_GL_MakeCurrent(window, nullptr);
        releaseGlDevice(device);
        return nullptr;
    }
    applyWindowPolicy(window, windowed && plan->window == GlWindowFullScreen ? GlWindowResizable : plan->window);
    if (fitBackBufferToWindow(device->presenter))
        device->followPixelScale();
    startPacing(device->presenter, plan->vsync);
    SDL_GL_MakeCurrent(window, nullptr);
    // Start-up goes on (textures, music) while the device prepares.
    startWarmUp(device->gl, [device] { device->warmUp(true); });
    return device;
}

void releaseGlDevice(GraphicsDevice* base)
{
    auto* device = dynamic_cast<GlDevice*>(base);
    if (!device)
        return;
    {
        ContextUse use(device->gl, false);
        if (use.ok)
            device->tearDown();
    }
    deleteGlContext(device->gl);
    delete device;
}

bool readBackBuffer(GraphicsDevice* base, std::vector<uint8_t>& rgba, int& width, int& height)
{
    auto* device = dynamic_cast<GlDevice*>(base);
    return device && device->readBack(rgba, width, height);
}
