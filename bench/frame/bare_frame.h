// The benchmark frame's pixels from a bare GL program: fixed shaders and
// geometry kept on the GPU, the least the same picture can cost.
#pragma once

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "frame_scene.h"

namespace bench {

// Draws the benchmark frame with plain GL 3.3 from four shader programs, all fixed geometry in one
// buffer with a vertex array per layout, a 640x480 offscreen colour target and two textures. setUp
// must run once, with the context current, before draw. draw renders the passes offscreen with the
// device path's order and blend states, blits the result to the window and swaps. readBack then
// returns that offscreen picture as top-row-first RGBA. Scene matrices are row-vector ones, handed
// over with transpose false so GL reads them as their column-vector equivalents.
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

// Adds the emissive and specular that litVertex computes per vertex. That shader keeps specular to
// lights within 2 units, with 0.5·d² falloff and exponent 0.5, which are the scene light's range
// and attenuation and the device material's power. Alpha stays zero because the lit pass blends on
// source colour: colour 0.25 over 0.5 gives 0.25·0.25 + 0.5·0.75 = 0.4375.
const char* const litFragment = R"(#version 330 core
in vec3 colour;
in vec3 specular;
in vec2 texCoord;
out vec4 fragColour;
void main() { fragColour = vec4(min(colour + specular, 1.0), 0.0); }
)";

// Used for the wall reflections: the glow texel scaled by alpha, the face's weight, plus specular.
// Under that pass's additive blend this matches the device's texture blended with a black factor
// by the factor's alpha. texCoord comes from litVertex as (u, v, 1) dotted with the first two
// columns of the face's texture matrix, e.g. u' = c·u + t._31.
const char* const reflectionFragment = R"(#version 330 core
uniform sampler2D image;
uniform float alpha;
in vec3 colour;
in vec3 specular;
in vec2 texCoord;
out vec4 fragColour;
void main() { fragColour = vec4(min(texture(image, texCoord).rgb * alpha + specular, 1.0), alpha); }
)";

// Size is pointSize / sqrt(A + B·d + C·d²), with d the eye distance and (A, B, C) in pointScale,
// kept to 1..64 pixels. For the ball, A 0, B 0.005 and size 60 at d ≈ 0.67 give about 60 · 17.2 ≈
// 1030, so it is drawn at the cap of 64. For stars, A 1 gives a constant 3.75.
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

// Samples whatever texture is bound across the point; in draw that is still the glow from the
// reflection pass, added under the ONE, ONE blend.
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

// Like the device's modulate with factor 0x00FFFFFF and alpha taken from the texture. With the
// font's one-bit alpha and the SRC_ALPHA blend, only ink texels cover the picture.
const char* const textFragment = R"(#version 330 core
uniform sampler2D image;
uniform vec4 factor;
in vec2 texCoord;
out vec4 fragColour;
void main() { vec4 t = texture(image, texCoord); fragColour = vec4(t.rgb * factor.rgb, t.a); }
)";

// Compiles the vertex stage, then the fragment stage, into a new program; a compile failure prints
// the info log and exits the process. Each shader is deleted once attached, and GL defers that
// deletion until the program itself goes.
inline GLuint program(const char* vertex, const char* fragment)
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

// Row-major product a·b over the 16 floats starting at _11. With row vectors, multiply(world,
// view) applies world first, then view.
inline Matrix multiply(const Matrix& a, const Matrix& b)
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

