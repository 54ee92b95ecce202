// Owns the program records: compiles and links them, reflects their uniforms and samplers into
// tables, and tracks which one is in use. A program is known outside by its index in g_Programs,
// and records stay there until ShaderManager_FreeAll, so an index keeps its meaning even while the
// GL objects are deleted and relinked. Selecting is done in two steps:
// ShaderManager_RequestProgram notes an index and ShaderManager_ApplyRequest makes it current.
// Each record keeps its sources and attribute list so that Link can rebuild it. After
// ShaderManager_DeleteGLObjects, ShaderManager_RelinkAll must run before the programs can be used
// again.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"
#include "gfx/vertex_format.h"

bool g_ShaderRequestPending = false;

namespace {

// An array of pointers to separately allocated records: growing it may move the array, but
// pointers to the records stay valid.
ShaderProgram** g_Programs = nullptr;
int g_ProgramCount = 0;
// This and g_RequestedIndex are record indices, with -1 for none.
int g_CurrentIndex = -1;
int g_RequestedIndex = -1;
// A GL program name, unlike the two indices above. It mirrors the GL binding so that
// ShaderManager_UseProgram can skip repeated binds; code that calls glUseProgram directly has to
// update it as well.
int g_LastUsedGLProgram = 0;

constexpr GLsizei kNameBuffer = 128;
constexpr const char* kNoShaderObject = "Could not create GL shader object\n";
constexpr const char* kNoProgramObject = "Could not create GL program object\n";

// The copy comes from MemoryManager, so whoever holds it releases it with MemoryManager::Free.
char* CopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

// The caller receives its own copy and has to free it. That lets constant messages and temporary
// logs go through the same path. With a null errorText nothing is allocated.
void GiveError(char** errorText, const char* text) {
    if (!errorText) return;
    DebugConsole().Output("Copying error %s\n", text);
    *errorText = CopyText(text);
}

// Reads a shader's or program's log into a new block.
char* ReadLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminator, so 1 or less means no text is announced; a
    // 1024-byte buffer is used then in case the driver still has something to write.
    if (length <= 1) length = 1024;
    auto* log =
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, true));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    return log;
}

// Returns 0 on failure, with no shader object left behind. The log is printed together with the
// source, copied for the caller, then freed here.
GLuint Compile(GLenum type, const char* source, char** errorText) {
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        GiveError(errorText, kNoShaderObject);
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char* log = ReadLog(shader, false);
    DebugConsole().Output("Error compiling shader:\n%s\n", log);
    DebugConsole().Output("\n%s\n", source);
    GiveError(errorText, log);
    MemoryManager::Free(log);
    glDeleteShader(shader);
    return 0;
}

