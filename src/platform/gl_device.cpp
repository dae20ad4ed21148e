#include "platform/gl_device.h"

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>

#include "platform/gl_context.h"
#include "platform/gl_present.h"
#include "platform/gl_shaders.h"
#include "platform/gl_state_key.h"
#include "platform/gl_textures.h"
#include "platform/gl_variants.h"
#include "platform/gl_vertex_stream.h"
#include "platform/gl_window.h"

namespace {

constexpr uint32_t maxPrimitives = 1u << 20;

GLenum blendFactor(uint32_t factor)
{
    switch (factor) {
    case BlendZero:
        return GL_ZERO;
    case BlendSrcColor:
        return GL_SRC_COLOR;
    case BlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha:
        return GL_SRC_ALPHA;
    case BlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

GLenum primitiveMode(PrimitiveType type)
{
    switch (type) {
    case PrimitivePointList:
        return GL_POINTS;
    case PrimitiveLineList:
        return GL_LINES;
    case PrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// The device: states are plain data (DeviceState) until a draw turns them into
// a program, uniforms and fixed stages; the pieces it is made of each own one
// job (gl_context, gl_shaders, gl_vertex_stream, gl_textures, gl_present).
class GlDevice final : public GraphicsDevice {
public:
    GlContext gl;
    GlPresenter presenter;
    GlVertexStream stream;
    ShaderCache shaders;
    DeviceState state = defaultDeviceState();
    UniformValues uniforms;
    std::vector<std::unique_ptr<GlTexture>> textures;
    GLuint sampler = 0;      // stage 0's addressing and filtering
    GLuint boundTexture = 0; // what texture unit 0 has, to skip repeated binds

    // Creates the back buffer, the stream and the fixed GL state; context current.
    bool setUp()
    {
        if (!createBackBuffer(presenter))
            return false;
        createVertexStream(stream);
        if (!createPresentDrawing(presenter))
            return false;
        glGenSamplers(1, &sampler);
        glBindSampler(0, sampler);
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glEnable(GL_CLIP_DISTANCE0);
        glDisable(GL_DEPTH_TEST);
        return glGetError() == GL_NO_ERROR;
    }

    // Frees every GL object; the context must be usable here.
    void tearDown()
    {
        for (auto& t : textures)
            deleteGlTextureName(*t);
        deleteShaderPrograms(shaders);
        deleteVertexStream(stream);
        glDeleteSamplers(1, &sampler);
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
        float c[4];
        colourFromArgb(colour, c);
        glClearColor(c[0], c[1], c[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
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
        glBindSampler(0, sampler);
        boundTexture = presenter.colourBuffer;
        stream.boundArray = -1;
        forgetCurrentProgram(shaders);
        state.changed |= ChangeBlend | ChangeCull;
        return true;
    }

    void setTransform(TransformKind kind, const Matrix& matrix) override { setStateTransform(state, kind, matrix); }
    void setMaterial(const Material& value) override { setStateMaterial(state, value); }
    void setLight(uint32_t index, const Light& value) override { setStateLight(state, index, value); }
    void lightEnable(uint32_t index, bool enable) override { setStateLightEnable(state, index, enable); }
    void setRenderState(RenderState which, uint32_t value) override { setStateRender(state, which, value); }
    void setTextureStageState(TextureStageState which, uint32_t value) override { setStateStage(state, which, value); }
    void setTexture(Texture* handle) override { setStateTexture(state, handle); }
    void setVertexFormat(VertexFormat value) override { setStateVertexFormat(state, value); }

    // Textures are made and written without the context: they go to GL when
    // the drawing thread first binds them.
    Texture* createTexture(int32_t width, int32_t height, TextureFormat format) override
    {
        if (!textureAcceptable(width, height, format))
            return nullptr;
        textures.emplace_back(newGlTexture(width, height, format));
        return reinterpret_cast<Texture*>(textures.back().get());
    }

    bool lockTexture(Texture* handle, LockedRect& locked) override
    {
        GlTexture* t = glTexture(handle);
        if (!t)
            return false;
        locked.bits = t->texels.data();
        locked.pitch = t->width * 2;
        return true;
    }

    void unlockTexture(Texture* handle) override
    {
        if (GlTexture* t = glTexture(handle))
            t->stale = true;
    }

    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;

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
        state.changed |= ChangePoint;
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        glLineWidth(std::min(float(presenter.scale), range[1]));
    }

private:
    void applyFixedStages();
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
    boundTexture = 0;
    // The real draws set their own stages again. (At start-up the state is
    // the caller's, who may be setting it meanwhile; every stage is still
    // marked changed from the device's creation then.)
    if (!startUp)
        state.changed |= ChangeBlend | ChangeCull | ChangeSampler;
}

void GlDevice::warmVariant(const DrawVariant& v, GlTexture* const stand[2])
{
    const ShaderKey key = keyFromBits(v.keyBits);
    if (!useShaderProgram(shaders, key))
        return;
    if (v.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(blendFactor(v.sourceBlend), blendFactor(v.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    if (v.textureFormat == TextureR5G6B5 || v.textureFormat == TextureA1R5G5B5)
        bindGlTexture(*stand[v.textureFormat]);
    else
        glBindTexture(GL_TEXTURE_2D, 0);
    FixedStages stages{};
    stages.magFilter = v.magFilter;
    stages.minFilter = v.minFilter;
    stages.wrapU = v.wrapU;
    stages.wrapV = v.wrapV;
    applySamplerStages(sampler, stages);
    const uint32_t layout = (key.normals ? 1u : 0u) + (key.texCoords ? 2u : 0u);
    const uint32_t count = v.primitive == VariantPoints ? 1 : v.primitive == VariantLines ? 2 : 3;
    const float zeros[3 * 8] = {};
    bindVertexLayout(stream, layout);
    GLint first = 0;
    if (streamVertices(stream, layout, zeros, count, vertexLayouts[layout].size, first))
        glDrawArrays(v.primitive == VariantPoints  ? GL_POINTS
                     : v.primitive == VariantLines ? GL_LINES
                                                   : GL_TRIANGLE_STRIP,
                     first, GLsizei(count));
}

void GlDevice::warmPresent()
{
    warmPresentDrawing(presenter);
    // As after a present: the scene's bindings are set again at its next draw.
    glBindSampler(0, sampler);
    forgetCurrentProgram(shaders);
    stream.boundArray = -1;
}

void GlDevice::applyFixedStages()
{
    uint32_t changed = state.changed & (ChangeBlend | ChangeCull | ChangeSampler);
    if (!changed)
        return;
    FixedStages stages = fixedStagesFor(state);
    if (changed & ChangeBlend) {
        if (stages.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(blendFactor(stages.sourceBlend), blendFactor(stages.destBlend));
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (changed & ChangeCull) {
        if (stages.cull != FaceCullNone) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(stages.cull == FaceCullBack ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (changed & ChangeSampler)
        applySamplerStages(sampler, stages);
    state.changed &= ~changed;
}

void GlDevice::drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    // The cap keeps the vertex count and the byte size far from overflowing.
    if (!vertices || primitiveCount == 0 || primitiveCount > maxPrimitives || stride < vertexLayouts[state.layout].size)
        return;
    uint32_t count = vertexCountOf(type, primitiveCount);
    if (count == 0)
        return;
    ContextUse use(gl, true);
    if (!use.ok)
        return;
    ShaderProgram* program = useShaderProgram(shaders, shaderKeyFor(state, type == PrimitivePointList));
    if (!program)
        return;
    deriveUniforms(state, presenter.backHeight, uniforms, float(presenter.scale));
    uploadUniforms(*program, uniforms);
    applyFixedStages();
    GlTexture* texture = glTexture(const_cast<Texture*>(state.texture));
    if (texture && (texture->stale || texture->name != boundTexture)) {
        bindGlTexture(*texture);
        boundTexture = texture->name;
    } else if (!texture && boundTexture != 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        boundTexture = 0;
    }
    bindVertexLayout(stream, state.layout);
    GLint first = 0;
    if (!streamVertices(stream, state.layout, vertices, count, stride, first))
        return;
    glDrawArrays(primitiveMode(type), first, GLsizei(count));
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
