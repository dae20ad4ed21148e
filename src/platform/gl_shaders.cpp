/*
 * Generates GLSL 3.30 text for a fixed-function-style pipeline from a ShaderKey, compiles and
 * links it, and records each uniform slot's location. shaderKeyBits packs the key into the integer
 * used for the cache and the variant table. vertexSource and fragmentSource assemble the text
 * piece by piece from the key's flags, and readsTexture decides whether the fragment stage
 * declares a texel. link is shared with the separate present program, whose vertex stage builds a
 * screen quad from gl_VertexID alone.
 */
#include "platform/gl_shaders.h"

#include <string>

uint32_t shaderKeyBits(const ShaderKey& key)
{
    // The nine flags take bits 0 to 8, each op three bits and each arg two, up to bit 22, and
    // keyFromBits must read the same layout. E.g. setting only normals, texCoords and lighting
    // gives 0x7. Wider values are cut to their mask.
    uint32_t bits = 0;
    bits |= uint32_t(key.normals) << 0;
    bits |= uint32_t(key.texCoords) << 1;
    bits |= uint32_t(key.lighting) << 2;
    bits |= uint32_t(key.light) << 3;
    bits |= uint32_t(key.specular) << 4;
    bits |= uint32_t(key.points) << 5;
    bits |= uint32_t(key.pointScale) << 6;
    bits |= uint32_t(key.sprite) << 7;
    bits |= uint32_t(key.texTransform) << 8;
    bits |= (key.colourOp & 7) << 9;
    bits |= (key.colourArg1 & 3) << 12;
    bits |= (key.colourArg2 & 3) << 14;
    bits |= (key.alphaOp & 7) << 16;
    bits |= (key.alphaArg1 & 3) << 19;
    bits |= (key.alphaArg2 & 3) << 21;
    return bits;
}

namespace {

// Row-vector matrices are uploaded as they lie in memory, so that in GLSL
// `m * v` is the row-vector product v·M.
const char* const vertexHeader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTex;
uniform mat4 worldView;
uniform mat4 projection;
uniform mat3 normalMatrix;
uniform vec3 lightPosition;
uniform float lightRange;
uniform vec3 attenuation;
uniform vec4 emissive;
uniform vec3 ambientProduct;
uniform vec3 diffuseProduct;
uniform vec3 specularProduct;
uniform float power;
uniform vec3 texRowU;
uniform vec3 texRowV;
uniform float pointSize;
uniform vec3 pointScale;
uniform vec2 pointLimits;
out vec4 diffuseColour;
out vec3 specularColour;
out vec2 texCoord;
void main()
{
    vec4 eye = worldView * vec4(inPosition, 1.0);
    vec4 clip = projection * eye;
    gl_Position = clip;
    // The near plane of the row-vector convention is z = 0, not z = -w.
    gl_ClipDistance[0] = clip.z;
)";

std::string vertexSource(const ShaderKey& key)
{
    std::string s = vertexHeader;
    if (!key.lighting) {
        // Unlit vertices are white, so a modulate in the fragment stage passes the texel or factor
        // through unchanged.
        s += "    diffuseColour = vec4(1.0);\n    specularColour = vec3(0.0);\n";
    } else {
        s += "    vec3 colour = emissive.rgb;\n    specularColour = vec3(0.0);\n";
        if (key.light) {
            // Within lightRange the ambient term is scaled by 1/(a + b·d + c·d²). Beyond the range
            // the light adds nothing, leaving only emissive.
            s += R"(    vec3 toLight = lightPosition - eye.xyz;
    float distance = length(toLight);
    if (distance <= lightRange) {
        float strength = 1.0 / (attenuation.x + attenuation.y * distance + attenuation.z * distance * distance);
        colour += strength * ambientProduct;
)";
            // Diffuse and specular need normals; without them only the attenuated ambient is
            // added. Specular uses the half vector between the light and a viewer at the eye-space
            // origin, and only on sides facing the light.
            if (key.normals) {
                // Normals are not renormalised after the transform, as the
                // classic pipeline leaves that off by default.
                s += R"(        vec3 normal = normalMatrix * inNormal;
        vec3 l = toLight / distance;
        float nl = dot(normal, l);
        if (nl > 0.0) {
            colour += strength * nl * diffuseProduct;
            vec3 h = normalize(l + normalize(-eye.xyz));
            float nh = dot(normal, h);
            if (nh > 0.0)
                specularColour = strength * pow(nh, power) * specularProduct;
        }
)";
            }
            s += "    }\n";
        }
        // Each channel is clamped to 0 to 1 before interpolation, and alpha comes from emissive
        // alone.
        s += "    diffuseColour = clamp(vec4(colour, emissive.a), 0.0, 1.0);\n";
        s += "    specularColour = clamp(specularColour, 0.0, 1.0);\n";
    }
    if (key.texCoords) {
        // The texture transform is two rows of a 3x2 matrix applied to (u, v, 1), so it can
        // translate as well as scale.
        if (key.texTransform)
            s += "    vec3 uv1 = vec3(inTex, 1.0);\n    texCoord = vec2(dot(uv1, texRowU), dot(uv1, texRowV));\n";
        else
            s += "    texCoord = inTex;\n";
    } else {
        s += "    texCoord = vec2(0.0);\n";
    }
    if (key.points) {
        // Size falls with eye distance d as size·sqrt(1/(a + b·d + c·d²)). The 1e-30 floor avoids
        // dividing by zero before the clamp to pointLimits.
        if (key.pointScale) {
            s += R"(    float d = length(eye.xyz);
    float scale = pointScale.x + pointScale.y * d + pointScale.z * d * d;
    gl_PointSize = clamp(pointSize * sqrt(1.0 / max(scale, 1e-30)), pointLimits.x, pointLimits.y);
)";
        } else {
            s += "    gl_PointSize = clamp(pointSize, pointLimits.x, pointLimits.y);\n";
        }
    }
    s += "}\n";
    return s;
}

