// The WebGL2 device. Which shader a draw runs, its uniforms and the fixed
// stages come from the desktop device's plain-data pieces (platform/
// gl_state_key), the shader text from its generator in the ES dialect
// (platform/gl_shader_text); what is WebGL's own is here: no context to pass
// between threads, no offscreen back buffer, vertices streamed with
// glBufferSubData (WebGL maps no buffers), 1-5-5-5 texels turned into 5-5-5-1
// on upload (WebGL has no BGRA), point sizes always from the shader.
#include "web/webgl_device.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gl_shader_text.h"
#include "platform/gl_state_key.h"

namespace {

constexpr int backWidth = 640;
constexpr int backHeight = 480;
// A frame streams at most about 50 KB of vertices.
constexpr size_t streamCapacity = 512u << 10; // bytes
constexpr uint32_t maxPrimitives = 1u << 20;

struct WebGlTexture {
    GLuint name = 0;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = TextureR5G6B5;
    std::vector<uint16_t> texels;   // the top level as the caller writes it
    std::vector<uint16_t> uploaded; // 1-5-5-5 texels reordered for WebGL
};

WebGlTexture* webGlTexture(Texture* texture) { return reinterpret_cast<WebGlTexture*>(texture); }
const WebGlTexture* webGlTexture(const Texture* texture) { return reinterpret_cast<const WebGlTexture*>(texture); }

struct WebGlProgram {
    GLuint name = 0;
    GLint location[SlotCount] = {};
    uint32_t uploaded[GroupCount] = {}; // the group versions this program last received
};

GLenum primitiveMode(PrimitiveType type)
{
    switch (type) {
    case PrimitivePointList: return GL_POINTS;
    case PrimitiveLineList: return GL_LINES;
    case PrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

GLenum blendFactor(uint32_t factor)
{
    switch (factor) {
    case BlendZero: return GL_ZERO;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

// Alpha 15, red 14-10, green 9-5, blue 4-0 becomes red 15-11, green 10-6,
// blue 5-1, alpha 0.
uint16_t toRgba5551(uint16_t argb1555)
{
    return uint16_t(((argb1555 & 0x7FFF) << 1) | (argb1555 >> 15));
}

GLuint compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "bounzer: a shader did not compile: %s\n", log); // the page's console
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles and links the program for key in the ES dialect; name 0 on failure.
WebGlProgram buildProgram(const ShaderKey& key)
{
    WebGlProgram program;
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexShaderText(key, DialectEs));
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentShaderText(key, DialectEs));
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return program;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "bounzer: shader %#x did not link\n", shaderKeyBits(key));
        glDeleteProgram(name);
        return program;
    }
    program.name = name;
    for (uint32_t i = 0; i < SlotCount; ++i)
        program.location[i] = glGetUniformLocation(name, uniformName(UniformSlot(i)));
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, textureSamplerName), 0);
    return program;
}

