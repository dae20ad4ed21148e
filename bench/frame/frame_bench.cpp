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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

struct FaceVertex {
    float x, y, z, nx, ny, nz, u, v;
};
struct EdgeVertex {
    float x, y, z, nx, ny, nz;
};
struct GlyphVertex {
    float x, y, z, u, v;
};
struct Point {
    float x, y, z;
};

constexpr Matrix projection{1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr int starCount = 1024, spriteCount = 2048, sparkCount = 256, glyphCount = 25;

// What one frame of play shows: the arena seen from near its centre, six
// paddles, the wall reflections, the ball, the stars, an explosion's worth of
// sprites, sparks, the power-up item and a status line.
struct Scene {
    FaceVertex faces[24];
    EdgeVertex edges[24];
    GlyphVertex glyph[4];
    Point pyramid[5];
    Point stars[starCount];
    Point sprites[spriteCount];
    Point sparks[sparkCount];
    Point ball;
    Matrix view;
    Matrix paddles[6];
    Matrix reflections[6];
    Matrix bonus;
    Matrix glyphViews[glyphCount];
    Light light;
    std::vector<uint16_t> glow; // 256x256 R5G6B5
    std::vector<uint16_t> font; // 16x32 A1R5G5B5, a checker of ink
    float paddleColours[6][3];
};

float frand(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
}

Point normalised(Point p, float length)
{
    float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / l * length, p.y / l * length, p.z / l * length};
}