const char* argName(uint32_t arg)
{
    switch (arg) {
    case ShaderArgTexture: return "texel";
    case ShaderArgFactor: return "factor";
    default: return "diffuseColour";
    }
}

std::string operation(uint32_t op, uint32_t arg1, uint32_t arg2, const char* part)
{
    std::string a = std::string(argName(arg1)) + part;
    std::string b = std::string(argName(arg2)) + part;
    // Builds a GLSL expression on one component set. E.g. modulate with arg1 texture and arg2
    // factor on .rgb gives "texel.rgb * factor.rgb". The blend op gives arg1·factor.a + arg2·(1 −
    // factor.a), and unknown ops fall back to the vertex colour.
    switch (op) {
    case ShaderOpArg1: return a;
    case ShaderOpArg2: return b;
    case ShaderOpModulate: return a + " * " + b;
    case ShaderOpBlendFactorAlpha: return "mix(" + b + ", " + a + ", factor.a)";
    default: return std::string("diffuseColour") + part;
    }
}

bool readsTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    // Must list the same arguments that operation reads for each op, because texel is declared
    // only when this returns true and the GLSL would not compile otherwise.
    bool first = op == ShaderOpArg1 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    bool second = op == ShaderOpArg2 || op == ShaderOpModulate || op == ShaderOpBlendFactorAlpha;
    return (first && arg1 == ShaderArgTexture) || (second && arg2 == ShaderArgTexture);
}

std::string fragmentSource(const ShaderKey& key)
{
    std::string s = R"(#version 330 core
uniform sampler2D tex0;
uniform vec4 factor;
in vec4 diffuseColour;
in vec3 specularColour;
in vec2 texCoord;
out vec4 fragColour;
void main()
{
)";
    bool textured = readsTexture(key.colourOp, key.colourArg1, key.colourArg2) ||
                    readsTexture(key.alphaOp, key.alphaArg1, key.alphaArg2);
    // Point sprites sample across the point with gl_PointCoord instead of the interpolated
    // coordinate.
    if (textured)
        s += key.sprite ? "    vec4 texel = texture(tex0, gl_PointCoord);\n"
                        : "    vec4 texel = texture(tex0, texCoord);\n";
    s += "    vec3 colour = " + operation(key.colourOp, key.colourArg1, key.colourArg2, ".rgb") + ";\n";
    s += "    float alpha = " + operation(key.alphaOp, key.alphaArg1, key.alphaArg2, ".a") + ";\n";
    if (key.specular)
        s += "    colour = min(colour + specularColour, vec3(1.0));\n";
    s += "    fragColour = vec4(colour, alpha);\n}\n";
    return s;
}

// Vertex IDs 0 to 3 give corners (0,0), (1,0), (0,1) and (1,1). As a strip these cover clip space
// from −1 to 1, with texture coordinates 0 to 1 matching GL's bottom-row-first textures.
const char* const presentVertexSource = R"(#version 330 core
out vec2 texCoord;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    texCoord = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const presentFragmentSource = R"(#version 330 core
uniform sampler2D picture;
in vec2 texCoord;
out vec4 fragColour;
void main()
{
    fragColour = vec4(texture(picture, texCoord).rgb, 1.0);
}
)";

GLuint compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Entry i is the uniform name for slot i, and buildShaderProgram looks the names up in this order,
// so a slot added or moved must move here too.
const char* const slotNames[SlotCount] = {
    "worldView",   "projection", "normalMatrix", "lightPosition", "lightRange", "attenuation",
    "emissive",    "ambientProduct", "diffuseProduct", "specularProduct", "power", "texRowU",
    "texRowV",     "pointSize",  "pointScale",   "pointLimits",   "factor",
};

// Compiles both stages and links them; 0 on failure.
GLuint link(const std::string& vertexText, const std::string& fragmentText)
{
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    // GL ignores deleting 0, so both shaders are deleted whichever stage failed.
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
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
        glDeleteProgram(name);
        return 0;
    }
    return name;
}

} // namespace

GLuint buildPresentProgram()
{
    GLuint name = link(presentVertexSource, presentFragmentSource);
    if (name) {
        glUseProgram(name);
        glUniform1i(glGetUniformLocation(name, "picture"), 0);
    }
    return name;
}

bool buildShaderProgram(const ShaderKey& key, ShaderProgram& program)
{
    // Resetting first means a failure leaves program 0 and no stale locations.
    program = ShaderProgram{};
    GLuint name = link(vertexSource(key), fragmentSource(key));
    if (!name)
        return false;
    program.program = name;
    for (uint32_t i = 0; i < SlotCount; ++i)
        program.location[i] = glGetUniformLocation(name, slotNames[i]);
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "tex0"), 0);
    return true;
}
