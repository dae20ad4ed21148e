/*
 * Runs one draw of the caller's vertices. drawBatch picks the keyed program, reports first-time
 * state combinations, uploads uniforms, applies blending, culling and the sampler, binds the
 * texture and vertex layout, streams the vertices and calls glDrawArrays. GlCore carries what was
 * last bound (boundTexture, the stream's array, the current program), so repeated draws skip GL
 * calls until forgetGlBindings clears that record. Textures stay in memory and reach GL only when
 * a draw binds them after a change.
 */
#include "gl/gl_core.h"

namespace {

// 1u << 20 is 1,048,576 primitives a draw; batchVertexCount returns 0 above it.
constexpr uint32_t maxPrimitives = 1u << 20;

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

void applyFixedStages(GlCore& core)
{
    DeviceState& state = core.state;
    // Only the blend, cull and sampler bits are handled and cleared here; any other changed bits
    // stay set.
    uint32_t changed = state.changed & (ChangeBlend | ChangeCull | ChangeSampler);
    if (!changed)
        return;
    FixedStages stages = fixedStagesFor(state);
    if (changed & ChangeBlend) {
        if (stages.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(glBlendFactorOf(stages.sourceBlend), glBlendFactorOf(stages.destBlend));
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (changed & ChangeCull) {
        if (stages.cull != FaceCullNone) {
            glEnable(GL_CULL_FACE);
            // Clockwise winding is the front face, so FaceCullBack removes triangles wound
            // counter-clockwise on screen.
            glFrontFace(GL_CW);
            glCullFace(stages.cull == FaceCullBack ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (changed & ChangeSampler)
        applySamplerStages(core.sampler, stages);
    state.changed &= ~changed;
}

void bindStateTexture(GlCore& core)
{
    GlTexture* texture = glTexture(const_cast<Texture*>(core.state.texture));
    // A stale texture was unlocked since it last went to GL, so it is passed to bindGlTexture even
    // when unit 0 already holds its name.
    if (texture && (texture->stale || texture->name != core.boundTexture)) {
        bindGlTexture(*texture, *core.profile);
        core.boundTexture = texture->name;
    } else if (!texture && core.boundTexture != 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        core.boundTexture = 0;
    }
}

// Tells beforeNewState of a combination of program, primitive, blending and
// culling the driver has not drawn with yet.
void noteNewState(GlCore& core, GLenum mode)
{
    const FixedStages stages = fixedStagesFor(core.state);
    // With blending off the value is 0, so unblended draws with different factors count as one
    // combination.
    const uint32_t blend = stages.blend ? stages.sourceBlend << 4 | stages.destBlend : 0;
    // Program bits fill the low 32 bits, the GL mode starts at bit 32, blend at 40 and cull at 48;
    // insert reports true only for a value not yet in the set, so beforeNewState runs once per
    // combination.
    const uint64_t combination = uint64_t(core.shaders.currentBits) | uint64_t(mode) << 32 | uint64_t(blend) << 40 |
                                 uint64_t(stages.cull) << 48;
    if (core.statesDrawn.insert(combination).second)
        core.beforeNewState();
}

} // namespace

GLenum glBlendFactorOf(uint32_t factor)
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

bool setUpGlCore(GlCore& core, const GlProfile& profile)
{
    core.profile = &profile;
    core.shaders.dialect = profile.dialect;
    // beforeBuild is copied here, which is why beforeNewState must be set before this call.
    core.shaders.beforeBuild = core.beforeNewState;
    createVertexStream(core.stream, profile.writeVertices);
    glGenSamplers(1, &core.sampler);
    glBindSampler(0, core.sampler);
    glActiveTexture(GL_TEXTURE0);
    // Texel rows are width * 2 bytes: a 3-wide texture has 6-byte rows, which the default
    // alignment of 4 would read as 8 bytes apart.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    if (profile.pointSizeFromShader)
        glEnable(profile.pointSizeFromShader);
    if (profile.clipDistance)
        glEnable(profile.clipDistance);
    glDisable(GL_DEPTH_TEST);
    return glGetError() == GL_NO_ERROR;
}

void tearDownGlCore(GlCore& core)
{
    for (auto& t : core.textures)
        deleteGlTextureName(*t);
    deleteShaderPrograms(core.shaders);
    deleteVertexStream(core.stream);
    glDeleteSamplers(1, &core.sampler);
    core.sampler = 0;
    core.boundTexture = 0;
}

void clearPicture(uint32_t colour)
{
    float c[4];
    colourFromArgb(colour, c);
    glClearColor(c[0], c[1], c[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t batchVertexCount(const GlCore& core, PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                          uint32_t stride)
{
    // The cap keeps the vertex count and the byte size far from overflowing.
    if (!vertices || primitiveCount == 0 || primitiveCount > maxPrimitives ||
        stride < vertexLayouts[core.state.layout].size)
        return 0;
    return vertexCountOf(type, primitiveCount);
}

void drawBatch(GlCore& core, PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride,
               int backHeight, float pixelScale)
{
    // The program comes first: useShaderProgram may build one, noteNewState reads the currentBits
    // it sets, and uploadUniforms writes to the current program.
    ShaderProgram* program = useShaderProgram(core.shaders, shaderKeyFor(core.state, type == PrimitivePointList));
    if (!program)
        return;
    const GLenum mode = primitiveMode(type);
    if (core.beforeNewState)
        noteNewState(core, mode);
    deriveUniforms(core.state, backHeight, core.uniforms, pixelScale);
    uploadUniforms(*program, core.uniforms);
    applyFixedStages(core);
    bindStateTexture(core);
    bindVertexLayout(core.stream, core.state.layout);
    GLint first = 0;
    // first is where streamVertices placed this batch in the stream buffer; on failure nothing is
    // drawn, though the state above is already applied.
    if (!streamVertices(core.stream, core.state.layout, vertices, count, stride, first))
        return;
    glDrawArrays(mode, first, GLsizei(count));
}

void forgetGlBindings(GlCore& core, GLuint textureNowBound)
{
    glBindSampler(0, core.sampler);
    core.boundTexture = textureNowBound;
    // -1 matches no layout, so the next bindVertexLayout binds again.
    core.stream.boundArray = -1;
    forgetCurrentProgram(core.shaders);
}

Texture* createCoreTexture(GlCore& core, int32_t width, int32_t height, TextureFormat format)
{
    if (!textureAcceptable(width, height, format))
        return nullptr;
    // The handle is the GlTexture's own address; core.textures owns it until tearDownGlCore.
    core.textures.emplace_back(newGlTexture(width, height, format));
    return reinterpret_cast<Texture*>(core.textures.back().get());
}

bool lockCoreTexture(Texture* handle, LockedRect& locked)
{
    GlTexture* t = glTexture(handle);
    if (!t)
        return false;
    locked.bits = t->texels.data();
    // Two bytes a texel: a 64-wide texture has a 128-byte pitch.
    locked.pitch = t->width * 2;
    return true;
}

void unlockCoreTexture(Texture* handle)
{
    if (GlTexture* t = glTexture(handle))
        t->stale = true;
}
