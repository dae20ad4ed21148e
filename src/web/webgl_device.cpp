// The WebGL2 device. What it keeps of the caller's states, how it turns them
// into a shader key and uniform values, and which GL state follows from them
// are the desktop device's (platform/gl_device.cpp); what differs is only how
// it reaches WebGL2: no context switching between threads, no offscreen back
// buffer, vertices streamed with glBufferSubData (WebGL has no mapping),
// 1-5-5-5 texels turned into 5-5-5-1 on upload (WebGL has no BGRA), and
// point sizes always taken from the shader.
#include "web/webgl_device.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gl_shaders.h"

namespace {

constexpr int backWidth = 640;
constexpr int backHeight = 480;
// A frame streams at most about 50 KB of vertices.
constexpr size_t streamCapacity = 512u << 10; // bytes
constexpr float pointSizeMin = 1.0f;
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

int formatIndex(VertexFormat format)
{
    switch (format) {
    case FormatXyz: return 0;
    case FormatXyzNormal: return 1;
    case FormatXyzTex1: return 2;
    default: return 3;
    }
}

constexpr uint32_t formatSize[4] = {12, 24, 20, 32};
constexpr bool formatNormals[4] = {false, true, false, true};
constexpr bool formatTexCoords[4] = {false, false, true, true};

// Row-vector product a·b.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    Matrix r;
    float* o = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[4 * i + j] = x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j] +
                           x[4 * i + 3] * y[12 + j];
    return r;
}

// The inverse transpose of m's upper 3x3, row-major; zero when m is singular.
void normalMatrix(const Matrix& m, float out[9])
{
    float a = m._11, b = m._12, c = m._13;
    float d = m._21, e = m._22, f = m._23;
    float g = m._31, h = m._32, i = m._33;
    float cofactor[9] = {e * i - f * h, f * g - d * i, d * h - e * g,
                         c * h - b * i, a * i - c * g, b * g - a * h,
                         b * f - c * e, c * d - a * f, a * e - b * d};
    float determinant = a * cofactor[0] + b * cofactor[1] + c * cofactor[2];
    float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    for (int k = 0; k < 9; ++k)
        out[k] = cofactor[k] * scale;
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

uint32_t shaderOp(uint32_t op)
{
    switch (op) {
    case OpSelectArg1: return ShaderOpArg1;
    case OpSelectArg2: return ShaderOpArg2;
    case OpModulate: return ShaderOpModulate;
    case OpBlendFactorAlpha: return ShaderOpBlendFactorAlpha;
    default: return ShaderOpDiffuse;
    }
}

uint32_t shaderArg(uint32_t arg)
{
    switch (arg) {
    case ArgTexture: return ShaderArgTexture;
    case ArgTFactor: return ShaderArgFactor;
    default: return ShaderArgDiffuse;
    }
}

bool readsTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    bool first = op == ShaderOpArg1 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    bool second = op == ShaderOpArg2 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    return (first && arg1 == ShaderArgTexture) || (second && arg2 == ShaderArgTexture);
}

