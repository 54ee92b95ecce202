// Loads shaders, passes requests to use them on to the program manager and writes uniform values.
// A Shader keeps an index into the manager's program records, which ProgramOf resolves anew on
// each call, so nothing can be looked up before Shader_Load has succeeded. Uniform handles given
// out here are positions in a record's uniform table, not GL locations. The setters turn a handle
// back into a location through CurrentUniform, against g_CurrentShader, and return false if that
// fails.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "core/runtime_error.h"
#include "gfx/shader.h"
#include "gfx/shader_manager.h"

Shader* g_CurrentShader = nullptr;

namespace {

ShaderProgram* ProgramOf(const Shader* shader) {
    return shader ? ShaderManager_GetProgram(shader->programIndex) : nullptr;
}

int UniformByLocation(const ShaderProgram* program, int location) {
    // GL answers -1 for a name it does not know, and a table entry can hold -1 too, so negative
    // locations are refused before they could match one.
    if (!program || location < 0) return -1;
    for (int i = 0; i < program->uniformCount; ++i)
        if (program->uniforms[i].location == location) return i;
    return -1;
}

// Compares locations rather than names because GL lists an array as "a[0]" but gives the same
// location for plain "a". Samplers live in another table, so their names yield -1 here.
int UniformIndex(const ShaderProgram* program, const char* name) {
    if (!program || program->program <= 0 || !name) return -1;
    return UniformByLocation(program, glGetUniformLocation(static_cast<GLuint>(program->program), name));
}

// The uniform a setter addresses on the current shader, or null.
const ShaderUniform* CurrentUniform(int index) {
    const ShaderProgram* program = ProgramOf(g_CurrentShader);
    if (!program || index < 0 || index >= program->uniformCount) return nullptr;
    // Points into the record's own table, which a relink frees and rebuilds, so the pointer must
    // not outlive the call.
    return &program->uniforms[index];
}

bool IsMatrix(const ShaderUniform& u) {
    return u.rows > 1;
}

}  // namespace

bool Shader_Load(Shader* shader) {
    if (!shader) return false;
    shader->programIndex =
        ShaderManager_CreateProgram(shader->vertexSource, shader->fragmentSource, &shader->errorText,
                                    &shader->fragmentFailed, shader->attributeCount, shader->attributeNames);
    if (shader->programIndex < 0) return false;
    const ShaderProgram* program = ProgramOf(shader);
    shader->baseTextureStage = Shader_GetSamplerIndex(shader, "tk_BaseTexture");
    // These are table positions, whereas the ShaderProgram fields filled by the manager hold raw
    // GL locations; the two cannot be exchanged. A name the program lacks leaves -1, which
    // CurrentUniform rejects.
    shader->uMatrices = UniformIndex(program, "tk_Matrices");
    shader->uLightsDirection = UniformIndex(program, "tk_Lights_Direction");
    shader->uLightsPosRange = UniformIndex(program, "tk_Lights_PosRange");
    shader->uLightsColour = UniformIndex(program, "tk_Lights_Colour");
    shader->uAmbientColour = UniformIndex(program, "tk_AmbientColour");
    shader->uLightingEnabled = UniformIndex(program, "tk_LightingEnabled");
    return true;
}

// The switch happens later, in ShaderManager_ApplyRequest. Null asks for index -1, meaning no
// shader of the caller's.
void Shader_Set(Shader* shader) {
    ShaderManager_RequestProgram(shader ? shader->programIndex : -1);
}

int Shader_GetUniform(Shader* shader, const char* name) {
    return UniformIndex(ProgramOf(shader), name);
}

int Shader_GetSamplerIndex(Shader* shader, const char* name) {
    const ShaderProgram* program = ProgramOf(shader);
    if (!program || !name) return -1;
    for (int i = 0; i < program->samplerCount; ++i)
        if (std::strcmp(program->samplers[i].name, name) == 0) return program->samplers[i].stage;
    return -1;
}

bool Shader_SetUniformI(int index, int count, double x, double y, double z, double w) {
    const ShaderUniform* u = CurrentUniform(index);
    if (!u) return false;
    // Surplus values are dropped and absent ones stay 0: a vec3 given two values, 5.9 and 2,
    // receives 5, 2, 0.
    const int n = count < u->components ? count : u->components;
    const double in[4] = {x, y, z, w};
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) values[i] = static_cast<int>(in[i]);
    ShaderManager_SetUniformI(u->location, u->components, 1, values);
    return true;
}

bool Shader_SetUniformF(int index, int count, double x, double y, double z, double w) {
    const ShaderUniform* u = CurrentUniform(index);
    if (!u) return false;
    const int n = count < u->components ? count : u->components;
    const double in[4] = {x, y, z, w};
    float values[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) values[i] = static_cast<float>(in[i]);
    ShaderManager_SetUniformF(u->location, u->components, 1, values);
    return true;
}

bool Shader_SetUniformIArray(int index, int count, const int* values) {
    const ShaderUniform* u = CurrentUniform(index);
    if (!u) return false;
    if (count <= 0 || !values) return true;
    if (!IsMatrix(*u)) {
        // The division drops an incomplete last element: five ints for a vec2 array set two
        // elements.
        ShaderManager_SetUniformI(u->location, u->components, count / u->components, values);
        return true;
    }
    const int matrices = count / u->floatsPerElement;
    if (matrices == 0) return true;
    // GL takes matrices as floats, so the whole matrices are converted first; for a mat3, 20 ints
    // give 2 matrices and 18 floats.
    std::vector<float> floats(values, values + matrices * u->floatsPerElement);
    ShaderManager_SetUniformMatrix(u->location, u->rows, matrices, floats.data());
    return true;
}

bool Shader_SetUniformFArray(int index, int count, const float* values) {
    const ShaderUniform* u = CurrentUniform(index);
    if (!u) return false;
    if (count <= 0 || !values) return true;
    if (IsMatrix(*u)) {
        const int matrices = count / u->floatsPerElement;
        if (matrices > 0) ShaderManager_SetUniformMatrix(u->location, u->rows, matrices, values);
        return true;
    }
    const int total = u->components * u->arraySize;
    // The limit is the declared size in floats. Too long an array raises the error and uploads
    // nothing.
    if (count > total) {
        Runtime_Error("shader_set_uniform_f_array: Array too large for shader");
        return true;
    }
    if (count % u->components == 0) {
        ShaderManager_SetUniformF(u->location, u->components, count / u->components, values);
        return true;
    }
    // A last, partial element: padded with zeros rather than read past the caller's values.
    const int elements = count / u->components + 1;
    // For a vec3[4], 7 floats give 7 / 3 + 1 = 3 elements, so 9 floats go out and the last two are
    // 0.
    std::vector<float> padded(static_cast<size_t>(elements * u->components), 0.0f);
    std::memcpy(padded.data(), values, sizeof(float) * static_cast<size_t>(count));
    ShaderManager_SetUniformF(u->location, u->components, elements, padded.data());
    return true;
}

// Here count is a number of matrices of 16 floats, not a number of floats.
bool Shader_SetUniformMatrix(int index, int count, const float* m) {
    const ShaderUniform* u = CurrentUniform(index);
    if (!u || u->components != 4) return false;
    ShaderManager_SetUniformMatrix(u->location, 4, count, m);
    return true;
}

int Shader_UniformCapacity(int index) {
    const ShaderUniform* u = CurrentUniform(index);
    // Counted in floats: a mat4[2] gives 16 * 2 = 32, and an unknown handle 0.
    return u ? u->floatsPerElement * u->arraySize : 0;
}