// Sends program the groups of values it has not received in their latest version.
void uploadUniforms(WebGlProgram& p, const UniformValues& values)
{
    const GLint* at = p.location;
    const uint32_t* version = values.version;
    if (p.uploaded[GroupTransform] != version[GroupTransform]) {
        glUniformMatrix4fv(at[SlotWorldView], 1, GL_FALSE, &values.worldView._11);
        glUniformMatrix4fv(at[SlotProjection], 1, GL_FALSE, &values.projection._11);
        glUniformMatrix3fv(at[SlotNormalMatrix], 1, GL_FALSE, values.normalMatrix);
        p.uploaded[GroupTransform] = version[GroupTransform];
    }
    if (p.uploaded[GroupLighting] != version[GroupLighting]) {
        glUniform3fv(at[SlotLightPosition], 1, values.lightPosition);
        glUniform1f(at[SlotLightRange], values.lightRange);
        glUniform3fv(at[SlotAttenuation], 1, values.attenuation);
        glUniform4fv(at[SlotEmissive], 1, values.emissive);
        glUniform3fv(at[SlotAmbientProduct], 1, values.ambientProduct);
        glUniform3fv(at[SlotDiffuseProduct], 1, values.diffuseProduct);
        glUniform3fv(at[SlotSpecularProduct], 1, values.specularProduct);
        glUniform1f(at[SlotPower], values.power);
        p.uploaded[GroupLighting] = version[GroupLighting];
    }
    if (p.uploaded[GroupTexture] != version[GroupTexture]) {
        glUniform3fv(at[SlotTexRowU], 1, values.texRowU);
        glUniform3fv(at[SlotTexRowV], 1, values.texRowV);
        p.uploaded[GroupTexture] = version[GroupTexture];
    }
    if (p.uploaded[GroupPoint] != version[GroupPoint]) {
        glUniform1f(at[SlotPointSize], values.pointSize);
        glUniform3fv(at[SlotPointScale], 1, values.pointScale);
        glUniform2fv(at[SlotPointLimits], 1, values.pointLimits);
        p.uploaded[GroupPoint] = version[GroupPoint];
    }
    if (p.uploaded[GroupFactor] != version[GroupFactor]) {
        glUniform4fv(at[SlotFactor], 1, values.factor);
        p.uploaded[GroupFactor] = version[GroupFactor];
    }
}

class WebGlDevice final : public GraphicsDevice {
public:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    DeviceState state = defaultDeviceState();
    UniformValues uniforms;

    GLuint sampler = 0, streamBuffer = 0;
    GLuint vertexArrays[vertexLayoutCount] = {};
    size_t streamOffset = 0;
    size_t streamSize = streamCapacity;
    std::vector<uint8_t> packed; // vertices repacked to their layout's size

    std::unordered_map<uint32_t, WebGlProgram> programs; // by shaderKeyBits
    WebGlProgram* program = nullptr;
    uint32_t programBits = ~0u;
    GLuint boundTexture = 0;
    int boundArray = -1;
    std::vector<WebGlTexture*> textures;

    void (*beforeNewState)() = nullptr;
    std::unordered_set<uint64_t> statesDrawn; // program, primitive, blend and cull combinations
    bool drawing = true;

    ~WebGlDevice() override
    {
        for (WebGlTexture* t : textures)
            delete t;
    }

    bool setUp()
    {
        glViewport(0, 0, backWidth, backHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glGenBuffers(1, &streamBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamSize), nullptr, GL_STREAM_DRAW);
        glGenVertexArrays(vertexLayoutCount, vertexArrays);
        for (uint32_t i = 0; i < vertexLayoutCount; ++i)
            describeVertexArray(i);
        glGenSamplers(1, &sampler);
        glBindSampler(0, sampler);
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glDisable(GL_DEPTH_TEST);
        return glGetError() == GL_NO_ERROR;
    }