int* NewInts(int count) {
    return static_cast<int*>(
        MemoryManager::Alloc(sizeof(int) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

bool StartsWithNumberUpTo16(const char* rest) {
    if (*rest == '\0') return true;
    if (rest[0] < '0' || rest[0] > '9') return false;
    if (rest[1] == '\0') return true;
    // Accepts 10 to 16 and nothing longer: "16" passes, while "17", "07" and "1a" do not. The
    // tests run left to right, so no character past the terminator is read.
    return rest[0] == '1' && rest[1] >= '0' && rest[1] <= '6' && rest[2] == '\0';
}

// For matrix types the case sets rows and falls through to the vector of the same width, so
// GL_FLOAT_MAT3 gives 3 components and 3 rows. Scalars and vectors keep 1 row, which is how
// IsMatrix tells them apart. Types without a case count as four components.
void ComponentsOf(GLenum type, int* components, int* rows) {
    *rows = 1;
    switch (type) {
        case GL_FLOAT:
        case GL_INT:
        case GL_BOOL:
            *components = 1;
            return;
        case GL_FLOAT_MAT2:
            *rows = 2;
            [[fallthrough]];
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
            *components = 2;
            return;
        case GL_FLOAT_MAT3:
            *rows = 3;
            [[fallthrough]];
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
            *components = 3;
            return;
        case GL_FLOAT_MAT4:
            *rows = 4;
            [[fallthrough]];
        default:
            *components = 4;
            return;
    }
}

// Also resets the pointers and counts, because BuildTables appends from the current counts and a
// second call must find nothing left to free.
void FreeTables(ShaderProgram* record) {
    for (int i = 0; i < record->samplerCount; ++i) MemoryManager::Free(record->samplers[i].name);
    for (int i = 0; i < record->uniformCount; ++i) MemoryManager::Free(record->uniforms[i].name);
    MemoryManager::Free(record->samplers);
    MemoryManager::Free(record->uniforms);
    record->samplers = nullptr;
    record->uniforms = nullptr;
    record->samplerCount = record->uniformCount = 0;
}

// Uniform and sampler tables; samplers get their stages here.
void BuildTables(ShaderProgram* record) {
    const GLuint program = static_cast<GLuint>(record->program);
    // glUniform1i below writes to the bound program, so this one has to be bound while the sampler
    // stages are assigned.
    glUseProgram(program);
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    int samplers = 0;
    int uniforms = 0;
    bool haveBase = false;
    // The first pass counts, to size both tables, and finds out whether tk_BaseTexture is present.
    // That must be known before any stage is given out, since GL may list it after other samplers.
    for (GLint i = 0; i < active; ++i) {
        char name[kNameBuffer];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), kNameBuffer, &length, &size, &type, name);
        if (type == GL_SAMPLER_2D) {
            ++samplers;
            if (std::strcmp(name, "tk_BaseTexture") == 0) haveBase = true;
        } else if (type != GL_SAMPLER_CUBE) {
            ++uniforms;
        }
    }
    record->samplers = static_cast<ShaderSampler*>(MemoryManager::Alloc(
        sizeof(ShaderSampler) * static_cast<size_t>(samplers), __FILE__, __LINE__, true));
    record->uniforms = static_cast<ShaderUniform*>(MemoryManager::Alloc(
        sizeof(ShaderUniform) * static_cast<size_t>(uniforms), __FILE__, __LINE__, true));
    // Stage 0 is reserved for tk_BaseTexture if the program has it. Samplers listed as A,
    // tk_BaseTexture, B get stages 1, 0 and 2; without the base texture, A and B get 0 and 1.
    int nextStage = haveBase ? 1 : 0;
    for (GLint i = 0; i < active; ++i) {
        char name[kNameBuffer];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), kNameBuffer, &length, &size, &type, name);
        // Ends the name within the buffer: the last index that can be written is 127.
        name[length < kNameBuffer ? length : kNameBuffer - 1] = '\0';
        const GLint location = glGetUniformLocation(program, name);
        if (type == GL_SAMPLER_2D) {
            const int stage = std::strcmp(name, "tk_BaseTexture") == 0 ? 0 : nextStage++;
            // The stage doubles as the table index. Stages run from 0 without gaps, so the table
            // is filled completely although not in listing order.
            ShaderSampler& s = record->samplers[stage];
            s.name = CopyText(name);
            s.location = location;
            s.stage = stage;
            glUniform1i(location, stage);
            ++record->samplerCount;
        } else if (type != GL_SAMPLER_CUBE) {
            ShaderUniform& u = record->uniforms[record->uniformCount++];
            u.name = CopyText(name);
            u.location = location;
            u.type = static_cast<int>(type);
            ComponentsOf(type, &u.components, &u.rows);
            // Floats in one array element: 16 for a mat4, 3 for a vec3. The array setters divide
            // by this to count matrices.
            u.floatsPerElement = u.components * u.rows;
            u.arraySize = size;
        }
    }
    // Leaves GL with no program bound and brings the mirror into line. Without the second
    // assignment, ShaderManager_UseProgram could skip a bind that is really needed.
    glUseProgram(0);
    g_LastUsedGLProgram = 0;
}

