// The browser layer's parts that need no browser: the shader dialect and the
// key names.
#include <gtest/gtest.h>

#include <string>

#include "web/shader_dialect.h"
#include "web/web_platform.h"

namespace {

// A desktop GLSL 330 vertex shader that writes a clip distance: the two things the WebGL
// conversion has to change.
const std::string desktopVertex = "#version 330 core\n"
                                  "layout(location = 0) in vec3 inPosition;\n"
                                  "void main()\n{\n"
                                  "    vec4 clip = vec4(inPosition, 1.0);\n"
                                  "    gl_Position = clip;\n"
                                  "    gl_ClipDistance[0] = clip.z;\n"
                                  "}\n";

TEST(ShaderDialect, VersionLineBecomesEsWithFloatPrecision)
{
    const std::string es = shaderForWebGl(desktopVertex);
    // rfind starting at 0 matches only at position 0, so this checks that the text begins with the
    // ES version line and then the precision line.
    EXPECT_EQ(es.rfind("#version 300 es\nprecision highp float;\n", 0), 0u);
    EXPECT_EQ(es.find("#version 330"), std::string::npos);
    EXPECT_NE(es.find("layout(location = 0) in vec3 inPosition;"), std::string::npos);
}

TEST(ShaderDialect, NearPlaneClipMovesZInsteadOfClipDistance)
{
    const std::string es = shaderForWebGl(desktopVertex);
    // With z' = 2z - w, z' >= -w exactly when clip.z >= 0; e.g. clip.z = 0 lands on the near
    // plane, keeping what the clip distance kept.
    EXPECT_EQ(es.find("gl_ClipDistance"), std::string::npos);
    const size_t position = es.find("gl_Position = clip;");
    const size_t moved = es.find("gl_Position.z = 2.0 * clip.z - clip.w;");
    ASSERT_NE(moved, std::string::npos);
    // Rewriting z before gl_Position is assigned would be overwritten by that assignment.
    EXPECT_LT(position, moved); // after the position is written
}

TEST(ShaderDialect, OtherTextPassesUnchanged)
{
    // Text with no desktop version line comes back byte for byte, and empty stays empty.
    const std::string es = "#version 300 es\nvoid main() {}\n";
    EXPECT_EQ(shaderForWebGl(es), es);
    EXPECT_EQ(shaderForWebGl(""), "");
}

TEST(KeyCodes, TheGamesKeysByPosition)
{
    const struct {
        const char* code;
        uint32_t key;
    } cases[] = {
        {"Enter", KeyReturn}, {"NumpadEnter", KeyReturn}, {"Escape", KeyEscape}, {"ArrowLeft", KeyLeft},
        {"ArrowUp", KeyUp},   {"ArrowRight", KeyRight},   {"ArrowDown", KeyDown}, {"Digit1", Key1},
        {"Digit4", Key4},     {"KeyA", KeyA},             {"KeyD", KeyD},         {"KeyS", KeyS},
        {"KeyW", KeyW},       {"KeyF", KeyNone},          {"Digit5", KeyNone},    {"Numpad1", KeyNone},
        {"", KeyNone},        {nullptr, KeyNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyOfCode(c.code), c.key) << (c.code ? c.code : "null");
}

} // namespace