    void describeVertexArray(uint32_t i)
    {
        const VertexLayout& layout = vertexLayouts[i];
        GLsizei size = GLsizei(layout.size);
        glBindVertexArray(vertexArrays[i]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, size, nullptr);
        uintptr_t offset = 12;
        if (layout.normals) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, size, reinterpret_cast<const void*>(offset));
            offset += 12;
        }
        if (layout.texCoords) {
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, size, reinterpret_cast<const void*>(offset));
        }
        glBindVertexArray(0);
        boundArray = -1;
    }

    void clear(uint32_t colour) override
    {
        if (!drawing)
            return;
        float c[4];
        colourFromArgb(colour, c);
        glClearColor(c[0], c[1], c[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    bool beginScene() override { return !emscripten_is_webgl_context_lost(context); }
    void endScene() override {}
    // The browser shows the canvas when the frame callback returns.
    bool present() override { return !emscripten_is_webgl_context_lost(context); }

    void setTransform(TransformKind kind, const Matrix& matrix) override { setStateTransform(state, kind, matrix); }
    void setMaterial(const Material& material) override { setStateMaterial(state, material); }
    void setLight(uint32_t index, const Light& light) override { setStateLight(state, index, light); }
    void lightEnable(uint32_t index, bool enable) override { setStateLightEnable(state, index, enable); }
    void setRenderState(RenderState which, uint32_t value) override { setStateRender(state, which, value); }
    void setTextureStageState(TextureStageState which, uint32_t value) override
    {
        setStateStage(state, which, value);
    }
    void setTexture(Texture* texture) override { setStateTexture(state, texture); }
    void setVertexFormat(VertexFormat format) override { setStateVertexFormat(state, format); }

    Texture* createTexture(int32_t width, int32_t height, TextureFormat format) override
    {
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
            return nullptr;
        if (format != TextureR5G6B5 && format != TextureA1R5G5B5)
            return nullptr;
        auto* t = new WebGlTexture;
        t->width = width;
        t->height = height;
        t->format = format;
        t->texels.assign(size_t(width) * size_t(height), 0);
        glGenTextures(1, &t->name);
        glBindTexture(GL_TEXTURE_2D, t->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        upload(*t, true);
        glBindTexture(GL_TEXTURE_2D, boundTexture);
        textures.push_back(t);
        return reinterpret_cast<Texture*>(t);
    }

    bool lockTexture(Texture* handle, LockedRect& locked) override
    {
        WebGlTexture* t = webGlTexture(handle);
        if (!t)
            return false;
        locked.bits = t->texels.data();
        locked.pitch = t->width * 2;
        return true;
    }

    void unlockTexture(Texture* handle) override
    {
        WebGlTexture* t = webGlTexture(handle);
        if (!t)
            return;
        glBindTexture(GL_TEXTURE_2D, t->name);
        upload(*t, false);
        glBindTexture(GL_TEXTURE_2D, boundTexture);
    }

    // The texture must be bound.
    static void upload(WebGlTexture& t, bool allocate)
    {
        const bool opaque = t.format == TextureR5G6B5;
        const uint16_t* texels = t.texels.data();
        if (!opaque) {
            t.uploaded.resize(t.texels.size());
            for (size_t i = 0; i < t.texels.size(); ++i)
                t.uploaded[i] = toRgba5551(t.texels[i]);
            texels = t.uploaded.data();
        }
        GLenum internal = opaque ? GL_RGB565 : GL_RGB5_A1;
        GLenum layout = opaque ? GL_RGB : GL_RGBA;
        GLenum type = opaque ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_SHORT_5_5_5_1;
        if (allocate)
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), t.width, t.height, 0, layout, type, texels);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, layout, type, texels);
    }

    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;

private:
    WebGlProgram* useProgram(const ShaderKey& key);
    void applyFixedStages();
    void noteState(GLenum mode);
    bool stream(const void* vertices, uint32_t count, uint32_t stride, GLint& first);
};

WebGlProgram* WebGlDevice::useProgram(const ShaderKey& key)
{
    const uint32_t bits = shaderKeyBits(key);
    if (program && bits == programBits)
        return program;
    auto found = programs.find(bits);
    if (found == programs.end()) {
        if (beforeNewState)
            beforeNewState();
        WebGlProgram built = buildProgram(key);
        if (!built.name)
            return nullptr;
        found = programs.emplace(bits, built).first;
    }
    program = &found->second;
    programBits = bits;
    glUseProgram(program->name);
    return program;
}

void WebGlDevice::applyFixedStages()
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
    if (changed & ChangeSampler) {
        auto wrap = [](SamplerWrap w) { return GLint(w == SamplerClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT); };
        auto filter = [](SamplerFilter f) { return GLint(f == SamplerLinear ? GL_LINEAR : GL_NEAREST); };
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(stages.wrapU));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(stages.wrapV));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter(stages.magFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter(stages.minFilter));
    }
    state.changed &= ~changed;
}