// Cofactors over the determinant give the transpose of the upper 3x3's inverse, stored row by row.
// GL reads the array column-major, so the shader gets the plain inverse, which is the normal
// matrix for its column-vector products.
inline void inverseTranspose(const Matrix& m, float out[9])
{
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float co[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                   b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    float det = a * co[0] + b * co[1] + c * co[2];
    for (int k = 0; k < 9; ++k)
        out[k] = co[k] / det;
}

// Holds the GL objects that setUp makes and that draw and readBack use. window must be set before
// draw, which blits and swaps through it.
struct BareFrame {
    SDL_Window* window = nullptr;
    GLuint lit = 0, reflection = 0, sprite = 0, text = 0;
    GLuint staticBuffer = 0, spriteBuffer = 0, faceArray = 0, edgeArray = 0, pointArray = 0, glyphArray = 0,
           spriteArray = 0;
    GLuint framebuffer = 0, colour = 0, glow = 0, font = 0;
    // First vertex of the pyramid, the stars and the ball within pointArray, which starts at the
    // pyramid's bytes: 0, 5 and 5 + 1024 = 1029.
    GLint pyramidFirst = 0, starsFirst = 0, ballFirst = 0;

    // Makes a clamped 2D texture with equal min and mag filters from 16-bit texels, and leaves it
    // bound.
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
        // Appends raw bytes and returns the offset where they start, which becomes a vertex
        // array's base.
        auto append = [&](const void* p, size_t n) {
            size_t at = data.size();
            data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            return at;
        };
        // Offsets follow the append order: faces at 0 (24 × 32 bytes), edges at 768, glyph at
        // 1344, pyramid at 1424. Stars and ball go straight after the pyramid, which the
        // first-vertex indices below assume.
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
        // Builds a vertex array on the buffer bound at that moment: position at base, normal 12
        // bytes in when asked for, uv at base + uvAt. A uvAt of 0 means no uv, because offset 0
        // always holds the position.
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
        // Sized for 2048 sprites followed by 256 sparks. spriteArray must be built while this
        // buffer is bound, since each attribute pointer keeps the buffer bound when it is set.
        glGenBuffers(1, &spriteBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof s.sprites + sizeof s.sparks, nullptr, GL_STREAM_DRAW);
        array(spriteArray, 0, 12, false, 0);
        glBindVertexArray(0);

        // The text pass leaves linear filtering on, so the glow is filtered linearly from then on.
        glow = texture(256, 256, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s.glow, GL_LINEAR);
        font = texture(16, 32, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, s.font, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);

        // The offscreen target that every pass draws into and readBack reads; it stays 640x480
        // whatever the window size.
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

    // Looks the uniform up on every call; an unknown name gives -1, which glUniform calls ignore.
    static GLint at(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

    // Expects lit in use, with projection, light and specular already set. Draws six 4-vertex face
    // strips in the given emissive, then the 24 edge vertices as 12 lines with red and green
    // doubled and blue times 8, as the device's box does.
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

    // Pass order and states mirror DeviceFrame::draw so the two pictures can be compared channel
    // by channel. Blending stays on from the first box until after the text.
    void draw(const Scene& s)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The light position as a row vector with w 1, times the view: the eye-space point
        // litVertex measures from. Uniforms belong to each program, so it is set again for
        // reflection.
        float light[3] = {s.light.position.x * s.view._11 + s.light.position.y * s.view._21 +
                              s.light.position.z * s.view._31 + s.view._41,
                          s.light.position.x * s.view._12 + s.light.position.y * s.view._22 +
                              s.light.position.z * s.view._32 + s.view._42,
                          s.light.position.x * s.view._13 + s.light.position.y * s.view._23 +
                              s.light.position.z * s.view._33 + s.view._43};

        glUseProgram(lit);
        glUniformMatrix4fv(at(lit, "projection"), 1, GL_FALSE, &projection._11);
        glUniform3fv(at(lit, "lightPosition"), 1, light);
        // Material specular (0.5, 1, 1) times light specular (0.03, 0.04, 0.08).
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
        // Reflections add onto what the boxes left. alpha is the device's factor byte over 255:
        // 20/255 ≈ 0.078 for face 0, up to 170/255 ≈ 0.667 for face 5.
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
        // Point sizes are the device's values times 480, the target's height: 0.125 gives 60 and
        // 1/128 gives 3.75.
        glBindVertexArray(pointArray);
        glUniform3f(at(sprite, "pointScale"), 0, 0.005f, 0);
        glUniform1f(at(sprite, "pointSize"), 0.125f * 480);
        // Drawn twice, as in the device frame; under the additive blend the second draw adds onto
        // the first.
        glDrawArrays(GL_POINTS, ballFirst, 1);
        glDrawArrays(GL_POINTS, ballFirst, 1);
        glUniform3f(at(sprite, "pointScale"), 1, 0, 0);
        glUniform1f(at(sprite, "pointSize"), 480.0f / 128);
        glDrawArrays(GL_POINTS, starsFirst, starCount);
        // The moving particles are uploaded every frame, as the game moves them.
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        // Re-specifying the store with no data before the sub-uploads lets the driver hand out
        // fresh memory instead of waiting on draws that still read last frame's points.
        glBufferData(GL_ARRAY_BUFFER, sizeof s.sprites + sizeof s.sparks, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof s.sprites, s.sprites);
        glBufferSubData(GL_ARRAY_BUFFER, sizeof s.sprites, sizeof s.sparks, s.sparks);
        glBindVertexArray(spriteArray);
        glUniform1f(at(sprite, "pointSize"), 0.02f * 480);
        // Sprites are drawn at 9.6 pixels, then each half of the 256 sparks: 128 at 7.2 and 128 at
        // 4.8.
        glDrawArrays(GL_POINTS, 0, spriteCount);
        glUniform1f(at(sprite, "pointSize"), 0.015f * 480);
        glDrawArrays(GL_POINTS, spriteCount, sparkCount / 2);
        glUniform1f(at(sprite, "pointSize"), 0.01f * 480);
        glDrawArrays(GL_POINTS, spriteCount + sparkCount / 2, sparkCount / 2);

        glUseProgram(lit);
        Matrix wv = multiply(s.bonus, s.view);
        glUniformMatrix4fv(at(lit, "worldView"), 1, GL_FALSE, &wv._11);
        glUniform3f(at(lit, "emissive"), 0.5f, 0, 0);
        // Zero specular leaves only the red emissive, so the normal matrix still set from the last
        // paddle has no effect. The 5-vertex fan makes three triangles.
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
            // Glyph views replace worldView outright, as the device sets them as its view with an
            // identity world.
            glUniformMatrix4fv(at(text, "worldView"), 1, GL_FALSE, &s.glyphViews[g]._11);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisable(GL_BLEND);

        int w, h;
        // The drawable can differ from 640x480, so the blit scales with nearest filtering.
        SDL_GL_GetDrawableSize(window, &w, &h);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClear(GL_COLOR_BUFFER_BIT);
        glBlitFramebuffer(0, 0, 640, 480, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
    }

    void readBack(std::vector<uint8_t>& rgba)
    {
        // 640 × 480 pixels × 4 bytes; one row is 2560 bytes.
        rgba.resize(640 * 480 * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Bottom row first, as the device's read-back is not.
        std::vector<uint8_t> flipped(rgba.size());
        // glReadPixels returns the bottom row first. Row y of the result takes row 479 − y, so the
        // first row becomes the target's top.
        for (int y = 0; y < 480; ++y)
            std::memcpy(&flipped[size_t(y) * 2560], &rgba[size_t(479 - y) * 2560], 2560);
        rgba.swap(flipped);
    }
};

} // namespace bench
