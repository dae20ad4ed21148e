// Shader programs of the GL device: one small program per combination of
// fixed-function states in use, generated from a packed key and compiled the
// first time that combination is drawn. Needs a current GL 3.3 context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

// Stage arguments as the shaders name them, after the device has resolved
// ArgCurrent to the diffuse colour and "texture without a texture" away.
enum ShaderArg : uint32_t { ShaderArgDiffuse = 0, ShaderArgTexture = 1, ShaderArgFactor = 2 };

// Stage operations; ShaderOpDiffuse passes the lit vertex colour (or alpha) through.
enum ShaderOp : uint32_t {
    ShaderOpDiffuse = 0,
    ShaderOpArg1 = 1,
    ShaderOpArg2 = 2,
    ShaderOpModulate = 3,
    ShaderOpBlendFactorAlpha = 4,
};

// Everything that changes the generated code. Packed into one word by shaderKeyBits.
struct ShaderKey {
    bool normals;       // the vertex format has a normal
    bool texCoords;     // the vertex format has u, v
    bool lighting;      // lighting on: colour from material and light, else opaque white
    bool light;         // light 0 on (only with lighting)
    bool specular;      // add the specular colour after the texture stage
    bool points;        // drawing points: the shader writes gl_PointSize
    bool pointScale;    // size follows distance (points only)
    bool sprite;        // texture coordinates run across the point (points only)
    bool texTransform;  // two-component texture transform
    uint32_t colourOp, colourArg1, colourArg2;
    uint32_t alphaOp, alphaArg1, alphaArg2;
};

uint32_t shaderKeyBits(const ShaderKey& key);

// Uniforms shared by all programs, grouped by what changes them together.
enum UniformGroup : uint32_t {
    GroupTransform,  // worldView, projection, normalMatrix
    GroupLighting,   // light position (eye space), range, attenuation, material products
    GroupTexture,    // texture matrix rows
    GroupPoint,      // point size, scale factors, limits
    GroupFactor,     // texture factor
    GroupCount
};

enum UniformSlot : uint32_t {
    SlotWorldView,
    SlotProjection,
    SlotNormalMatrix,
    SlotLightPosition,
    SlotLightRange,
    SlotAttenuation,
    SlotEmissive,
    SlotAmbientProduct,
    SlotDiffuseProduct,
    SlotSpecularProduct,
    SlotPower,
    SlotTexRowU,
    SlotTexRowV,
    SlotPointSize,
    SlotPointScale,
    SlotPointLimits,
    SlotFactor,
    SlotCount
};

struct ShaderProgram {
    GLuint program = 0;
    GLint location[SlotCount] = {};
    uint32_t uploaded[GroupCount] = {}; // the group versions this program last received
};

// Compiles and links the program for key; false (and program 0) on failure.
bool buildShaderProgram(const ShaderKey& key, ShaderProgram& program);

// The program that puts the finished picture on the window: four vertices of
// a strip, numbered 0..3, cover the viewport and sample the texture on unit 0.
// 0 on failure.
GLuint buildPresentProgram();
