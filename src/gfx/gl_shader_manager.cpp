#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/gl_draw.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_format.h"

namespace {

ShaderProgram** g_Programs = nullptr;
int g_ProgramCount = 0;
int g_CurrentIndex = -1;
int g_RequestedIndex = -1;
bool g_RequestPending = false;
int g_LastUsedGLProgram = 0;

int g_ColourProgram = -1;
int g_TexturedProgram = -1;

// Reads a shader's or program's log into a new block.
char* ReadLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) length = 1024;
    auto* log =
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, true));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    return log;
}

GLuint Compile(GLenum type, const char* source, char** errorText) {
    const GLuint shader = glCreateShader(type);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char* log = ReadLog(shader, false);
    DebugConsole().Output("Error compiling shader:\n%s\n", log);
    DebugConsole().Output("\n%s\n", source);
    if (errorText)
        *errorText = log;
    else
        MemoryManager::Free(log);
    glDeleteShader(shader);
    return 0;
}

constexpr const char* kColourNames[] = {"in_Colour", "in_Color"};

int UsageFromName(const char* name) {
    if (std::strcmp(name, "in_Position") == 0) return kUsagePosition;
    if (std::strcmp(name, "in_Normal") == 0) return kUsageNormal;
    for (const char* prefix : kColourNames) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) != 0) continue;
        const char* rest = name + n;
        if (*rest == '\0') return kUsageColour;
        char* end = nullptr;
        const long number = std::strtol(rest, &end, 10);
        if (*end == '\0' && rest[0] >= '0' && rest[0] <= '9' && number <= 16) return kUsageColour;
    }
    return kUsageTextureCoord;
}