// Locations of the fixed names and of a declared attribute list; the usages are worked out once.
void LookUpNames(ShaderProgram* record) {
    const GLuint program = static_cast<GLuint>(record->program);
    record->inPosition = glGetAttribLocation(program, "in_Position");
    record->inNormal = glGetAttribLocation(program, "in_Normal");
    record->inTextureCoord = glGetAttribLocation(program, "in_TextureCoord");
    record->inColour = glGetAttribLocation(program, "in_Colour");
    // Pairs a member of ShaderProgram with the uniform name whose location it receives, so one
    // loop fills them all.
    struct Fixed {
        int ShaderProgram::*field;
        const char* name;
    };
    static constexpr Fixed kUniforms[] = {
        {&ShaderProgram::uMatrices, "tk_Matrices"},
        {&ShaderProgram::uBaseTexture, "tk_BaseTexture"},
        {&ShaderProgram::uLightingEnabled, "tk_LightingEnabled"},
        {&ShaderProgram::uVSFogEnabled, "tk_VS_FogEnabled"},
        {&ShaderProgram::uFogStart, "tk_FogStart"},
        {&ShaderProgram::uRcpFogRange, "tk_RcpFogRange"},
        {&ShaderProgram::uPSFogEnabled, "tk_PS_FogEnabled"},
        {&ShaderProgram::uFogColour, "tk_FogColour"},
        {&ShaderProgram::uAlphaTestEnabled, "tk_AlphaTestEnabled"},
        {&ShaderProgram::uAlphaRefValue, "tk_AlphaRefValue"},
        {&ShaderProgram::uAmbientColour, "u_LightEnv.ambientcol"},
        {&ShaderProgram::uDirLightsDir, "u_LightEnv.m_dirLights_dir"},
        {&ShaderProgram::uDirLightsColour, "u_LightEnv.m_dirLights_diffusecol"},
        {&ShaderProgram::uPointLightsPosRange, "u_LightEnv.m_pointLights_posrange"},
        {&ShaderProgram::uPointLightsColour, "u_LightEnv.m_pointLights_diffusecol"},
    };
    // A name the program does not use gives -1, which the upload code checks for before writing.
    for (const Fixed& f : kUniforms) record->*f.field = glGetUniformLocation(program, f.name);
    for (int i = 0; i < record->attributeCount; ++i)
        record->attributeLocations[i] = glGetAttribLocation(program, record->attributeNames[i]);
}

void SetAttributeList(ShaderProgram* record, int count, const char* const* names) {
    if (count <= 0 || !names) return;
    record->attributeCount = count;
    record->attributeNames = static_cast<char**>(
        MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    record->attributeLocations = NewInts(count);
    record->attributeUsages = NewInts(count);
    record->attributeUsageIndices = NewInts(count);
    for (int i = 0; i < count; ++i) {
        record->attributeNames[i] = CopyText(names[i] ? names[i] : "");
        record->attributeUsages[i] = ShaderManager_UsageFromName(record->attributeNames[i]);
        // The usage index counts earlier attributes of the same usage. The names in_Colour0,
        // in_TextureCoord, in_Colour1 get indices 0, 0 and 1. Counting is done in place, so the
        // ints from NewInts have to start at zero.
        for (int j = 0; j < i; ++j)
            if (record->attributeUsages[j] == record->attributeUsages[i]) ++record->attributeUsageIndices[i];
    }
}

// Leaves -1 in all three fields, the mark by which ShaderManager_RelinkAll recognises a record to
// rebuild. Sources, names and tables are kept.
void DeleteGLObjects(ShaderProgram* record) {
    if (record->program > 0) glDeleteProgram(static_cast<GLuint>(record->program));
    if (record->vertexShader > 0) glDeleteShader(static_cast<GLuint>(record->vertexShader));
    if (record->fragmentShader > 0) glDeleteShader(static_cast<GLuint>(record->fragmentShader));
    record->program = record->vertexShader = record->fragmentShader = -1;
}

void FreeRecord(ShaderProgram* record) {
    DeleteGLObjects(record);
    FreeTables(record);
    MemoryManager::Free(record->vertexSource);
    MemoryManager::Free(record->fragmentSource);
    for (int i = 0; i < record->attributeCount; ++i) MemoryManager::Free(record->attributeNames[i]);
    MemoryManager::Free(record->attributeNames);
    MemoryManager::Free(record->attributeLocations);
    MemoryManager::Free(record->attributeUsages);
    MemoryManager::Free(record->attributeUsageIndices);
    // The record was built with placement new in memory from MemoryManager, so its destructor is
    // called by hand before the block is returned.
    record->~ShaderProgram();
    MemoryManager::Free(record);
}

// Compiles and links the record's sources into its GL names and fills its tables.
bool Link(ShaderProgram* record, char** errorText, bool* fragmentFailed) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, record->vertexSource, errorText);
    if (!vs) {
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, record->fragmentSource, errorText);
    if (!fs) {
        if (fragmentFailed) *fragmentFailed = true;
        glDeleteShader(vs);
        return false;
    }
    const GLuint program = glCreateProgram();
    if (program == 0) {
        GiveError(errorText, kNoProgramObject);
        if (fragmentFailed) *fragmentFailed = false;
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char* log = ReadLog(program, true);
        DebugConsole().Output("Error linking program:\n%s\n", log);
        GiveError(errorText, log);
        MemoryManager::Free(log);
        if (fragmentFailed) *fragmentFailed = false;
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    record->vertexShader = static_cast<int>(vs);
    record->fragmentShader = static_cast<int>(fs);
    record->program = static_cast<int>(program);
    // A newly linked program has none of the uniform values set earlier. Resetting the stamp makes
    // it differ from the current matrix stamp, so Graphics_SelectProgram uploads the matrices
    // again.
    record->matrixStamp = -1;
    LookUpNames(record);
    // On a relink the record still holds its old tables. They are freed first because BuildTables
    // would otherwise overwrite the pointers and carry on from the old counts.
    FreeTables(record);
    BuildTables(record);
    return true;
}

}  // namespace

