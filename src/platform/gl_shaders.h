// The GL device's shader programs: one small program per ShaderKey in use,
// compiled from the generated text the first time that key is used, and the
// upload of the uniforms each program has not yet received. Needs a current
// GL 3.3 context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>

#include "platform/gl_shader_text.h"
#include "platform/gl_state_key.h"

struct ShaderProgram {
    GLuint program = 0;
    GLint location[SlotCount] = {};
    uint32_t uploaded[GroupCount] = {}; // the group versions this program last received
};

// The programs built so far, by shaderKeyBits, and the one in use.
struct ShaderCache {
    std::unordered_map<uint32_t, ShaderProgram> programs;
    ShaderProgram* current = nullptr;
    uint32_t currentBits = ~0u;
};

// Makes the program for key current (glUseProgram), building it the first
// time; null when it does not compile.
ShaderProgram* useShaderProgram(ShaderCache& cache, const ShaderKey& key);

// Someone else changed the current program; the next useShaderProgram sets it again.
void forgetCurrentProgram(ShaderCache& cache);

void deleteShaderPrograms(ShaderCache& cache);

// Sends program the groups of values it has not received in their latest version.
void uploadUniforms(ShaderProgram& program, const UniformValues& values);

// Compiles and links the program for key; false (and program 0) on failure.
bool buildShaderProgram(const ShaderKey& key, ShaderProgram& program);

// The program that puts the finished picture on the window (see
// presentVertexShaderText); 0 on failure.
GLuint buildPresentProgram();
