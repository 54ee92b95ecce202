// A game's shaders: the records read from the "SHDR" chunk, compiled at load; the pending and the
// current shader and the step that makes the pending one current and feeds it the engine's
// matrices and lights; the uniform setters of the shader built-ins. Ids are positions in the
// table, valid until the chunk is read again. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct Shader {
    int id = 0;
    const char* name = nullptr;
    int type = 0;  // the entry's type word without bit 31
    // Texts and blocks point into the game data. Only the GLSL pair is read here; the other
    // source texts (entry words 2, 3, 6..9) and the extension blocks are kept as they are.
    const char* vertexSource = nullptr;
    const char* fragmentSource = nullptr;
    const char* otherSources[6] = {};
    const void* dataBlocks[4] = {};
    int dataBlockSizes[4] = {};
    const void* furtherData[2] = {};
    char* errorText = nullptr;  // null while usable; owned (MemoryManager)
    bool fragmentFailed = false;
    int attributeCount = 0;
    const char** attributeNames = nullptr;  // owned by the table; entries point into the game data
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

struct ShaderTable {
    int count = 0;
    Shader** items = nullptr;
};
extern ShaderTable g_ShaderTable;

// Null for none. The change-pending flag is set while the pending shader differs from the current.
extern Shader* g_PendingShader;
extern Shader* g_CurrentShader;
extern bool g_ShaderChangePending;

struct GameDataChunk;
class GameDataImage;
// Frees the earlier records, then reads, creates and compiles every entry. False (error set) for an
// entry that does not fit the file; a shader that fails to compile keeps its id.
bool Shader_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Frees every record and forgets the selection.
void Shader_FreeAll();
void Shader_RegisterWithLoader();

// Appends a record with the next id; `attributeNames` is copied.
Shader* Shader_Create(const Shader& fields, int attributeCount, const char* const* attributeNames);
bool Shader_Exists(int id);
// Null for an id that names no shader.
Shader* Shader_Get(int id);
// The first shader of exactly that name, -1 for none.
int Shader_Find(const char* name);
// "<undefined>" for an id that names no shader.
const char* Shader_GetName(int id);
// Nothing reaches GL until Shader_Apply.
void Shader_SetPending(Shader* shader);
// Makes the pending shader current and uploads the engine's matrices and lights to it.
void Shader_Apply();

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
// Floats the current shader's uniform holds in all its elements; 0 for a bad index.
int Shader_UniformCapacity(int index);