int* NewInts(int count) {
    return static_cast<int*>(
        MemoryManager::Alloc(sizeof(int) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

void CountSamplers(ShaderProgram* record) {
    const GLuint program = static_cast<GLuint>(record->program);
    glUseProgram(program);
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    const GLint base = glGetUniformLocation(program, "tk_BaseTexture");
    int next = base >= 0 ? 1 : 0;
    for (GLint i = 0; i < active; ++i) {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) continue;
        const GLint location = glGetUniformLocation(program, name);
        const int stage = location == base ? 0 : next++;
        glUniform1i(location, stage);
        ++record->samplerCount;
    }
    glUseProgram(static_cast<GLuint>(g_LastUsedGLProgram));
}

void FreeRecord(ShaderProgram* record) {
    if (record->program > 0) glDeleteProgram(static_cast<GLuint>(record->program));
    if (record->vertexShader > 0) glDeleteShader(static_cast<GLuint>(record->vertexShader));
    if (record->fragmentShader > 0) glDeleteShader(static_cast<GLuint>(record->fragmentShader));
    MemoryManager::Free(record->attributeLocations);
    MemoryManager::Free(record->attributeUsages);
    MemoryManager::Free(record->attributeUsageIndices);
    record->~ShaderProgram();
    MemoryManager::Free(record);
}

constexpr const char* kColourVertex =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec4 in_Colour;\n"
    "varying vec4 v_vColour;\n"
    "void main() {\n"
    "    gl_Position = vec4(in_Position, 1.0);\n"
    "    gl_PointSize = 1.0;\n"
    "    v_vColour = in_Colour;\n"
    "}\n";
constexpr const char* kColourFragment =
    "#version 120\n"
    "varying vec4 v_vColour;\n"
    "void main() { gl_FragColor = v_vColour; }\n";
constexpr const char* kTexturedVertex =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec2 in_TextureCoord;\n"
    "attribute vec4 in_Colour;\n"
    "varying vec2 v_vTexcoord;\n"
    "varying vec4 v_vColour;\n"
    "void main() {\n"
    "    gl_Position = vec4(in_Position, 1.0);\n"
    "    gl_PointSize = 1.0;\n"
    "    v_vColour = in_Colour;\n"
    "    v_vTexcoord = in_TextureCoord;\n"
    "}\n";
constexpr const char* kTexturedFragment =
    "#version 120\n"
    "uniform sampler2D tk_BaseTexture;\n"
    "varying vec2 v_vTexcoord;\n"
    "varying vec4 v_vColour;\n"
    "void main() { gl_FragColor = v_vColour * texture2D(tk_BaseTexture, v_vTexcoord); }\n";

}  // namespace

int ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                                bool* fragmentFailed, int attributeCount, const char* const* attributeNames) {
    if (!vertexSource || !*vertexSource || !fragmentSource || !*fragmentSource) return -1;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, errorText);
    if (!vs) {
        if (fragmentFailed) *fragmentFailed = false;
        return -1;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, errorText);
    if (!fs) {
        if (fragmentFailed) *fragmentFailed = true;
        glDeleteShader(vs);
        return -1;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char* log = ReadLog(program, true);
        DebugConsole().Output("Error linking program:\n%s\n", log);
        if (errorText)
            *errorText = log;
        else
            MemoryManager::Free(log);
        if (fragmentFailed) *fragmentFailed = false;
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return -1;
    }

    auto* record = new (MemoryManager::Alloc(sizeof(ShaderProgram), __FILE__, __LINE__, true)) ShaderProgram;
    record->vertexShader = static_cast<int>(vs);
    record->fragmentShader = static_cast<int>(fs);
    record->program = static_cast<int>(program);
    record->inPosition = glGetAttribLocation(program, "in_Position");
    record->inNormal = glGetAttribLocation(program, "in_Normal");
    record->inTextureCoord = glGetAttribLocation(program, "in_TextureCoord");
    record->inColour = glGetAttribLocation(program, "in_Colour");
    CountSamplers(record);
    if (attributeCount > 0 && attributeNames) {
        record->attributeCount = attributeCount;
        record->attributeLocations = NewInts(attributeCount);
        record->attributeUsages = NewInts(attributeCount);
        record->attributeUsageIndices = NewInts(attributeCount);
        for (int i = 0; i < attributeCount; ++i) {
            const char* name = attributeNames[i] ? attributeNames[i] : "";
            record->attributeLocations[i] = glGetAttribLocation(program, name);
            record->attributeUsages[i] = UsageFromName(name);
            for (int j = 0; j < i; ++j)
                if (record->attributeUsages[j] == record->attributeUsages[i])
                    ++record->attributeUsageIndices[i];
        }
    }

    g_Programs = static_cast<ShaderProgram**>(MemoryManager::ReAlloc(
        g_Programs, sizeof(ShaderProgram*) * static_cast<size_t>(g_ProgramCount + 1), __FILE__, __LINE__));
    g_Programs[g_ProgramCount] = record;
    return g_ProgramCount++;
}

ShaderProgram* ShaderManager_GetProgram(int index) {
    return index >= 0 && index < g_ProgramCount ? g_Programs[index] : nullptr;
}

void ShaderManager_UseProgram(int glProgram) {
    if (glProgram == g_LastUsedGLProgram) return;
    glUseProgram(static_cast<GLuint>(glProgram));
    g_LastUsedGLProgram = glProgram;
}

void ShaderManager_RequestProgram(int index) {
    if (index == g_RequestedIndex) return;
    g_RequestPending = index != g_CurrentIndex;
    g_RequestedIndex = index;
}

void ShaderManager_ApplyRequest() {
    if (!g_RequestPending) return;
    if (ShaderProgram* program = ShaderManager_GetProgram(g_RequestedIndex)) {
        g_CurrentIndex = g_RequestedIndex;
        ShaderManager_UseProgram(program->program);
    } else {
        g_CurrentIndex = -1;
    }
    g_RequestPending = false;
}

bool ShaderManager_RequestPending() {
    return g_RequestPending;
}

int ShaderManager_CurrentIndex() {
    return g_CurrentIndex;
}

void ShaderManager_FreeAll() {
    if (g_LastUsedGLProgram != 0) glUseProgram(0);
    g_LastUsedGLProgram = 0;
    for (int i = 0; i < g_ProgramCount; ++i) FreeRecord(g_Programs[i]);
    MemoryManager::Free(g_Programs);
    g_Programs = nullptr;
    g_ProgramCount = 0;
    g_CurrentIndex = g_RequestedIndex = -1;
    g_RequestPending = false;
    g_ColourProgram = g_TexturedProgram = -1;
}

