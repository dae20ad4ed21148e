// The GL device's core, the same for the desktop's OpenGL 3.3 core and the
// page's WebGL2: the device's states, its programs, vertex stream, textures
// and sampler, and a draw from the caller's memory, with the few differences
// between the two GLs read from a GlProfile (gl_profile.h). Each device
// (platform/gl_device, web/webgl_device) is a GlCoreDevice, which owns one
// GlCore and takes the state setters and textures; the device adds clear,
// the scene, Present and its draws around drawBatch, with what only its
// platform has: the context, the back buffer, the canvas.
//
// Needs the context current for everything but the state setters and the
// texture functions, which touch no GL (textures go to GL when first drawn).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "gl/gl_api.h"
#include "gl/gl_profile.h"
#include "gl/gl_shaders.h"
#include "gl/gl_state_key.h"
#include "gl/gl_textures.h"
#include "gl/gl_vertex_stream.h"

struct GlCore {
    const GlProfile* profile = nullptr; // set by setUpGlCore
    DeviceState state = defaultDeviceState();
    UniformValues uniforms;
    ShaderCache shaders;
    GlVertexStream stream;
    std::vector<std::unique_ptr<GlTexture>> textures;
    GLuint sampler = 0;      // stage 0's addressing and filtering
    GLuint boundTexture = 0; // what texture unit 0 has, to skip repeated binds
    // Called (where set) before a program is built and before the first draw
    // in each new combination of program, primitive, blending and culling:
    // a software GL builds shaders and pipelines then, and may take most of
    // a second over either.
    void (*beforeNewState)() = nullptr;
    std::unordered_set<uint64_t> statesDrawn; // the combinations drawn, while beforeNewState is set
};

// Makes the stream, the sampler and the fixed GL state the draws rely on,
// as profile says (set beforeNewState first). False on a GL error.
bool setUpGlCore(GlCore& core, const GlProfile& profile);

// Frees every GL object of the core, textures included.
void tearDownGlCore(GlCore& core);

// Clears the bound framebuffer to colour (0xAARRGGBB; alpha ignored, 1 kept).
void clearPicture(uint32_t colour);

// The vertices a draw of primitiveCount primitives from vertices, stride
// bytes apart, takes in the current vertex format; 0 when it draws nothing.
uint32_t batchVertexCount(const GlCore& core, PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                          uint32_t stride);

// Draws count vertices (batchVertexCount's) into the bound framebuffer, which
// is backHeight pixels high and holds pixelScale of its pixels for each of
// the picture's own.
void drawBatch(GlCore& core, PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride,
               int backHeight, float pixelScale);

// Someone else used texture unit 0's sampler, the program and the vertex
// array (and the caller knows what texture it left bound): the next draw sets
// its own again. Blending and culling are the caller's to mark changed.
void forgetGlBindings(GlCore& core, GLuint textureNowBound);

// The device's texture functions: in memory only; the texture goes to GL
// when a draw first binds it after a change.
Texture* createCoreTexture(GlCore& core, int32_t width, int32_t height, TextureFormat format);
bool lockCoreTexture(Texture* texture, LockedRect& locked);
void unlockCoreTexture(Texture* texture);

// GL's blend factor for a BlendFactor value.
GLenum glBlendFactorOf(uint32_t factor);

// The graphics-device operations that are the same on every GL; the
// platform's device derives from it.
class GlCoreDevice : public GraphicsDevice {
public:
    GlCore core;

    void setTransform(TransformKind kind, const Matrix& matrix) final { setStateTransform(core.state, kind, matrix); }
    void setMaterial(const Material& value) final { setStateMaterial(core.state, value); }
    void setLight(uint32_t index, const Light& value) final { setStateLight(core.state, index, value); }
    void lightEnable(uint32_t index, bool enable) final { setStateLightEnable(core.state, index, enable); }
    void setRenderState(RenderState which, uint32_t value) final { setStateRender(core.state, which, value); }
    void setTextureStageState(TextureStageState which, uint32_t value) final
    {
        setStateStage(core.state, which, value);
    }
    void setTexture(Texture* handle) final { setStateTexture(core.state, handle); }
    void setVertexFormat(VertexFormat value) final { setStateVertexFormat(core.state, value); }

    Texture* createTexture(int32_t width, int32_t height, TextureFormat format) final
    {
        return createCoreTexture(core, width, height, format);
    }
    bool lockTexture(Texture* handle, LockedRect& locked) final { return lockCoreTexture(handle, locked); }
    void unlockTexture(Texture* handle) final { unlockCoreTexture(handle); }
};
