// The GL device's shader programs: one small program per ShaderKey in use,
// compiled from the generated text the first time that key is used, and the
// upload of the uniforms each program has not yet received. Needs a current
// context. A shader the driver refuses is reported on standard error (the
// page's console) with the driver's log.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "gl/gl_api.h"
#include "gl/gl_shader_text.h"
#include "gl/gl_state_key.h"

struct ShaderProgram {
    GLuint program = 0;
    GLint location[SlotCount] = {};
    uint32_t uploaded[GroupCount] = {}; // the group versions this program last received
};

// The programs built so far, by shaderKeyBits, and the one in use.
struct ShaderCache {
    ShaderDialect dialect = DialectDesktop; // what the text is generated in
    // Called (where set) before a program is built: the one step, with a
    // draw's first use of new fixed stages, that can hold the thread for long.
    void (*beforeBuild)() = nullptr;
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

// Compiles and links the program for key in dialect; false (and program 0) on failure.
bool buildShaderProgram(const ShaderKey& key, ShaderDialect dialect, ShaderProgram& program);

// Compiles both stages and links them; 0 on failure.
GLuint linkShaderProgram(const std::string& vertexText, const std::string& fragmentText);