void buildScene(Scene& s)
{
    // The box from -1 to 1 seen from inside, normals inward, u, v from -0.5 to 0.5.
    int k = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
            for (int corner = 0; corner < 4; ++corner) {
                float a = corner & 2 ? 1.0f : -1.0f, b = corner & 1 ? 1.0f : -1.0f;
                float p[3], n[3] = {0, 0, 0};
                p[axis] = float(side);
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                n[axis] = -float(side);
                s.faces[k++] = {p[0], p[1], p[2], n[0], n[1], n[2], a * 0.5f, b * 0.5f};
            }
    k = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            float a = corner & 2 ? 1.0f : -1.0f, b = corner & 1 ? 1.0f : -1.0f;
            for (int end = -1; end <= 1; end += 2) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = float(end);
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                n[(axis + 1) % 3] = -a;
                s.edges[k++] = {p[0], p[1], p[2], n[0], n[1], n[2]};
            }
        }
    const GlyphVertex glyph[4] = {
        {-0.09f, -0.125f, 1, 0, 1}, {-0.09f, 0.125f, 1, 0, 0}, {0.09f, -0.125f, 1, 1, 1}, {0.09f, 0.125f, 1, 1, 0}};
    std::memcpy(s.glyph, glyph, sizeof glyph);
    const Point pyramid[5] = {{0, -1, 0}, {-1, 1, 1}, {0, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
    std::memcpy(s.pyramid, pyramid, sizeof pyramid);

    uint32_t random = 12345;
    for (Point& p : s.stars)
        p = normalised({frand(random), frand(random), frand(random)}, 4.0f);
    for (Point& p : s.sprites) {
        Point d = normalised({frand(random), frand(random), frand(random)}, 0.6f * std::fabs(frand(random)));
        p = {0.3f + d.x, -0.2f + d.y, 0.4f + d.z};
    }
    for (Point& p : s.sparks)
        p = {0.9f, 0.5f * frand(random), 0.5f * frand(random)};
    s.ball = {0.5f, 0.1f, 0.2f};

    // The eye 0.125 from the centre, looking through it at the ball.
    Point f = normalised(s.ball, 1.0f);
    Point eye = {-f.x * 0.125f, -f.y * 0.125f, -f.z * 0.125f};
    Point r = normalised({-f.z, 0, f.x}, 1.0f);
    Point u = {r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
    auto dot = [](Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    s.view = {r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -dot(eye, r), -dot(eye, u), -dot(eye, f), 1};

    for (int wall = 0; wall < 6; ++wall) {
        Matrix m{};
        int axis = wall / 2;
        float scale[3] = {0.25f, 0.25f, 0.25f};
        scale[axis] = 0.03f;
        m._11 = scale[0];
        m._22 = scale[1];
        m._33 = scale[2];
        float t[3] = {0.3f * frand(random), 0.3f * frand(random), 0.3f * frand(random)};
        t[axis] = wall & 1 ? -1.0f : 1.0f;
        m._41 = t[0];
        m._42 = t[1];
        m._43 = t[2];
        m._44 = 1;
        s.paddles[wall] = m;
        s.paddleColours[wall][0] = wall % 3 == 0 ? 1.0f : 0.3f;
        s.paddleColours[wall][1] = wall % 3 == 1 ? 1.0f : 0.3f;
        s.paddleColours[wall][2] = 0;
        float c = 0.49f + 0.7f * float(wall);
        Matrix t2{};
        t2._11 = t2._22 = c;
        t2._31 = 0.5f - 0.3f * c * frand(random);
        t2._32 = 0.5f - 0.3f * c * frand(random);
        t2._44 = 1;
        s.reflections[wall] = t2;
    }
    float a = std::sin(16 * 0.2f), b = std::cos(16 * 0.2f), c = std::sin(16 * -0.3f), d = std::cos(16 * -0.3f);
    s.bonus = {0.125f * b,
               -0.125f * a * d,
               0.125f * a * c,
               0,
               0.125f * a,
               0.125f * b * d,
               -0.125f * b * c,
               0,
               0,
               0.125f * c,
               0.125f * d,
               0,
               0.2f,
               -0.3f,
               0.1f,
               1};
    for (int g = 0; g < glyphCount; ++g) {
        Matrix m = identityMatrix;
        float scale = g < 10 ? 0.4f : 0.8f;
        m._11 = m._22 = scale;
        m._41 = g < 10 ? 0.1f + 0.2f * float(g) : -1.8f + 1.3f * float((g - 10) / 5) + 0.2f * float((g - 10) % 5);
        m._42 = g < 10 ? -1.22f : 1.22f;
        s.glyphViews[g] = m;
    }

    s.light = Light{};
    s.light.type = LightPoint;
    s.light.specular = {0.03f, 0.04f, 0.08f, 0};
    s.light.position = {s.ball.x, s.ball.y, s.ball.z};
    s.light.range = 2;
    s.light.attenuation2 = 0.5f;

    s.glow.resize(256 * 256);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            int r2 = (i - 128) * (i - 128) + (j - 128) * (j - 128);
            int v = std::max(0, (32767 - 3 * r2) / 128);
            s.glow[size_t(i * 256 + j)] = uint16_t(((v >> 3) << 11) | ((v >> 3) << 5));
        }
    s.font.resize(16 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            s.font[size_t(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? 0xFFFF : 0x0000;
}

Material material(float r, float g, float b)
{
    Material m{};
    m.emissive = {r, g, b, 0};
    m.specular = {0.5f, 1, 1, 0};
    m.power = 0.5f;
    return m;
}

// ---- the frame through the device, with the states the passes use ----

struct DeviceFrame {
    GraphicsDevice* device = nullptr;
    Texture* glow = nullptr;
    Texture* font = nullptr;

    static Texture* upload(GraphicsDevice* d, int w, int h, TextureFormat format, const std::vector<uint16_t>& texels)
    {
        Texture* t = d->createTexture(w, h, format);
        LockedRect locked{};
        d->lockTexture(t, locked);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[size_t(y * w)], size_t(w) * 2);
        d->unlockTexture(t);
        return t;
    }

    void box(const Material& m)
    {
        GraphicsDevice& d = *device;
        d.setVertexFormat(FormatXyzNormalTex1);
        d.setMaterial(m);
        for (int face = 0; face < 6; ++face)
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, sceneFaces + 4 * face, sizeof(FaceVertex));
        Material bright = m;
        bright.emissive.r *= 2;
        bright.emissive.g *= 2;
        bright.emissive.b *= 8;
        d.setMaterial(bright);
        d.setVertexFormat(FormatXyzNormal);
        d.drawPrimitiveUp(PrimitiveLineList, 12, sceneEdges, sizeof(EdgeVertex));
    }

    const FaceVertex* sceneFaces = nullptr;
    const EdgeVertex* sceneEdges = nullptr;

    void draw(const Scene& s)
    {
        GraphicsDevice& d = *device;
        sceneFaces = s.faces;
        sceneEdges = s.edges;
        d.clear(0);
        d.beginScene();
        d.setTextureStageState(StageAddressU, AddressClamp);
        d.setTextureStageState(StageAddressV, AddressClamp);
        d.setRenderState(RenderSpecularEnable, 1);
        d.setRenderState(RenderCullMode, CullNone);
        d.setTransform(TransformView, s.view);
        d.setTransform(TransformProjection, projection);

        d.setLight(0, s.light);
        d.lightEnable(0, true);
        d.setRenderState(RenderAlphaBlendEnable, 1);
        d.setRenderState(RenderSrcBlend, BlendSrcColor);
        d.setRenderState(RenderDestBlend, BlendInvSrcColor);
        d.setTextureStageState(StageTextureTransformFlags, TextureTransformCount2);
        d.setTextureStageState(StageColorOp, OpSelectArg1);
        d.setTransform(TransformWorld, identityMatrix);
        box(material(0.01f, 0.01f, 0.25f));

        for (int wall = 0; wall < 6; ++wall) {
            d.setTransform(TransformWorld, s.paddles[wall]);
            box(material(s.paddleColours[wall][0], s.paddleColours[wall][1], 0));
        }

        d.setMaterial(material(0.01f, 0.01f, 0.1f));
        d.setRenderState(RenderSrcBlend, BlendOne);
        d.setRenderState(RenderDestBlend, BlendOne);
        d.setVertexFormat(FormatXyzNormalTex1);
        d.setTexture(glow);
        d.setTransform(TransformWorld, identityMatrix);
        d.setTextureStageState(StageColorOp, OpBlendFactorAlpha);
        d.setTextureStageState(StageColorArg2, ArgTFactor);
        d.setTextureStageState(StageAlphaArg1, ArgTFactor);
        d.setTextureStageState(StageAlphaOp, OpSelectArg1);
        for (int face = 0; face < 6; ++face) {
            d.setRenderState(RenderTextureFactor, uint32_t(20 + 30 * face) << 24);
            d.setTransform(TransformTexture0, s.reflections[face]);
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, s.faces + 4 * face, sizeof(FaceVertex));
        }

        d.setVertexFormat(FormatXyz);
        d.lightEnable(0, false);
        d.setRenderState(RenderPointSpriteEnable, 1);
        d.setRenderState(RenderPointScaleEnable, 1);
        d.setTextureStageState(StageColorOp, OpSelectArg1);
        d.setRenderState(RenderPointScaleA, floatBits(0.0f));
        d.setRenderState(RenderPointScaleB, floatBits(0.005f));
        d.setRenderState(RenderPointSize, floatBits(0.125f));
        d.drawPrimitiveUp(PrimitivePointList, 1, &s.ball, 12);
        d.drawPrimitiveUp(PrimitivePointList, 1, &s.ball, 12);
        d.setRenderState(RenderPointScaleA, floatBits(1.0f));
        d.setRenderState(RenderPointScaleB, floatBits(0.0f));
        d.setRenderState(RenderPointSize, floatBits(1.0f / 128));
        d.drawPrimitiveUp(PrimitivePointList, starCount, s.stars, 12);
        d.setRenderState(RenderPointSize, floatBits(0.02f));
        d.drawPrimitiveUp(PrimitivePointList, spriteCount, s.sprites, 12);
        d.setRenderState(RenderPointSize, floatBits(0.015f));
        d.drawPrimitiveUp(PrimitivePointList, sparkCount / 2, s.sparks, 12);
        d.setRenderState(RenderPointSize, floatBits(0.01f));
        d.drawPrimitiveUp(PrimitivePointList, sparkCount / 2, s.sparks + sparkCount / 2, 12);

        d.setTexture(nullptr);
        d.setTransform(TransformWorld, s.bonus);
        Material item{};
        item.emissive = {0.5f, 0, 0, 0};
        d.setMaterial(item);
        d.drawPrimitiveUp(PrimitiveTriangleFan, 3, s.pyramid, 12);
        d.setMaterial(material(0.01f, 0.01f, 0.1f));
        d.setTransform(TransformWorld, identityMatrix);

        d.setTextureStageState(StageTextureTransformFlags, TextureTransformDisable);
        d.setTextureStageState(StageColorOp, OpModulate);
        d.setTextureStageState(StageColorArg2, ArgTFactor);
        d.setVertexFormat(FormatXyzTex1);
        d.setTextureStageState(StageMagFilter, FilterLinear);
        d.setTextureStageState(StageMinFilter, FilterLinear);
        d.setRenderState(RenderSrcBlend, BlendSrcAlpha);
        d.setRenderState(RenderDestBlend, BlendInvSrcAlpha);
        d.setTextureStageState(StageAlphaArg1, ArgTexture);
        d.setRenderState(RenderTextureFactor, 0x00FFFFFFu);
        for (int g = 0; g < glyphCount; ++g) {
            d.setTexture(font);
            d.setTransform(TransformView, s.glyphViews[g]);
            d.drawPrimitiveUp(PrimitiveTriangleStrip, 2, s.glyph, sizeof(GlyphVertex));
        }
        d.setVertexFormat(FormatXyzNormal);
        d.setTexture(nullptr);
        d.endScene();
        d.present();
    }
};

// ---- the same pixels from a bare GL program ----

const char* const litVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 worldView;
uniform mat4 projection;
uniform mat3 normalMatrix;
uniform vec3 lightPosition;
uniform vec3 emissive;
uniform vec3 specularProduct;
uniform vec3 texU;
uniform vec3 texV;
out vec3 colour;
out vec3 specular;
out vec2 texCoord;
void main()
{
    vec4 eye = worldView * vec4(position, 1.0);
    gl_Position = projection * eye;
    gl_ClipDistance[0] = gl_Position.z;
    vec3 toLight = lightPosition - eye.xyz;
    float d = length(toLight);
    specular = vec3(0.0);
    vec3 n = normalMatrix * normal;
    vec3 l = toLight / d;
    if (d <= 2.0 && dot(n, l) > 0.0) {
        float nh = dot(n, normalize(l + normalize(-eye.xyz)));
        if (nh > 0.0)
            specular = clamp(specularProduct * pow(nh, 0.5) / (0.5 * d * d), 0.0, 1.0);
    }
    colour = clamp(emissive, 0.0, 1.0);
    vec3 uv1 = vec3(uv, 1.0);
    texCoord = vec2(dot(uv1, texU), dot(uv1, texV));
}
)";

const char* const litFragment = R"(#version 330 core
in vec3 colour;
in vec3 specular;
in vec2 texCoord;
out vec4 fragColour;
void main() { fragColour = vec4(min(colour + specular, 1.0), 0.0); }
)";

