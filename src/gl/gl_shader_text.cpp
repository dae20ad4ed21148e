/*
 * Builds GLSL source as plain strings, with no GL. vertexShaderText turns a ShaderKey's flags into
 * the lighting, texture-coordinate and point-size code of the vertex stage, and fragmentShaderText
 * turns them into the colour and alpha combiners. Each is prefixed with the dialect's version
 * line. The uniform names written into the text must match slotNames, because gl_shaders looks up
 * each location through uniformName. The present pair draws the finished picture from four
 * vertices that have no attributes.
 */
#include "gl/gl_shader_text.h"

namespace {

const char* versionLine(ShaderDialect dialect)
{
    // ES fragment shaders have no default float precision; WebGL2 always has highp.
    return dialect == DialectEs ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

// Row-vector matrices are uploaded as they lie in memory, so that in GLSL
// `m * v` is the row-vector product v·M.
const char* const vertexHeader = R"(layout(location = 0) in vec3 inPosition;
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
)";

// Where the vertex lands; the clip volume ends at z = 0 in front.
const char* nearPlane(ShaderDialect dialect)
{
    // Without clip distances, 0 <= z <= w is mapped onto -w <= z <= w: the
    // same volume is kept, and with no depth buffer z serves nothing else.
    if (dialect == DialectEs)
        return "    gl_Position = vec4(clip.xy, 2.0 * clip.z - clip.w, clip.w);\n";
    // gl_ClipDistance[0] cuts vertices with clip.z < 0 only while the profile's clipDistance is
    // enabled at set-up.
    return "    gl_Position = clip;\n"
           "    // The near plane of the row-vector convention is z = 0, not z = -w.\n"
           "    gl_ClipDistance[0] = clip.z;\n";
}

// Any argument other than texture or factor reads the interpolated diffuseColour.
const char* argName(uint32_t arg)
{
    switch (arg) {
    case ShaderArgTexture:
        return "texel";
    case ShaderArgFactor:
        return "factor";
    default:
        return "diffuseColour";
    }
}

// Builds one combiner expression for the channel part (".rgb" or ".a"). With BlendFactorAlpha, a
// factor.a of 1 yields arg1, 0 yields arg2, and 0.25 takes a quarter of arg1. Unknown ops pass
// diffuseColour through.
std::string operation(uint32_t op, uint32_t arg1, uint32_t arg2, const char* part)
{
    std::string a = std::string(argName(arg1)) + part;
    std::string b = std::string(argName(arg2)) + part;
    switch (op) {
    case ShaderOpArg1:
        return a;
    case ShaderOpArg2:
        return b;
    case ShaderOpModulate:
        return a + " * " + b;
    case ShaderOpBlendFactorAlpha:
        return "mix(" + b + ", " + a + ", factor.a)";
    default:
        return std::string("diffuseColour") + part;
    }
}

// Indexed by UniformSlot, so the order must follow the enum, and each name must match one declared
// in vertexHeader or the fragment text.
const char* const slotNames[SlotCount] = {
    "worldView", "projection",     "normalMatrix",   "lightPosition",   "lightRange", "attenuation",
    "emissive",  "ambientProduct", "diffuseProduct", "specularProduct", "power",      "texRowU",
    "texRowV",   "pointSize",      "pointScale",     "pointLimits",     "factor",
};

} // namespace

const char* const textureSamplerName = "tex0";
const char* const presentPictureName = "picture";

const char* uniformName(UniformSlot slot)
{
    // A slot at or past SlotCount gets the empty name.
    return slot < SlotCount ? slotNames[slot] : "";
}

std::string vertexShaderText(const ShaderKey& key, ShaderDialect dialect)
{
    std::string s = versionLine(dialect);
    s += vertexHeader;
    s += nearPlane(dialect);
    // Unlit vertices pass white and no specular, so the combiners see the texture or factor
    // unchanged.
    if (!key.lighting) {
        s += "    diffuseColour = vec4(1.0);\n    specularColour = vec3(0.0);\n";
    } else {
        s += "    vec3 colour = emissive.rgb;\n    specularColour = vec3(0.0);\n";
        if (key.light) {
            // The light adds only within lightRange, with strength 1 / (a0 + a1·d + a2·d²);
            // attenuation (1, 0, 0) gives strength 1 at any distance.
            s += R"(    vec3 toLight = lightPosition - eye.xyz;
    float distance = length(toLight);
    if (distance <= lightRange) {
        float strength = 1.0 / (attenuation.x + attenuation.y * distance + attenuation.z * distance * distance);
        colour += strength * ambientProduct;
)";
            // Diffuse uses n·l, and specular uses the half-vector toward a viewer at the eye-space
            // origin; both apply only when the surface faces the light.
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
        // Alpha is the emissive alpha alone, clamped with the colour.
        s += "    diffuseColour = clamp(vec4(colour, emissive.a), 0.0, 1.0);\n";
        s += "    specularColour = clamp(specularColour, 0.0, 1.0);\n";
    }
    if (key.texCoords) {
        // u is (u, v, 1)·texRowU and v is (u, v, 1)·texRowV, so rows (1, 0, 0.5) and (0, 1, 0)
        // shift u by half a texture.
        if (key.texTransform)
            s += "    vec3 uv1 = vec3(inTex, 1.0);\n    texCoord = vec2(dot(uv1, texRowU), dot(uv1, texRowV));\n";
        else
            s += "    texCoord = inTex;\n";
    } else {
        s += "    texCoord = vec2(0.0);\n";
    }
    if (key.points) {
        // Size falls with the inverse square root of A + B·d + C·d²: with pointScale (0, 0, 1) and
        // d = 2, scale is 4 and the size halves before clamping to pointLimits; max keeps a zero
        // or negative scale from dividing by zero.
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

std::string fragmentShaderText(const ShaderKey& key, ShaderDialect dialect)
{
    std::string s = versionLine(dialect);
    s += R"(uniform sampler2D tex0;
uniform vec4 factor;
in vec4 diffuseColour;
in vec3 specularColour;
in vec2 texCoord;
out vec4 fragColour;
void main()
{
)";
    // texel is declared only when the key reads the texture; sprites sample across the point
    // through gl_PointCoord.
    if (keyReadsTexture(key))
        s += key.sprite ? "    vec4 texel = texture(tex0, gl_PointCoord);\n"
                        : "    vec4 texel = texture(tex0, texCoord);\n";
    s += "    vec3 colour = " + operation(key.colourOp, key.colourArg1, key.colourArg2, ".rgb") + ";\n";
    s += "    float alpha = " + operation(key.alphaOp, key.alphaArg1, key.alphaArg2, ".a") + ";\n";
    // Specular is added after the combiner and capped at 1 per channel; alpha ignores it.
    if (key.specular)
        s += "    colour = min(colour + specularColour, vec3(1.0));\n";
    s += "    fragColour = vec4(colour, alpha);\n}\n";
    return s;
}

std::string presentVertexShaderText(ShaderDialect dialect)
{
    // gl_VertexID 0..3 gives corners (0,0), (1,0), (0,1), (1,1) in strip order; each corner is
    // mapped to -1..1 in clip space and doubles as the texture coordinate.
    return std::string(versionLine(dialect)) + R"(out vec2 texCoord;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    texCoord = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

std::string presentFragmentShaderText(ShaderDialect dialect)
{
    // The picture's alpha is dropped, so the window gets opaque pixels.
    return std::string(versionLine(dialect)) + R"(uniform sampler2D picture;
in vec2 texCoord;
out vec4 fragColour;
void main()
{
    fragColour = vec4(texture(picture, texCoord).rgb, 1.0);
}
)";
}