void ShaderManager_DeleteGLObjects() {
    glUseProgram(0);
    g_LastUsedGLProgram = 0;
    for (int i = 0; i < g_ProgramCount; ++i) {
        ShaderProgram* record = g_Programs[i];
        if (record->program > 0) glDeleteProgram(static_cast<GLuint>(record->program));
        if (record->vertexShader > 0) glDeleteShader(static_cast<GLuint>(record->vertexShader));
        if (record->fragmentShader > 0) glDeleteShader(static_cast<GLuint>(record->fragmentShader));
        record->program = record->vertexShader = record->fragmentShader = -1;
    }
}

void ShaderManager_RelinkAll() {
    ShaderProgram* current = ShaderManager_GetProgram(g_CurrentIndex);
    if (current && current->program > 0) {
        g_LastUsedGLProgram = -1;
        ShaderManager_UseProgram(current->program);
    } else {
        g_CurrentIndex = -1;
    }
    g_RequestPending = g_RequestedIndex != g_CurrentIndex;
}

void ShaderManager_UploadMatrices(int index, const float* matrices, int count) {
    ShaderProgram* program = ShaderManager_GetProgram(index);
    if (!program || program->program <= 0) return;
    const GLint location = glGetUniformLocation(static_cast<GLuint>(program->program), "tk_Matrices");
    if (location < 0) return;
    ShaderManager_UseProgram(program->program);
    glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

void Graphics_GenerateBuiltinShaders() {
    if (g_TexturedProgram < 0)
        g_TexturedProgram =
            ShaderManager_CreateProgram(kTexturedVertex, kTexturedFragment, nullptr, nullptr, 0, nullptr);
    if (g_ColourProgram < 0)
        g_ColourProgram =
            ShaderManager_CreateProgram(kColourVertex, kColourFragment, nullptr, nullptr, 0, nullptr);
}

ShaderProgram* Graphics_SelectProgram(int layout) {
    Graphics_ClearEnabledAttributes();
    uint32_t usages = 0;  // bit u for each usage the layout carries
    if (layout & kVertexFormatIdBit) {
        if (const VertexFormat* format = VertexFormat_Find(layout)) usages = format->usageMask & 0x1e;
    } else if (layout == 16) {
        usages = 1u << kUsagePosition | 1u << kUsageColour;
    } else if (layout == 24) {
        usages = 1u << kUsagePosition | 1u << kUsageColour | 1u << kUsageTextureCoord;
    } else {
        usages = 0x1e;
    }

    ShaderProgram* program = ShaderManager_GetProgram(g_CurrentIndex);
    if (!program) {
        const uint32_t textured = 1u << kUsagePosition | 1u << kUsageColour | 1u << kUsageTextureCoord;
        const uint32_t coloured = 1u << kUsagePosition | 1u << kUsageColour;
        if (usages == textured)
            program = ShaderManager_GetProgram(g_TexturedProgram);
        else if (usages == coloured)
            program = ShaderManager_GetProgram(g_ColourProgram);
        if (!program) return nullptr;
        ShaderManager_UseProgram(program->program);
    }

    const VertexFormat* format = (layout & kVertexFormatIdBit) ? VertexFormat_Find(layout) : nullptr;
    if (format && program->attributeCount > 0) {
        for (int i = 0; i < program->attributeCount; ++i) {
            if (program->attributeLocations[i] < 0) continue;
            for (int e = 0; e < format->elementCount; ++e) {
                if (format->elements[e].usage == static_cast<uint32_t>(program->attributeUsages[i]) &&
                    format->glElements[e].usageIndex == program->attributeUsageIndices[i]) {
                    Graphics_EnableAttribute(program->attributeLocations[i]);
                    break;
                }
            }
        }
    } else {
        const int byUsage[4][2] = {{kUsagePosition, program->inPosition},
                                   {kUsageNormal, program->inNormal},
                                   {kUsageColour, program->inColour},
                                   {kUsageTextureCoord, program->inTextureCoord}};
        for (const auto& [usage, location] : byUsage)
            if ((usages & (1u << usage)) && location >= 0) Graphics_EnableAttribute(location);
    }
    return program;
}
