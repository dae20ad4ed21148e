// The source text of the GL device's shaders: one vertex and one fragment
// shader per ShaderKey, and the pair that puts the finished picture on the
// window. Plain strings, no GL: desktop GL and WebGL2 compile the same logic,
// each in its own dialect.
#pragma once

#include <cstdint>
#include <string>

#include "gl/gl_state_key.h"

enum ShaderDialect : uint32_t {
    DialectDesktop, // GLSL 3.30 core
    DialectEs,      // GLSL ES 3.00 (WebGL2): high float precision, no clip distances
};

// Attribute locations: 0 position, 1 normal, 2 u, v. Matrices are uploaded as
// they lie in memory, untransposed.
std::string vertexShaderText(const ShaderKey& key, ShaderDialect dialect);
std::string fragmentShaderText(const ShaderKey& key, ShaderDialect dialect);

// Four vertices of a strip, numbered 0..3 (no attributes), cover the viewport
// and sample presentPictureName on texture unit 0.
std::string presentVertexShaderText(ShaderDialect dialect);
std::string presentFragmentShaderText(ShaderDialect dialect);

// The uniforms every keyed program declares (a program may leave some unused).
enum UniformSlot : uint32_t {
    SlotWorldView,       // mat4, UniformValues::worldView
    SlotProjection,      // mat4
    SlotNormalMatrix,    // mat3, row-major values uploaded as they lie
    SlotLightPosition,   // vec3
    SlotLightRange,      // float
    SlotAttenuation,     // vec3
    SlotEmissive,        // vec4
    SlotAmbientProduct,  // vec3
    SlotDiffuseProduct,  // vec3
    SlotSpecularProduct, // vec3
    SlotPower,           // float
    SlotTexRowU,         // vec3
    SlotTexRowV,         // vec3
    SlotPointSize,       // float
    SlotPointScale,      // vec3
    SlotPointLimits,     // vec2
    SlotFactor,          // vec4
    SlotCount
};

// The name slot has in the shader text.
const char* uniformName(UniformSlot slot);

// The samplers' names; both read texture unit 0.
extern const char* const textureSamplerName; // keyed programs
extern const char* const presentPictureName; // the present program
