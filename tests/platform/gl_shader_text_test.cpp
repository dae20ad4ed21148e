// The generated shader text: both dialects carry the same logic, and every
// branch of the generator compiles, on desktop GL 3.3 core and on GLSL ES 3.00
// (the latter in an ES context, as the browser's WebGL2 would).
#include <epoxy/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl/gl_shader_text.h"
#include "gl_kind_context.h"

namespace {

// Keys that together reach every branch of the generator: all vertex
// switches, and every stage operation with every argument pair, for colour
// and for alpha, with and without sprites and specular.
std::vector<ShaderKey> branchKeys()
{
    // The first 128 keys walk all seven vertex switches, one bit of v each, so v = 5 turns on
    // normals and lighting. The stage stays fixed at texture-modulated colour with texture alpha.
    // Masking a higher bit gives 2, 4 and so on, which the bool members take as true.
    std::vector<ShaderKey> keys;
    for (uint32_t v = 0; v < 128; ++v) {
        ShaderKey k{};
        k.normals = v & 1;
        k.texCoords = v & 2;
        k.lighting = v & 4;
        k.light = v & 8;
        k.points = v & 16;
        k.pointScale = v & 32;
        k.texTransform = v & 64;
        k.colourOp = ShaderOpModulate;
        k.colourArg1 = ShaderArgTexture;
        k.alphaOp = ShaderOpArg1;
        k.alphaArg1 = ShaderArgTexture;
        keys.push_back(k);
    }
    // The next 360 keys (4 switch patterns × 45 stages × 2 channels) vary one channel's stage. Bit
    // 0 of f turns points and sprites on together, bit 1 turns lighting, the light, normals and
    // specular on together, and f / 4 % 45 picks the stage. For f = 37: sprite on, lighting off,
    // stage 9, which gives op 1 and both arguments 0.
    for (uint32_t f = 0; f < 4 * 45 * 2; ++f) {
        ShaderKey k{};
        k.points = k.sprite = f & 1;
        k.lighting = k.light = k.normals = k.specular = f & 2;
        uint32_t stage = f / 4 % 45;
        // Stage s splits as s = op·9 + arg1·3 + arg2, so op runs 0 to 4 and each argument runs 0
        // to 2.
        uint32_t op = stage / 9, arg1 = stage / 3 % 3, arg2 = stage % 3;
        // The first 180 keys vary the colour stage with alpha fixed at the texture; the last 180
        // vary alpha with colour fixed at texture-modulated.
        if (f / 180 == 0) {
            k.colourOp = op, k.colourArg1 = arg1, k.colourArg2 = arg2;
            k.alphaOp = ShaderOpArg1, k.alphaArg1 = ShaderArgTexture;
        } else {
            k.colourOp = ShaderOpModulate, k.colourArg1 = ShaderArgTexture;
            k.alphaOp = op, k.alphaArg1 = arg1, k.alphaArg2 = arg2;
        }
        keys.push_back(k);
    }
    return keys;
}

// Everything on at once, and a stage that uses the lit colour and the
// factor: every uniform has a use.
ShaderKey fullKey()
{
    ShaderKey k{};
    k.normals = k.texCoords = k.lighting = k.light = k.specular = true;
    k.points = k.pointScale = k.texTransform = true;
    k.colourOp = ShaderOpModulate;
    k.colourArg1 = ShaderArgTexture;
    k.colourArg2 = ShaderArgDiffuse;
    k.alphaOp = ShaderOpBlendFactorAlpha;
    k.alphaArg1 = ShaderArgTexture;
    k.alphaArg2 = ShaderArgDiffuse;
    return k;
}

// The lines of text without the dialect's own: the version and precision
// lines and where the vertex lands.
std::string sharedLines(const std::string& text)
{
    // rfind(prefix, 0) == 0 is a starts-with test; the other three are substring searches anywhere
    // in the line. Kept lines get their newline back, so the result compares line for line, and an
    // empty text gives an empty string.
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line)) {
        bool own = line.rfind("#version", 0) == 0 || line.rfind("precision ", 0) == 0 ||
                   line.find("gl_Position = ") != std::string::npos ||
                   line.find("gl_ClipDistance") != std::string::npos ||
                   line.find("// The near plane") != std::string::npos;
        if (!own)
            kept += line + "\n";
    }
    return kept;
}

} // namespace