// Position and normal must match exactly, while colour may carry a number from 0 to 16 in either
// spelling. Everything else counts as a texture coordinate: in_Colour3 is a colour, but
// in_Colour17 and in_ColourMap are not.
int ShaderManager_UsageFromName(const char* name) {
    if (!name) return kUsageTextureCoord;
    if (std::strcmp(name, "in_Position") == 0) return kUsagePosition;
    if (std::strcmp(name, "in_Normal") == 0) return kUsageNormal;
    for (const char* prefix : {"in_Colour", "in_Color"}) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) == 0 && StartsWithNumberUpTo16(name + n)) return kUsageColour;
    }
    return kUsageTextureCoord;
}

int ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                                bool* fragmentFailed, int attributeCount, const char* const* attributeNames) {
    // An empty or null source returns before anything is allocated, and errorText and
    // fragmentFailed are then left unwritten.
    if (!vertexSource || !*vertexSource || !fragmentSource || !*fragmentSource) return -1;
    // The record takes its own copies of the sources and names, so the caller's strings need not
    // outlive the call, and a later relink can work from the record alone.
    auto* record = new (MemoryManager::Alloc(sizeof(ShaderProgram), __FILE__, __LINE__, true)) ShaderProgram;
    record->vertexSource = CopyText(vertexSource);
    record->fragmentSource = CopyText(fragmentSource);
    SetAttributeList(record, attributeCount, attributeNames);
    // Read before Link, since BuildTables sets it to 0. A failed Link returns before BuildTables
    // and leaves the binding alone, so that path has nothing to restore.
    const int restore = g_LastUsedGLProgram;
    if (!Link(record, errorText, fragmentFailed)) {
        FreeRecord(record);
        return -1;
    }
    // Building the tables unbound the program; what was in use is bound again.
    ShaderManager_UseProgram(restore);

    g_Programs = static_cast<ShaderProgram**>(MemoryManager::ReAlloc(
        g_Programs, sizeof(ShaderProgram*) * static_cast<size_t>(g_ProgramCount + 1), __FILE__, __LINE__));
    g_Programs[g_ProgramCount] = record;
    return g_ProgramCount++;
}

// The bounds check lets -1 and other unknown indices yield null, which callers use as their test
// for no program.
ShaderProgram* ShaderManager_GetProgram(int index) {
    return index >= 0 && index < g_ProgramCount ? g_Programs[index] : nullptr;
}

int ShaderManager_ProgramCount() {
    return g_ProgramCount;
}

void ShaderManager_UseProgram(int glProgram) {
    if (glProgram == g_LastUsedGLProgram) return;
    // Negative names bind 0, the GL value for no program.
    glUseProgram(static_cast<GLuint>(glProgram < 0 ? 0 : glProgram));
    g_LastUsedGLProgram = glProgram;
}

// Going back to the current program before the request is applied cancels it: with 2 current,
// asking for 3 sets the flag and asking for 2 again clears it.
void ShaderManager_RequestProgram(int index) {
    if (index == g_RequestedIndex) return;
    g_ShaderRequestPending = index != g_CurrentIndex;
    g_RequestedIndex = index;
}

void ShaderManager_ApplyRequest() {
    if (!g_ShaderRequestPending) return;
    if (ShaderProgram* program = ShaderManager_GetProgram(g_RequestedIndex)) {
        g_CurrentIndex = g_RequestedIndex;
        ShaderManager_UseProgram(program->program);
    } else {
        // The GL binding is left as it is; Graphics_SelectProgram sees no current program and
        // binds a built-in one when it next needs it.
        g_CurrentIndex = -1;
    }
    g_ShaderRequestPending = false;
}