// A software WebGL builds shaders when a program is linked and a pipeline for
// each new combination of program and fixed stages when it is first drawn,
// and may take most of a second over either; whoever cares is told before.
void WebGlDevice::noteState(GLenum mode)
{
    const FixedStages stages = fixedStagesFor(state);
    const uint32_t blend = stages.blend ? stages.sourceBlend << 4 | stages.destBlend : 0;
    const uint64_t combination =
        uint64_t(programBits) | uint64_t(mode) << 32 | uint64_t(blend) << 40 | uint64_t(stages.cull) << 48;
    if (statesDrawn.insert(combination).second && beforeNewState)
        beforeNewState();
}

// Copies count vertices into the stream buffer, packed at their layout's size;
// first is the index of the first one there.
bool WebGlDevice::stream(const void* vertices, uint32_t count, uint32_t stride, GLint& first)
{
    size_t size = vertexLayouts[state.layout].size;
    size_t bytes = size * count;
    size_t offset = (streamOffset + size - 1) / size * size;
    if (offset + bytes > streamSize) {
        // Hand the filled buffer back and start a fresh one, so that no draw
        // of this frame waits for an earlier one.
        if (bytes > streamSize)
            streamSize = bytes;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamSize), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    const void* source = vertices;
    if (stride != size) {
        packed.resize(bytes);
        auto* from = static_cast<const uint8_t*>(vertices);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(packed.data() + i * size, from + size_t(i) * stride, size);
        source = packed.data();
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), source);
    streamOffset = offset + bytes;
    first = GLint(offset / size);
    return true;
}

void WebGlDevice::drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    // The cap keeps the vertex count and the byte size far from overflowing.
    if (!drawing || !vertices || primitiveCount == 0 || primitiveCount > maxPrimitives ||
        stride < vertexLayouts[state.layout].size)
        return;
    const uint32_t count = vertexCountOf(type, primitiveCount);
    if (count == 0)
        return;
    const GLenum mode = primitiveMode(type);
    WebGlProgram* p = useProgram(shaderKeyFor(state, type == PrimitivePointList));
    if (!p)
        return;
    noteState(mode);
    deriveUniforms(state, backHeight, uniforms);
    uploadUniforms(*p, uniforms);
    applyFixedStages();
    const WebGlTexture* texture = webGlTexture(state.texture);
    GLuint name = texture ? texture->name : 0;
    if (name != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, name);
        boundTexture = name;
    }
    if (boundArray != int(state.layout)) {
        glBindVertexArray(vertexArrays[state.layout]);
        boundArray = int(state.layout);
    }
    GLint first = 0;
    if (!stream(vertices, count, stride, first))
        return;
    glDrawArrays(mode, first, GLsizei(count));
}

} // namespace

bool webGlPresent()
{
    return EM_ASM_INT({ return typeof WebGL2RenderingContext !== 'undefined' ? 1 : 0; }) != 0;
}

GraphicsDevice* createWebGlDevice(const char* selector, void (*beforeNewState)())
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_FALSE;
    emscripten_set_canvas_element_size(selector, backWidth, backHeight);
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0)
        return nullptr;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        return nullptr;
    }
    auto* device = new WebGlDevice;
    device->context = context;
    device->beforeNewState = beforeNewState;
    if (!device->setUp()) {
        releaseWebGlDevice(device);
        return nullptr;
    }
    return device;
}

void releaseWebGlDevice(GraphicsDevice* base)
{
    auto* device = dynamic_cast<WebGlDevice*>(base);
    if (!device)
        return;
    for (WebGlTexture* t : device->textures)
        glDeleteTextures(1, &t->name);
    for (auto& entry : device->programs)
        glDeleteProgram(entry.second.name);
    glDeleteVertexArrays(vertexLayoutCount, device->vertexArrays);
    glDeleteBuffers(1, &device->streamBuffer);
    glDeleteSamplers(1, &device->sampler);
    emscripten_webgl_destroy_context(device->context);
    delete device;
}

void setWebGlDrawing(GraphicsDevice* base, bool drawing)
{
    if (auto* device = dynamic_cast<WebGlDevice*>(base))
        device->drawing = drawing;
}