TEST(GlShaderText, BothDialectsCarryTheSameLogic)
{
    for (const ShaderKey& key : branchKeys()) {
        std::string desktopVertex = vertexShaderText(key, DialectDesktop);
        std::string esVertex = vertexShaderText(key, DialectEs);
        // rfind from position 0 returns 0 only when the text begins with that prefix, so each
        // dialect must open with its own header. The ES text must also set highp float precision
        // on its second line.
        EXPECT_EQ(0u, desktopVertex.rfind("#version 330 core\n", 0));
        EXPECT_EQ(0u, esVertex.rfind("#version 300 es\nprecision highp float;\n", 0));
        // Desktop vertex text writes the clip distance from clip.z and ES text must not mention it
        // at all. Once these dialect lines are dropped, the two texts must match exactly.
        EXPECT_NE(std::string::npos, desktopVertex.find("gl_ClipDistance[0] = clip.z;"));
        EXPECT_EQ(std::string::npos, esVertex.find("gl_ClipDistance")); // ES has none
        EXPECT_EQ(sharedLines(desktopVertex), sharedLines(esVertex));
        EXPECT_EQ(sharedLines(fragmentShaderText(key, DialectDesktop)),
                  sharedLines(fragmentShaderText(key, DialectEs)));
    }
    // The present pass's shaders take no key but are held to the same rule.
    EXPECT_EQ(sharedLines(presentVertexShaderText(DialectDesktop)), sharedLines(presentVertexShaderText(DialectEs)));
    EXPECT_EQ(sharedLines(presentFragmentShaderText(DialectDesktop)),
              sharedLines(presentFragmentShaderText(DialectEs)));
}

TEST(GlShaderText, TheTextureIsSampledOnlyWhereTheStageReadsIt)
{
    struct {
        const char* what;
        uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1;
        bool sprite;
        const char* sample; // null: no sampling at all
    } const cases[] = {
        {"modulate", ShaderOpModulate, ShaderArgTexture, ShaderArgDiffuse, ShaderOpArg1, ShaderArgTexture, false,
         "texture(tex0, texCoord)"},
        {"across a sprite", ShaderOpArg1, ShaderArgTexture, ShaderArgDiffuse, ShaderOpArg1, ShaderArgTexture, true,
         "texture(tex0, gl_PointCoord)"},
        {"alpha alone reads it", ShaderOpArg1, ShaderArgFactor, ShaderArgDiffuse, ShaderOpArg1, ShaderArgTexture, false,
         "texture(tex0, texCoord)"},
        {"factor and lit colour only", ShaderOpModulate, ShaderArgFactor, ShaderArgDiffuse, ShaderOpArg2,
         ShaderArgTexture, false, nullptr},
        {"stage off", ShaderOpDiffuse, 0, 0, ShaderOpDiffuse, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        ShaderKey key{};
        key.points = key.sprite = c.sprite;
        key.colourOp = c.colourOp;
        key.colourArg1 = c.colourArg1;
        key.colourArg2 = c.colourArg2;
        key.alphaOp = c.alphaOp;
        key.alphaArg1 = c.alphaArg1;
        std::string text = fragmentShaderText(key, DialectDesktop);
        // A case with a sample string needs that exact sampling call, and a null one forbids any
        // texture( call. In the fourth case the alpha stage's texture argument must go unsampled,
        // because its operation picks the second argument. Alpha arguments that are not listed
        // stay zero from key{}.
        if (c.sample)
            EXPECT_NE(std::string::npos, text.find(c.sample)) << c.what << "\n" << text;
        else
            EXPECT_EQ(std::string::npos, text.find("texture(")) << c.what << "\n" << text;
    }
}

namespace {

// A hidden window with a current context of the dialect's kind; skips the
// test when there is no display or no such context.
class ShaderCompileTest : public ::testing::TestWithParam<ShaderDialect> {
protected:
    GlKindContext gl;

    void SetUp() override
    {
        // open asks for an ES context when the dialect is ES. It returns an empty string on
        // success and otherwise the reason, which becomes the skip message.
        const std::string missing = gl.open(GetParam() == DialectEs);
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }

    void TearDown() override { gl.close(); }

    // The shader, or 0 with the compiler's complaint in log.
    static GLuint compile(GLenum type, const std::string& text, std::string& log)
    {
        GLuint shader = glCreateShader(type);
        const char* source = text.c_str();
        // A null length array tells GL that the one source string ends at its terminating null.
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // The log is cut to 2047 characters plus the null, and the zeroed buffer keeps it
            // terminated even if GL writes nothing.
            char buffer[2048] = {};
            glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
            log = buffer;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    static GLuint link(const std::string& vertexText, const std::string& fragmentText, std::string& log)
    {
        GLuint vertex = compile(GL_VERTEX_SHADER, vertexText, log);
        // The fragment shader is compiled only when the vertex one succeeded, so log holds the
        // first failure. A failed vertex compile leaves vertex at 0, and GL ignores deleting
        // shader 0.
        GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, fragmentText, log) : 0;
        if (!fragment) {
            glDeleteShader(vertex);
            return 0;
        }
        GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        // Deleting attached shaders only flags them, and GL frees them with the program, so the
        // program stays usable after this.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buffer[2048] = {};
            glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
            log = buffer;
            glDeleteProgram(program);
            return 0;
        }
        return program;
    }
};

} // namespace