const char* const reflectionFragment = R"(#version 330 core
uniform sampler2D image;
uniform float alpha;
in vec3 colour;
in vec3 specular;
in vec2 texCoord;
out vec4 fragColour;
void main() { fragColour = vec4(min(texture(image, texCoord).rgb * alpha + specular, 1.0), alpha); }
)";

const char* const spriteVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 worldView;
uniform mat4 projection;
uniform vec3 pointScale;
uniform float pointSize;
void main()
{
    vec4 eye = worldView * vec4(position, 1.0);
    gl_Position = projection * eye;
    gl_ClipDistance[0] = gl_Position.z;
    float d = length(eye.xyz);
    gl_PointSize = clamp(pointSize * sqrt(1.0 / (pointScale.x + pointScale.y * d + pointScale.z * d * d)), 1.0, 64.0);
}
)";

const char* const spriteFragment = R"(#version 330 core
uniform sampler2D image;
out vec4 fragColour;
void main() { fragColour = vec4(texture(image, gl_PointCoord).rgb, 1.0); }
)";

const char* const textVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv;
uniform mat4 worldView;
uniform mat4 projection;
out vec2 texCoord;
void main()
{
    gl_Position = projection * (worldView * vec4(position, 1.0));
    texCoord = uv;
}
)";

const char* const textFragment = R"(#version 330 core
uniform sampler2D image;
uniform vec4 factor;
in vec2 texCoord;
out vec4 fragColour;
void main() { vec4 t = texture(image, texCoord); fragColour = vec4(t.rgb * factor.rgb, t.a); }
)";

