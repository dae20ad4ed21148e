/*
 * Rewrites a desktop GLSL 3.30 shader as ES 3.00 text by swapping the version line and the
 * clip-distance line; the GL hook first joins a shader's strings into one text.
 */
#include "web/shader_dialect.h"

namespace {

const char* const desktopVersion = "#version 330 core\n";
const char* const esVersion = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
const char* const desktopNearPlane = "gl_ClipDistance[0] = clip.z;";
const char* const esNearPlane = "gl_Position.z = 2.0 * clip.z - clip.w;";

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // is not rewritten again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string shaderForWebGl(const std::string& desktopSource)
{
    if (desktopSource.rfind(desktopVersion, 0) != 0)
        return desktopSource;
    std::string text = esVersion + desktopSource.substr(std::string(desktopVersion).size());
    replaceAll(text, desktopNearPlane, esNearPlane);
    return text;
}

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>

void shaderSourceForWebGl(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string whole;
    for (GLsizei i = 0; i < count; ++i)
        whole.append(strings[i], lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::string(strings[i]).size());
    const std::string es = shaderForWebGl(whole);
    const GLchar* text = es.c_str();
    glShaderSource(shader, 1, &text, nullptr);
}
#endif