TEST_P(ShaderCompileTest, EveryBranchOfTheGeneratorCompiles)
{
    ShaderDialect dialect = GetParam();
    std::set<std::string> vertexTexts, fragmentTexts;
    for (const ShaderKey& key : branchKeys()) {
        // Many keys produce the same text, and the sets keep each distinct text once, so each is
        // compiled a single time per dialect.
        vertexTexts.insert(vertexShaderText(key, dialect));
        fragmentTexts.insert(fragmentShaderText(key, dialect));
    }
    for (const std::string& text : vertexTexts) {
        std::string log;
        GLuint shader = compile(GL_VERTEX_SHADER, text, log);
        EXPECT_NE(0u, shader) << log << "\n" << text;
        // On a failed compile shader is 0, which glDeleteShader ignores.
        glDeleteShader(shader);
    }
    for (const std::string& text : fragmentTexts) {
        std::string log;
        GLuint shader = compile(GL_FRAGMENT_SHADER, text, log);
        EXPECT_NE(0u, shader) << log << "\n" << text;
        glDeleteShader(shader);
    }
}

TEST_P(ShaderCompileTest, ProgramsLinkAndDeclareEveryUniformByItsName)
{
    ShaderDialect dialect = GetParam();
    std::string log;
    GLuint program = link(vertexShaderText(fullKey(), dialect), fragmentShaderText(fullKey(), dialect), log);
    ASSERT_NE(0u, program) << log;
    // glGetUniformLocation gives -1 both for an undeclared name and for a uniform the linker
    // dropped as unused, hence the full key.
    for (uint32_t slot = 0; slot < SlotCount; ++slot)
        EXPECT_NE(-1, glGetUniformLocation(program, uniformName(UniformSlot(slot)))) << uniformName(UniformSlot(slot));
    EXPECT_NE(-1, glGetUniformLocation(program, textureSamplerName));
    glDeleteProgram(program);

    // log is reused here; it only receives text when a compile or link fails.
    GLuint present = link(presentVertexShaderText(dialect), presentFragmentShaderText(dialect), log);
    ASSERT_NE(0u, present) << log;
    EXPECT_NE(-1, glGetUniformLocation(present, presentPictureName));
    glDeleteProgram(present);
}

// The name generator gives the two instances the readable suffixes Es300 and Desktop330 instead of
// parameter indices.
INSTANTIATE_TEST_SUITE_P(Dialects, ShaderCompileTest, ::testing::Values(DialectDesktop, DialectEs),
                         [](const ::testing::TestParamInfo<ShaderDialect>& info) {
                             return info.param == DialectEs ? std::string("Es300") : std::string("Desktop330");
                         });
