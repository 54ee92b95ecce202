// A game shader's binding to the shader manager: loading its GLSL texts and the uniform setters
// of the shader built-ins.
// Interim: the `Shader` record holds only what loading and the setters read, and the current
// shader is whatever `g_CurrentShader` points at, until the shader resources (records from the
// game data, the pending and current shader) land.
#pragma once

struct Shader {
    int id = 0;
    const char* vertexSource = nullptr;
    const char* fragmentSource = nullptr;
    char* errorText = nullptr;  // null while usable; owned (MemoryManager)
    bool fragmentFailed = false;
    int attributeCount = 0;
    const char* const* attributeNames = nullptr;
    int programIndex = -1;
    int baseTextureStage = 0;
    // Uniform table indexes, -1 when the program lacks the uniform.
    int uMatrices = 0;
    int uLightsDirection = 0;
    int uLightsPosRange = 0;
    int uLightsColour = 0;
    int uAmbientColour = 0;
    int uLightingEnabled = 0;
};

extern Shader* g_CurrentShader;

bool Shader_Load(Shader* shader);
void Shader_Set(Shader* shader);
// Index into the program's uniform table, or -1.
int Shader_GetUniform(Shader* shader, const char* name);
// Stage of the named sampler, or -1.
int Shader_GetSamplerIndex(Shader* shader, const char* name);

// Setters on the current shader by uniform table index; false without a GL call for a bad index
// or no current shader.
bool Shader_SetUniformI(int index, int count, double x, double y, double z, double w);
bool Shader_SetUniformF(int index, int count, double x, double y, double z, double w);
bool Shader_SetUniformIArray(int index, int count, const int* values);
bool Shader_SetUniformFArray(int index, int count, const float* values);
bool Shader_SetUniformMatrix(int index, int count, const float* m);