GLuint program(const char* vertex, const char* fragment)
{
    GLuint p = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        GLuint s = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        const char* text = i ? fragment : vertex;
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            std::fprintf(stderr, "bench_frame: shader: %s\n", log);
            std::exit(1);
        }
        glAttachShader(p, s);
        glDeleteShader(s);
    }
    glLinkProgram(p);
    return p;
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    Matrix r;
    float* o = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[4 * i + j] =
                x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j] + x[4 * i + 3] * y[12 + j];
    return r;
}

void inverseTranspose(const Matrix& m, float out[9])
{
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float co[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                   b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    float det = a * co[0] + b * co[1] + c * co[2];
    for (int k = 0; k < 9; ++k)
        out[k] = co[k] / det;
}

struct BareFrame {
    SDL_Window* window = nullptr;
    GLuint lit = 0, reflection = 0, sprite = 0, text = 0;
    GLuint staticBuffer = 0, spriteBuffer = 0, faceArray = 0, edgeArray = 0, pointArray = 0, glyphArray = 0,
           spriteArray = 0;
    GLuint framebuffer = 0, colour = 0, glow = 0, font = 0;
    GLint pyramidFirst = 0, starsFirst = 0, ballFirst = 0;

    static GLuint texture(int w, int h, GLenum format, GLenum layout, GLenum type, const std::vector<uint16_t>& t,
                          GLint filter)
    {
        GLuint name;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, layout, type, t.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return name;
    }

    void setUp(const Scene& s)
    {
        lit = program(litVertex, litFragment);
        reflection = program(litVertex, reflectionFragment);
        sprite = program(spriteVertex, spriteFragment);
        text = program(textVertex, textFragment);

        // Everything that does not move lives on the GPU: faces, edges, glyph, pyramid, stars, ball.
        std::vector<uint8_t> data;
        auto append = [&](const void* p, size_t n) {
            size_t at = data.size();
            data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            return at;
        };
        size_t faces = append(s.faces, sizeof s.faces);
        size_t edges = append(s.edges, sizeof s.edges);
        size_t glyph = append(s.glyph, sizeof s.glyph);
        size_t points = append(s.pyramid, sizeof s.pyramid);
        append(s.stars, sizeof s.stars);
        append(&s.ball, sizeof s.ball);
        pyramidFirst = 0;
        starsFirst = 5;
        ballFirst = 5 + starCount;
        glGenBuffers(1, &staticBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, staticBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STATIC_DRAW);
        auto array = [&](GLuint& name, size_t base, GLsizei stride, bool normal, int uvAt) {
            glGenVertexArrays(1, &name);
            glBindVertexArray(name);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
            if (normal) {
                glEnableVertexAttribArray(1);
                glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 12));
            }
            if (uvAt) {
                glEnableVertexAttribArray(2);
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + size_t(uvAt)));
            }
        };
        array(faceArray, faces, 32, true, 24);
        array(edgeArray, edges, 24, true, 0);
        array(glyphArray, glyph, 20, false, 12);
        array(pointArray, points, 12, false, 0);
        glGenBuffers(1, &spriteBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof s.sprites + sizeof s.sparks, nullptr, GL_STREAM_DRAW);
        array(spriteArray, 0, 12, false, 0);
        glBindVertexArray(0);

        // The text pass leaves linear filtering on, so the glow is filtered linearly from then on.
        glow = texture(256, 256, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s.glow, GL_LINEAR);
        font = texture(16, 32, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, s.font, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);

        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glEnable(GL_CLIP_DISTANCE0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }

    static GLint at(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

    void litBox(const Scene& s, const Matrix& world, float r, float g, float b)
    {
        Matrix wv = multiply(world, s.view);
        float n[9];
        inverseTranspose(wv, n);
        glUniformMatrix4fv(at(lit, "worldView"), 1, GL_FALSE, &wv._11);
        glUniformMatrix3fv(at(lit, "normalMatrix"), 1, GL_FALSE, n);
        glUniform3f(at(lit, "emissive"), r, g, b);
        glBindVertexArray(faceArray);
        for (int face = 0; face < 6; ++face)
            glDrawArrays(GL_TRIANGLE_STRIP, 4 * face, 4);
        glUniform3f(at(lit, "emissive"), r * 2, g * 2, b * 8);
        glBindVertexArray(edgeArray);
        glDrawArrays(GL_LINES, 0, 24);
    }

    void draw(const Scene& s)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        float light[3] = {s.light.position.x * s.view._11 + s.light.position.y * s.view._21 +
                              s.light.position.z * s.view._31 + s.view._41,
                          s.light.position.x * s.view._12 + s.light.position.y * s.view._22 +
                              s.light.position.z * s.view._32 + s.view._42,
                          s.light.position.x * s.view._13 + s.light.position.y * s.view._23 +
                              s.light.position.z * s.view._33 + s.view._43};

        glUseProgram(lit);
        glUniformMatrix4fv(at(lit, "projection"), 1, GL_FALSE, &projection._11);
        glUniform3fv(at(lit, "lightPosition"), 1, light);
        glUniform3f(at(lit, "specularProduct"), 0.5f * 0.03f, 0.04f, 0.08f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        litBox(s, identityMatrix, 0.01f, 0.01f, 0.25f);
        for (int wall = 0; wall < 6; ++wall)
            litBox(s, s.paddles[wall], s.paddleColours[wall][0], s.paddleColours[wall][1], 0);

        glUseProgram(reflection);
        float n[9];
        inverseTranspose(s.view, n);
        glUniformMatrix4fv(at(reflection, "worldView"), 1, GL_FALSE, &s.view._11);
        glUniformMatrix4fv(at(reflection, "projection"), 1, GL_FALSE, &projection._11);
        glUniformMatrix3fv(at(reflection, "normalMatrix"), 1, GL_FALSE, n);
        glUniform3fv(at(reflection, "lightPosition"), 1, light);
        glUniform3f(at(reflection, "specularProduct"), 0.5f * 0.03f, 0.04f, 0.08f);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, glow);
        glBindVertexArray(faceArray);
        for (int face = 0; face < 6; ++face) {
            const Matrix& t = s.reflections[face];
            glUniform1f(at(reflection, "alpha"), float(20 + 30 * face) / 255.0f);
            glUniform3f(at(reflection, "texU"), t._11, t._21, t._31);
            glUniform3f(at(reflection, "texV"), t._12, t._22, t._32);
            glDrawArrays(GL_TRIANGLE_STRIP, 4 * face, 4);
        }

        glUseProgram(sprite);
        glUniformMatrix4fv(at(sprite, "worldView"), 1, GL_FALSE, &s.view._11);
        glUniformMatrix4fv(at(sprite, "projection"), 1, GL_FALSE, &projection._11);
        glBindVertexArray(pointArray);
        glUniform3f(at(sprite, "pointScale"), 0, 0.005f, 0);
        glUniform1f(at(sprite, "pointSize"), 0.125f * 480);
        glDrawArrays(GL_POINTS, ballFirst, 1);
        glDrawArrays(GL_POINTS, ballFirst, 1);
        glUniform3f(at(sprite, "pointScale"), 1, 0, 0);
        glUniform1f(at(sprite, "pointSize"), 480.0f / 128);
        glDrawArrays(GL_POINTS, starsFirst, starCount);
        // The moving particles are uploaded every frame, as the game moves them.
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof s.sprites + sizeof s.sparks, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof s.sprites, s.sprites);
        glBufferSubData(GL_ARRAY_BUFFER, sizeof s.sprites, sizeof s.sparks, s.sparks);
        glBindVertexArray(spriteArray);
        glUniform1f(at(sprite, "pointSize"), 0.02f * 480);
        glDrawArrays(GL_POINTS, 0, spriteCount);
        glUniform1f(at(sprite, "pointSize"), 0.015f * 480);
        glDrawArrays(GL_POINTS, spriteCount, sparkCount / 2);
        glUniform1f(at(sprite, "pointSize"), 0.01f * 480);
        glDrawArrays(GL_POINTS, spriteCount + sparkCount / 2, sparkCount / 2);

        glUseProgram(lit);
        Matrix wv = multiply(s.bonus, s.view);
        glUniformMatrix4fv(at(lit, "worldView"), 1, GL_FALSE, &wv._11);
        glUniform3f(at(lit, "emissive"), 0.5f, 0, 0);
        glUniform3f(at(lit, "specularProduct"), 0, 0, 0);
        glBindVertexArray(pointArray);
        glDrawArrays(GL_TRIANGLE_FAN, pyramidFirst, 5);

        glUseProgram(text);
        glUniformMatrix4fv(at(text, "projection"), 1, GL_FALSE, &projection._11);
        glUniform4f(at(text, "factor"), 1, 1, 1, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(glyphArray);
        for (int g = 0; g < glyphCount; ++g) {
            glBindTexture(GL_TEXTURE_2D, font);
            glUniformMatrix4fv(at(text, "worldView"), 1, GL_FALSE, &s.glyphViews[g]._11);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisable(GL_BLEND);

        int w, h;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClear(GL_COLOR_BUFFER_BIT);
        glBlitFramebuffer(0, 0, 640, 480, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
    }

    void readBack(std::vector<uint8_t>& rgba)
    {
        rgba.resize(640 * 480 * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Bottom row first, as the device's read-back is not.
        std::vector<uint8_t> flipped(rgba.size());
        for (int y = 0; y < 480; ++y)
            std::memcpy(&flipped[size_t(y) * 2560], &rgba[size_t(479 - y) * 2560], 2560);
        rgba.swap(flipped);
    }
};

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
