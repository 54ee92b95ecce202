// Every linked GLSL program: compiling and linking with readable errors, the uniform and sampler
// tables, attributes bound by name, the current and the requested program, and the uniform
// setters. Programs are addressed by their index, which other records keep; indexes are never
// reused before shutdown. The built-in programs that draw when no game shader is current are
// generated and selected here too.
#pragma once

#include <cstdint>

// One active non-sampler uniform.
struct ShaderUniform {
    char* name = nullptr;
    int location = -1;
    int type = 0;
    int components = 1;  // per row
    int rows = 1;        // 2, 3 or 4 for the matrix types
    int floatsPerElement = 1;
    int arraySize = 1;
};

// One active sampler2D; its position in the table is its stage.
struct ShaderSampler {
    char* name = nullptr;
    int location = -1;
    int stage = 0;
};

struct ShaderProgram {
    // GL names: -1 once deleted, 0 when creation failed.
    int vertexShader = 0;
    int fragmentShader = 0;
    int program = 0;
    char* vertexSource = nullptr;
    char* fragmentSource = nullptr;

    ShaderSampler* samplers = nullptr;
    int samplerCount = 0;

    // Locations of the fixed attribute names, -1 when absent.
    int inPosition = -1;
    int inNormal = -1;
    int inTextureCoord = -1;
    int inColour = -1;

    // A game shader's declared attributes (parallel arrays); count 0 for built-in programs. The
    // names are kept so a relink can ask the driver for the locations again.
    int attributeCount = 0;
    char** attributeNames = nullptr;
    int* attributeLocations = nullptr;
    int* attributeUsages = nullptr;
    int* attributeUsageIndices = nullptr;

    // Locations of the fixed uniform names, -1 when absent.
    int uMatrices = -1;
    int uBaseTexture = -1;
    int uLightingEnabled = -1;
    int uVSFogEnabled = -1;
    int uFogStart = -1;
    int uRcpFogRange = -1;
    int uPSFogEnabled = -1;
    int uFogColour = -1;
    int uAlphaTestEnabled = -1;
    int uAlphaRefValue = -1;
    int uAmbientColour = -1;
    int uDirLightsDir = -1;
    int uDirLightsColour = -1;
    int uPointLightsPosRange = -1;
    int uPointLightsColour = -1;

    ShaderUniform* uniforms = nullptr;
    int uniformCount = 0;

    // The matrix stamp last uploaded to tk_Matrices (-1: never).
    int matrixStamp = -1;
};

// Compiles and links a program; its index, or -1. `errorText` (may be null) receives an allocated
// copy of the log (free with MemoryManager::Free); `fragmentFailed` (may be null) is set only on
// failure: true when the fragment shader did not compile.
int ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                                bool* fragmentFailed, int attributeCount, const char* const* attributeNames);
// Null outside 0 .. count - 1.
ShaderProgram* ShaderManager_GetProgram(int index);
int ShaderManager_ProgramCount();
// glUseProgram only when the name differs from the one last used.
void ShaderManager_UseProgram(int glProgram);
// Asks for `index` (-1: none) to become current at the next flush.
void ShaderManager_RequestProgram(int index);
// Makes the requested program current; the batch flush calls it last.
void ShaderManager_ApplyRequest();
// Set while a requested program waits for the next flush; inline for the batch's append test.
extern bool g_ShaderRequestPending;
inline bool ShaderManager_RequestPending() {
    return g_ShaderRequestPending;
}
// Index of the current game shader's program, -1 for none.
int ShaderManager_CurrentIndex();
void ShaderManager_FreeAll();
// Graphics shutdown: unbinds and deletes every GL program and shader object, keeping the records.
void ShaderManager_DeleteGLObjects();
// Graphics start: links again every record whose GL objects were deleted, then binds the current
// program again.
void ShaderManager_RelinkAll();
// Uploads `count` matrices to the program's `tk_Matrices` array, when it has one.
void ShaderManager_UploadMatrices(int index, const float* matrices, int count);

// Uploads to the bound program. A location of -1, null data or a count below 1 uploads nothing;
// the integer and matrix forms flush the vertex batch first.
void ShaderManager_SetUniformF(int location, int components, int count, const float* v);
void ShaderManager_SetUniformI(int location, int components, int count, const int* v);
void ShaderManager_SetUniformMatrix(int location, int rows, int count, const float* m);

// Usage of a declared attribute name: 1 position, 2 colour, 3 normal, 4 texture coordinate.
int ShaderManager_UsageFromName(const char* name);

// Builds the built-in programs (graphics start); a family already built is kept.
void Graphics_GenerateBuiltinShaders();
// Their records are gone (the manager freed every program): the ids become -1.
void Graphics_ForgetBuiltinShaders();
// The program a draw of `layout` uses, made current with its state uniforms uploaded and its
// attribute arrays enabled; null when no program can draw the layout.
ShaderProgram* Graphics_SelectProgram(int layout);

// Built-in program ids, -1 until generated.
enum BuiltinShaderFamily : int {
    kBuiltinTextured = 0,
    kBuiltinUnlitNormal = 1,
    kBuiltinLit = 2,
    kBuiltinColour = 3,
};
int Graphics_BuiltinProgram(BuiltinShaderFamily family, int variant);

// The light state behind the lit programs. Colours are 0x00BBGGRR words; alpha is always 1.
void Graphics_SetAmbientLight(uint32_t colour);
void Graphics_DefineDirectionalLight(int index, uint32_t colour, float dx, float dy, float dz);
void Graphics_DefinePointLight(int index, uint32_t colour, float x, float y, float z, float range);
void Graphics_EnableLight(int index, bool enable);
// Restores the start-up light state.
void Graphics_ResetLights();

struct LightSlots {
    int slots = 1;       // S
    int lightClass = 0;  // k
    float ambient[4];
    float dirVector[8][4];
    float dirColour[8][4];
    float pointVector[8][4];
    float pointColour[8][4];
};
// What a lit program receives: the enabled lights placed into their slots, the rest filler.
void Graphics_BuildLightSlots(LightSlots* out);