int ShaderManager_CurrentIndex() {
    return g_CurrentIndex;
}

void ShaderManager_FreeAll() {
    // Unbound first, because GL merely marks a program for deletion while it is in use.
    if (g_LastUsedGLProgram != 0) glUseProgram(0);
    g_LastUsedGLProgram = 0;
    for (int i = 0; i < g_ProgramCount; ++i) FreeRecord(g_Programs[i]);
    MemoryManager::Free(g_Programs);
    g_Programs = nullptr;
    g_ProgramCount = 0;
    g_CurrentIndex = g_RequestedIndex = -1;
    g_ShaderRequestPending = false;
    // The built-in ids are indices into the array just freed. If they were kept, they would refer
    // to whatever programs are created next, and Graphics_GenerateBuiltinShaders would take its
    // families as already made.
    Graphics_ForgetBuiltinShaders();
}

// The current index survives, so that ShaderManager_RelinkAll can bind the same record's new
// program afterwards.
void ShaderManager_DeleteGLObjects() {
    glUseProgram(0);
    g_LastUsedGLProgram = 0;
    for (int i = 0; i < g_ProgramCount; ++i) DeleteGLObjects(g_Programs[i]);
}

void ShaderManager_RelinkAll() {
    for (int i = 0; i < g_ProgramCount; ++i) {
        ShaderProgram* record = g_Programs[i];
        // The driver may place attributes differently on a new link, so their locations are
        // asked for again; the usages stay.
        if (record->program == -1 && !Link(record, nullptr, nullptr))
            record->program = record->vertexShader = record->fragmentShader = 0;
    }
    // Link leaves no program bound, so the current one is bound again once all records are done.
    // If it failed to relink, no program is current.
    ShaderProgram* current = ShaderManager_GetProgram(g_CurrentIndex);
    if (current && current->program > 0)
        ShaderManager_UseProgram(current->program);
    else
        g_CurrentIndex = -1;
    // A request that was still waiting is dropped: with 1 current and 3 requested, the request
    // goes back to 1.
    if (g_RequestedIndex != g_CurrentIndex) {
        g_RequestedIndex = g_CurrentIndex;
        g_ShaderRequestPending = false;
    }
}

// Binds the program before writing, as GL uniform calls act on the bound program, and leaves it
// bound. A record that is unlinked or has no tk_Matrices is skipped.
void ShaderManager_UploadMatrices(int index, const float* matrices, int count) {
    ShaderProgram* program = ShaderManager_GetProgram(index);
    if (!program || program->program <= 0 || program->uMatrices < 0) return;
    ShaderManager_UseProgram(program->program);
    // Called while matrices change, which has flushed already.
    if (matrices && count > 0) glUniformMatrix4fv(program->uMatrices, count, GL_FALSE, matrices);
}

// Here count is a number of elements, each of the given component count. Location -1 is accepted
// quietly, so callers may pass the location of a uniform the program lacks.
void ShaderManager_SetUniformF(int location, int components, int count, const float* v) {
    if (location == -1 || !v || count < 1 || components < 1 || components > 4) return;
    static const decltype(&glUniform1fv) kSetters[4] = {glUniform1fv, glUniform2fv, glUniform3fv,
                                                        glUniform4fv};
    kSetters[components - 1](location, count, v);
}

void ShaderManager_SetUniformI(int location, int components, int count, const int* v) {
    if (location == -1 || !v || count < 1) return;
    // Vertices already batched belong with the old value, so they are flushed before the uniform
    // changes.
    Graphics_FlushBatch();
    if (components < 1 || components > 4) return;
    static const decltype(&glUniform1iv) kSetters[4] = {glUniform1iv, glUniform2iv, glUniform3iv,
                                                        glUniform4iv};
    kSetters[components - 1](location, count, v);
}

void ShaderManager_SetUniformMatrix(int location, int rows, int count, const float* m) {
    if (location == -1 || !m || count < 1) return;
    Graphics_FlushBatch();
    if (rows < 2 || rows > 4) return;
    static const decltype(&glUniformMatrix2fv) kSetters[3] = {glUniformMatrix2fv, glUniformMatrix3fv,
                                                              glUniformMatrix4fv};
    // The table starts at 2x2, so 3 rows pick entry 1, glUniformMatrix3fv. GL_FALSE means the
    // floats are already in column-major order.
    kSetters[rows - 2](location, count, GL_FALSE, m);
}
