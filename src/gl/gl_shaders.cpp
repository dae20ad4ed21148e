/*
 * Compiles and links the keyed shader programs and caches them by shaderKeyBits, so each key is
 * built once. useShaderProgram is called on every draw: it returns the current program with no GL
 * call when the key is unchanged, and otherwise binds a cached or newly built program. Each
 * program records the version of each uniform group it last received, and uploadUniforms sends
 * only the groups whose version has moved, since in GL uniform values belong to the program.
 */
#include "gl/gl_shaders.h"

#include <cstdio>

namespace {

// Whether the driver accepted a shader (compiled it) or a program (linked
// it); where not, says why on standard error (the page's console) in the
// driver's words, and deletes it.
bool accepted(GLuint name, bool program)
{
    // The ternaries pick the program or shader forms of the status query, info log and delete,
    // whose signatures match.
    GLint ok = 0;
    (program ? glGetProgramiv : glGetShaderiv)(name, program ? GL_LINK_STATUS : GL_COMPILE_STATUS, &ok);
    if (ok)
        return true;
    // A log longer than 511 characters is cut off.
    char log[512] = {};
    (program ? glGetProgramInfoLog : glGetShaderInfoLog)(name, sizeof log, nullptr, log);
    std::fprintf(stderr, "bounzer: %s: %s\n", program ? "shaders did not link" : "a shader did not compile", log);
    (program ? glDeleteProgram : glDeleteShader)(name);
    return false;
}

GLuint compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return accepted(shader, false) ? shader : 0;
}

} // namespace

GLuint linkShaderProgram(const std::string& vertexText, const std::string& fragmentText)
{
    // Both stages compile before either is checked; glDeleteShader ignores 0, so whichever failed
    // is freed without testing which.
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    // Attached shaders are only flagged here; GL frees them along with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return accepted(name, true) ? name : 0;
}

bool buildShaderProgram(const ShaderKey& key, ShaderDialect dialect, ShaderProgram& program)
{
    program = ShaderProgram{};
    GLuint name = linkShaderProgram(vertexShaderText(key, dialect), fragmentShaderText(key, dialect));
    if (!name)
        return false;
    program.program = name;
    // Uniforms the program does not use get location -1, which glUniform calls ignore.
    for (uint32_t i = 0; i < SlotCount; ++i)
        program.location[i] = glGetUniformLocation(name, uniformName(UniformSlot(i)));
    // tex0 is pointed at unit 0 while this program is current, once for the program's life.
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, textureSamplerName), 0);
    return true;
}

ShaderProgram* useShaderProgram(ShaderCache& cache, const ShaderKey& key)
{
    uint32_t bits = shaderKeyBits(key);
    // The fast path needs current to be set, so after forgetCurrentProgram any key goes through
    // the lookup and glUseProgram.
    if (cache.current && bits == cache.currentBits)
        return cache.current;
    auto found = cache.programs.find(bits);
    if (found == cache.programs.end()) {
        // beforeBuild runs only on a cache miss. A failed build is not stored, so the same key
        // tries again, and calls beforeBuild again, on the next draw, returning nullptr each time
        // it fails.
        if (cache.beforeBuild)
            cache.beforeBuild();
        ShaderProgram built;
        if (!buildShaderProgram(key, cache.dialect, built))
            return nullptr;
        found = cache.programs.emplace(bits, built).first;
    }
    cache.current = &found->second;
    cache.currentBits = bits;
    glUseProgram(cache.current->program);
    return cache.current;
}

void forgetCurrentProgram(ShaderCache& cache)
{
    cache.current = nullptr;
    // With current null, the next useShaderProgram rebinds whatever bits it gets.
    cache.currentBits = ~0u;
}

void deleteShaderPrograms(ShaderCache& cache)
{
    for (auto& entry : cache.programs)
        glDeleteProgram(entry.second.program);
    cache.programs.clear();
    forgetCurrentProgram(cache);
}

void uploadUniforms(ShaderProgram& p, const UniformValues& values)
{
    const GLint* at = p.location;
    const uint32_t* version = values.version;
    // A group is sent only when its recorded version differs: a program last given transform
    // version 3 skips the matrices while the values still say 3.
    if (p.uploaded[GroupTransform] != version[GroupTransform]) {
        // GL_FALSE sends the row-major matrices as they lie, starting at _11, which the shader
        // text's m * v relies on.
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