void colourFromArgb(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Alpha 15, red 14-10, green 9-5, blue 4-0 becomes red 15-11, green 10-6,
// blue 5-1, alpha 0.
uint16_t toRgba5551(uint16_t argb1555)
{
    return uint16_t(((argb1555 & 0x7FFF) << 1) | (argb1555 >> 15));
}

class WebGlDevice final : public GraphicsDevice {
public:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;

    GLuint sampler = 0, streamBuffer = 0;
    GLuint vertexArrays[4] = {};
    size_t streamOffset = 0;
    size_t streamSize = streamCapacity;
    std::vector<uint8_t> packed; // vertices repacked to their format's size

    // States as the caller set them.
    Matrix world = identityMatrix, view = identityMatrix, projection = identityMatrix;
    Matrix textureMatrix = identityMatrix;
    Material material{};
    Light light{};
    bool lightEnabled = false;
    uint32_t renderStates[RenderStateCount] = {};
    uint32_t stageStates[StageStateCount] = {};
    WebGlTexture* texture = nullptr;
    int format = 0;

    // What changed since the uniforms were last derived.
    bool transformChanged = true, viewChanged = true, lightingChanged = true;
    bool textureMatrixChanged = true, pointChanged = true, factorChanged = true;
    bool samplerChanged = true, blendChanged = true, cullChanged = true;

    // Uniform values and their versions.
    uint32_t version[GroupCount] = {1, 1, 1, 1, 1};
    Matrix worldView = identityMatrix;
    float normals[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float lightPosition[3] = {}, lightRange = 0, attenuation[3] = {};
    float emissive[4] = {}, ambientProduct[3] = {}, diffuseProduct[3] = {}, specularProduct[3] = {};
    float power = 0;
    float texRowU[3] = {1, 0, 0}, texRowV[3] = {0, 1, 0};
    float pointSize = 1, pointScale[3] = {1, 0, 0}, pointLimits[2] = {pointSizeMin, 64};
    float factor[4] = {1, 1, 1, 1};

    std::unordered_map<uint32_t, ShaderProgram> programs;
    ShaderProgram* program = nullptr;
    uint32_t programKey = ~0u;
    bool reportedFailure = false;
    bool drawing = true;
    void (*beforeNewState)() = nullptr;
    std::unordered_set<uint64_t> statesDrawn; // program, primitive, blend and cull combinations

    GLuint boundTexture = 0;
    int boundArray = -1;
    std::vector<WebGlTexture*> textures;

    WebGlDevice()
    {
        renderStates[RenderLighting] = 1;
        renderStates[RenderSrcBlend] = BlendOne;
        renderStates[RenderDestBlend] = BlendZero;
        renderStates[RenderCullMode] = CullCcw;
        renderStates[RenderTextureFactor] = 0xFFFFFFFFu;
        renderStates[RenderPointSize] = floatBits(1.0f);
        renderStates[RenderPointScaleA] = floatBits(1.0f);
        renderStates[RenderPointScaleB] = floatBits(0.0f);
        renderStates[RenderPointScaleC] = floatBits(0.0f);
        renderStates[RenderPointSizeMax] = floatBits(64.0f);
        stageStates[StageColorOp] = OpModulate;
        stageStates[StageColorArg1] = ArgTexture;
        stageStates[StageColorArg2] = ArgCurrent;
        stageStates[StageAlphaOp] = OpSelectArg1;
        stageStates[StageAlphaArg1] = ArgTexture;
        stageStates[StageAlphaArg2] = ArgCurrent;
        stageStates[StageAddressU] = AddressWrap;
        stageStates[StageAddressV] = AddressWrap;
        stageStates[StageMagFilter] = FilterPoint;
        stageStates[StageMinFilter] = FilterPoint;
        stageStates[StageTextureTransformFlags] = TextureTransformDisable;
    }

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
        glGenVertexArrays(4, vertexArrays);
        for (int i = 0; i < 4; ++i)
            describeVertexArray(i);
        glGenSamplers(1, &sampler);
        glBindSampler(0, sampler);
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glDisable(GL_DEPTH_TEST);
        return glGetError() == GL_NO_ERROR;
    }

    void describeVertexArray(int i)
    {
        GLsizei size = GLsizei(formatSize[i]);
        glBindVertexArray(vertexArrays[i]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, size, nullptr);
        uintptr_t offset = 12;
        if (formatNormals[i]) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, size, reinterpret_cast<const void*>(offset));
            offset += 12;
        }
        if (formatTexCoords[i]) {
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

    void setTransform(TransformKind kind, const Matrix& matrix) override
    {
        switch (kind) {
        case TransformWorld: world = matrix; transformChanged = true; break;
        case TransformView: view = matrix; transformChanged = viewChanged = true; break;
        case TransformProjection: projection = matrix; transformChanged = true; break;
        case TransformTexture0: textureMatrix = matrix; textureMatrixChanged = true; break;
        }
    }

    void setMaterial(const Material& value) override
    {
        material = value;
        lightingChanged = true;
    }

    void setLight(uint32_t index, const Light& value) override
    {
        if (index != 0)
            return;
        light = value;
        lightingChanged = true;
    }

    void lightEnable(uint32_t index, bool enable) override
    {
        if (index == 0)
            lightEnabled = enable;
    }

    void setRenderState(RenderState state, uint32_t value) override
    {
        if (state >= RenderStateCount)
            return;
        renderStates[state] = value;
        switch (state) {
        case RenderAlphaBlendEnable:
        case RenderSrcBlend:
        case RenderDestBlend: blendChanged = true; break;
        case RenderCullMode: cullChanged = true; break;
        case RenderTextureFactor: factorChanged = true; break;
        case RenderPointSize:
        case RenderPointScaleEnable:
        case RenderPointScaleA:
        case RenderPointScaleB:
        case RenderPointScaleC:
        case RenderPointSizeMax: pointChanged = true; break;
        default: break;
        }
    }

    void setTextureStageState(TextureStageState state, uint32_t value) override
    {
        if (state >= StageStateCount)
            return;
        stageStates[state] = value;
        if (state == StageAddressU || state == StageAddressV || state == StageMagFilter || state == StageMinFilter)
            samplerChanged = true;
    }

    Texture* createTexture(int32_t width, int32_t height, TextureFormat textureFormat) override
    {
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
            return nullptr;
        if (textureFormat != TextureR5G6B5 && textureFormat != TextureA1R5G5B5)
            return nullptr;
        auto* t = new WebGlTexture;
        t->width = width;
        t->height = height;
        t->format = textureFormat;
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

    void setTexture(Texture* handle) override { texture = webGlTexture(handle); }
    void setVertexFormat(VertexFormat value) override { format = formatIndex(value); }
    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;

private:
    // A software WebGL builds shaders when a program is linked and a pipeline
    // for each new combination of program and fixed states when it is first
    // drawn, and may take most of a second over either; whoever cares is told
    // before.
    void noteState(GLenum mode)
    {
        const uint32_t blend = renderStates[RenderAlphaBlendEnable]
                                   ? renderStates[RenderSrcBlend] << 4 | renderStates[RenderDestBlend]
                                   : 0;
        const uint64_t state = uint64_t(programKey) | uint64_t(mode) << 32 | uint64_t(blend) << 40 |
                               uint64_t(renderStates[RenderCullMode]) << 48;
        if (statesDrawn.insert(state).second && beforeNewState)
            beforeNewState();
    }

    void deriveUniforms();
    void applyFixedState();
    ShaderProgram* selectProgram(bool points);
    void uploadUniforms(ShaderProgram& p);
    bool stream(const void* vertices, uint32_t count, uint32_t stride, GLint& first);
};

void WebGlDevice::deriveUniforms()
{
    if (transformChanged) {
        worldView = multiply(world, view);
        normalMatrix(worldView, normals);
        ++version[GroupTransform];
        transformChanged = false;
    }
    if (viewChanged || lightingChanged) {
        const Vector3& p = light.position;
        lightPosition[0] = p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41;
        lightPosition[1] = p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42;
        lightPosition[2] = p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43;
        lightRange = light.range;
        attenuation[0] = light.attenuation0;
        attenuation[1] = light.attenuation1;
        attenuation[2] = light.attenuation2;
        emissive[0] = material.emissive.r;
        emissive[1] = material.emissive.g;
        emissive[2] = material.emissive.b;
        emissive[3] = material.diffuse.a;
        ambientProduct[0] = material.ambient.r * light.ambient.r;
        ambientProduct[1] = material.ambient.g * light.ambient.g;
        ambientProduct[2] = material.ambient.b * light.ambient.b;
        diffuseProduct[0] = material.diffuse.r * light.diffuse.r;
        diffuseProduct[1] = material.diffuse.g * light.diffuse.g;
        diffuseProduct[2] = material.diffuse.b * light.diffuse.b;
        specularProduct[0] = material.specular.r * light.specular.r;
        specularProduct[1] = material.specular.g * light.specular.g;
        specularProduct[2] = material.specular.b * light.specular.b;
        power = material.power;
        ++version[GroupLighting];
        viewChanged = lightingChanged = false;
    }
    if (textureMatrixChanged) {
        texRowU[0] = textureMatrix._11;
        texRowU[1] = textureMatrix._21;
        texRowU[2] = textureMatrix._31;
        texRowV[0] = textureMatrix._12;
        texRowV[1] = textureMatrix._22;
        texRowV[2] = textureMatrix._32;
        ++version[GroupTexture];
        textureMatrixChanged = false;
    }
    if (pointChanged) {
        float size = bitsFloat(renderStates[RenderPointSize]);
        pointSize = renderStates[RenderPointScaleEnable] ? size * float(backHeight) : size;
        pointScale[0] = bitsFloat(renderStates[RenderPointScaleA]);
        pointScale[1] = bitsFloat(renderStates[RenderPointScaleB]);
        pointScale[2] = bitsFloat(renderStates[RenderPointScaleC]);
        pointLimits[0] = pointSizeMin;
        pointLimits[1] = bitsFloat(renderStates[RenderPointSizeMax]);
        ++version[GroupPoint];
        pointChanged = false;
    }
    if (factorChanged) {
        colourFromArgb(renderStates[RenderTextureFactor], factor);
        ++version[GroupFactor];
        factorChanged = false;
    }
}

void WebGlDevice::applyFixedState()
{
    if (blendChanged) {
        if (renderStates[RenderAlphaBlendEnable]) {
            glEnable(GL_BLEND);
            glBlendFunc(blendFactor(renderStates[RenderSrcBlend]), blendFactor(renderStates[RenderDestBlend]));
        } else {
            glDisable(GL_BLEND);
        }
        blendChanged = false;
    }
    if (cullChanged) {
        // Front faces wind clockwise on screen.
        uint32_t mode = renderStates[RenderCullMode];
        if (mode == CullCcw || mode == CullCw) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(mode == CullCcw ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        cullChanged = false;
    }
    if (samplerChanged) {
        auto wrap = [](uint32_t a) { return GLint(a == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT); };
        auto filter = [](uint32_t f) { return GLint(f == FilterLinear ? GL_LINEAR : GL_NEAREST); };
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(stageStates[StageAddressU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(stageStates[StageAddressV]));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter(stageStates[StageMagFilter]));
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter(stageStates[StageMinFilter]));
        samplerChanged = false;
    }
}

ShaderProgram* WebGlDevice::selectProgram(bool points)
{
    ShaderKey key{};
    key.normals = formatNormals[format];
    key.texCoords = formatTexCoords[format];
    key.lighting = renderStates[RenderLighting] != 0;
    key.light = key.lighting && lightEnabled;
    key.specular = key.light && key.normals && renderStates[RenderSpecularEnable] != 0;
    key.points = points;
    key.pointScale = points && renderStates[RenderPointScaleEnable] != 0;
    key.sprite = points && renderStates[RenderPointSpriteEnable] != 0;

    uint32_t colourOp = shaderOp(stageStates[StageColorOp]);
    uint32_t colourArg1 = shaderArg(stageStates[StageColorArg1]);
    uint32_t colourArg2 = shaderArg(stageStates[StageColorArg2]);
    uint32_t alphaOp = shaderOp(stageStates[StageAlphaOp]);
    uint32_t alphaArg1 = shaderArg(stageStates[StageAlphaArg1]);
    uint32_t alphaArg2 = shaderArg(stageStates[StageAlphaArg2]);
    // A disabled colour operation switches the whole stage off.
    if (colourOp == ShaderOpDiffuse)
        alphaOp = ShaderOpDiffuse;
    // Without a texture, an operation that reads it passes the lit colour on.
    if (!texture && readsTexture(colourOp, colourArg1, colourArg2))
        colourOp = ShaderOpDiffuse;
    if (!texture && readsTexture(alphaOp, alphaArg1, alphaArg2))
        alphaOp = ShaderOpDiffuse;
    if (colourOp == ShaderOpDiffuse)
        colourArg1 = colourArg2 = 0;
    if (alphaOp == ShaderOpDiffuse)
        alphaArg1 = alphaArg2 = 0;
    key.colourOp = colourOp;
    key.colourArg1 = colourArg1;
    key.colourArg2 = colourArg2;
    key.alphaOp = alphaOp;
    key.alphaArg1 = alphaArg1;
    key.alphaArg2 = alphaArg2;
    bool textured = readsTexture(colourOp, colourArg1, colourArg2) || readsTexture(alphaOp, alphaArg1, alphaArg2);
    key.texTransform = textured && key.texCoords && !key.sprite &&
                       stageStates[StageTextureTransformFlags] == TextureTransformCount2;

    uint32_t bits = shaderKeyBits(key);
    if (program && bits == programKey)
        return program;
    auto found = programs.find(bits);
    if (found == programs.end()) {
        ShaderProgram built;
        if (beforeNewState)
            beforeNewState();
        if (!buildShaderProgram(key, built)) {
            // Seen in the page's console, where the browser tests look.
            if (!reportedFailure)
                std::fprintf(stderr, "bounzer: shader %#x did not build\n", bits);
            reportedFailure = true;
            return nullptr;
        }
        found = programs.emplace(bits, built).first;
    }
    program = &found->second;
    programKey = bits;
    glUseProgram(program->program);
    return program;
}

void WebGlDevice::uploadUniforms(ShaderProgram& p)
{
    const GLint* at = p.location;
    if (p.uploaded[GroupTransform] != version[GroupTransform]) {
        glUniformMatrix4fv(at[SlotWorldView], 1, GL_FALSE, &worldView._11);
        glUniformMatrix4fv(at[SlotProjection], 1, GL_FALSE, &projection._11);
        glUniformMatrix3fv(at[SlotNormalMatrix], 1, GL_FALSE, normals);
        p.uploaded[GroupTransform] = version[GroupTransform];
    }
    if (p.uploaded[GroupLighting] != version[GroupLighting]) {
        glUniform3fv(at[SlotLightPosition], 1, lightPosition);
        glUniform1f(at[SlotLightRange], lightRange);
        glUniform3fv(at[SlotAttenuation], 1, attenuation);
        glUniform4fv(at[SlotEmissive], 1, emissive);
        glUniform3fv(at[SlotAmbientProduct], 1, ambientProduct);
        glUniform3fv(at[SlotDiffuseProduct], 1, diffuseProduct);
        glUniform3fv(at[SlotSpecularProduct], 1, specularProduct);
        glUniform1f(at[SlotPower], power);
        p.uploaded[GroupLighting] = version[GroupLighting];
    }
    if (p.uploaded[GroupTexture] != version[GroupTexture]) {
        glUniform3fv(at[SlotTexRowU], 1, texRowU);
        glUniform3fv(at[SlotTexRowV], 1, texRowV);
        p.uploaded[GroupTexture] = version[GroupTexture];
    }
    if (p.uploaded[GroupPoint] != version[GroupPoint]) {
        glUniform1f(at[SlotPointSize], pointSize);
        glUniform3fv(at[SlotPointScale], 1, pointScale);
        glUniform2fv(at[SlotPointLimits], 1, pointLimits);
        p.uploaded[GroupPoint] = version[GroupPoint];
    }
    if (p.uploaded[GroupFactor] != version[GroupFactor]) {
        glUniform4fv(at[SlotFactor], 1, factor);
        p.uploaded[GroupFactor] = version[GroupFactor];
    }
}

// Copies count vertices into the stream buffer, packed at the format's own
// size; first is the index of the first one there.
bool WebGlDevice::stream(const void* vertices, uint32_t count, uint32_t stride, GLint& first)
{
    size_t size = formatSize[format];
    size_t bytes = size * count;
    size_t offset = (streamOffset + size - 1) / size * size;
    if (offset + bytes > streamSize) {
        // Hand the filled buffer back and start a fresh one, so no draw of
        // this frame waits for an earlier one.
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
    if (!vertices || primitiveCount == 0 || primitiveCount > maxPrimitives || stride < formatSize[format])
        return;
    GLenum mode;
    uint32_t count;
    switch (type) {
    case PrimitivePointList: mode = GL_POINTS; count = primitiveCount; break;
    case PrimitiveLineList: mode = GL_LINES; count = primitiveCount * 2; break;
    case PrimitiveTriangleStrip: mode = GL_TRIANGLE_STRIP; count = primitiveCount + 2; break;
    case PrimitiveTriangleFan: mode = GL_TRIANGLE_FAN; count = primitiveCount + 2; break;
    default: return;
    }
    if (!drawing)
        return;
    ShaderProgram* p = selectProgram(mode == GL_POINTS);
    if (!p)
        return;
    noteState(mode);
    deriveUniforms();
    uploadUniforms(*p);
    applyFixedState();
    GLuint name = texture ? texture->name : 0;
    if (name != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, name);
        boundTexture = name;
    }
    if (boundArray != format) {
        glBindVertexArray(vertexArrays[format]);
        boundArray = format;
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
        glDeleteProgram(entry.second.program);
    glDeleteVertexArrays(4, device->vertexArrays);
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
