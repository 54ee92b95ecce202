// Linked GLSL programs, which one is current and which one is requested for the next flush, and
// the built-in programs that draw when no game shader is current.
// Interim: two fixed programs (ColourVertex and TexturedVertex, positions taken as clip
// coordinates) and the request flag, until the shader manager and the built-in shaders land.
#pragma once

struct ShaderProgram {
    int vertexShader = 0;
    int fragmentShader = 0;
    int program = 0;
    int samplerCount = 0;
    // Locations of the fixed attribute names, -1 when absent.
    int inPosition = -1;
    int inNormal = -1;
    int inTextureCoord = -1;
    int inColour = -1;
    // A game shader's declared attributes (parallel arrays); count 0 for built-in programs.
    int attributeCount = 0;
    int* attributeLocations = nullptr;
    int* attributeUsages = nullptr;
    int* attributeUsageIndices = nullptr;
};

// Compiles and links a program; its index, or -1.
int ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                                bool* fragmentFailed, int attributeCount, const char* const* attributeNames);
ShaderProgram* ShaderManager_GetProgram(int index);
void ShaderManager_UseProgram(int glProgram);
// Asks for `index` (-1: none) to become current at the next flush.
void ShaderManager_RequestProgram(int index);
// Makes the requested program current; the batch flush calls it last.
void ShaderManager_ApplyRequest();
bool ShaderManager_RequestPending();
// Index of the current game shader's program, -1 for none.
int ShaderManager_CurrentIndex();
void ShaderManager_FreeAll();
// Graphics shutdown: unbinds and deletes every GL program and shader object, keeping the records.
void ShaderManager_DeleteGLObjects();
// Graphics start: binds the current program again (interim: programs whose GL objects were
// deleted are not linked again; they stop being current).
void ShaderManager_RelinkAll();
// Uploads `count` matrices to the program's `tk_Matrices` array, when it has one.
void ShaderManager_UploadMatrices(int index, const float* matrices, int count);

// Builds the built-in programs (graphics start).
void Graphics_GenerateBuiltinShaders();
// The program a draw of `layout` uses, made current with its attribute arrays enabled; null when
// no program can draw the layout.
ShaderProgram* Graphics_SelectProgram(int layout);
