/*
 * Loads the game's shaders from the SHDR chunk, owns their records and carries out a change of
 * shader. Shader_LoadChunk empties the table, reads each entry, stores it with Shader_Create and
 * compiles it; the table position becomes the id used by the lookups. Selecting is split in two:
 * Shader_SetPending only notes the wish, and Shader_Apply binds the program and sends it the
 * engine's matrices and lights.
 */
#include <cstring>
#include <new>
#include <vector>

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/game_data_reader.h"
#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/matrix_light_builtins.h"
#include "gfx/shader.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"

ShaderTable g_ShaderTable;
Shader* g_PendingShader = nullptr;
// True while the selection differs from g_CurrentShader and Shader_Apply has yet to run.
bool g_ShaderChangePending = false;

namespace {

constexpr uint32_t kExtensionBit = 0x80000000u;
constexpr uint32_t kEntryWords = 11;  // name, type, eight sources, attribute count

char* CopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

// The name, source and attribute strings are left alone; only the attribute pointer array and the
// error text are freed with the record. The destructor is called by hand because Shader_Create
// builds the record with placement new.
void FreeRecord(Shader* shader) {
    MemoryManager::Free(shader->attributeNames);
    MemoryManager::Free(shader->errorText);
    shader->~Shader();
    MemoryManager::Free(shader);
}

// A block of `size` bytes at file offset `offset` (0: none); false when it leaves the image.
bool BlockInImage(const GameDataImage& image, uint32_t offset, uint32_t size) {
    // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10
    // and pass.
    return offset == 0 || uint64_t{offset} + size <= image.Size();
}

// One entry at payload position `at`: the record's fields, or false with the reader failed.
bool ReadEntry(const GameDataImage& image, ChunkReader& r, uint32_t at, Shader* s,
               std::vector<const char*>* attributes) {
    r.Seek(at);
    s->name = r.String("shader name");
    uint32_t type = r.U32();
    // The top bit is a flag and not part of the type: 0x80000001 is type 1 with extension data.
    const bool extended = (type & kExtensionBit) != 0;
    s->type = static_cast<int>(type & ~kExtensionBit);
    const char* sources[8];
    // In file order, sources 2 and 3 become the vertex and fragment source. The other six go to
    // otherSources without a gap, so source 4 lands at index 2.
    for (const char*& source : sources) source = r.String("shader source");
    s->otherSources[0] = sources[0];
    s->otherSources[1] = sources[1];
    s->vertexSource = sources[2];
    s->fragmentSource = sources[3];
    for (int i = 4; i < 8; ++i) s->otherSources[i - 2] = sources[i];
    const int32_t count = r.I32();
    if (!r.CheckCount(count, 4, "shader attribute count")) return false;
    // The caller reuses one vector for all entries, so the names of the previous shader have to
    // go.
    attributes->clear();
    for (int32_t i = 0; i < count && r.Ok(); ++i) attributes->push_back(r.String("shader attribute name"));
    if (!r.Ok() || !extended) return r.Ok();

    const int32_t version = r.I32();
    // A version of 0 or less has no blocks, version 1 has the four sized blocks, and higher
    // versions add two more offsets.
    if (!r.Ok() || version <= 0) return r.Ok();
    for (int b = 0; b < 4; ++b) {
        const uint32_t offset = r.U32();
        const uint32_t size = r.U32();
        if (!r.Ok()) return false;
        if (!BlockInImage(image, offset, size)) {
            // Steps back over the offset and size words, so the reader stands at the offending
            // offset when it fails.
            r.Seek(r.Position() - 8);
            r.Fail("shader data block outside the file");
            return false;
        }
        // The record points into the image instead of copying, so the image has to outlive it.
        s->dataBlocks[b] = offset ? image.Data() + offset : nullptr;
        s->dataBlockSizes[b] = static_cast<int>(size);
    }
    if (version == 1) return true;
    for (int f = 0; f < 2; ++f) {
        const uint32_t offset = r.U32();
        if (f == 0) r.Skip(4);  // a word nothing reads
        if (!r.Ok()) return false;
        if (offset != 0 && offset >= image.Size()) {
            r.Seek(r.Position() - (f == 0 ? 8 : 4));
            r.Fail("shader data offset outside the file");
            return false;
        }
        s->furtherData[f] = offset ? image.Data() + offset : nullptr;
    }
    return true;
}

void Compile(Shader* shader) {
    // A load that fails without a log still needs an error text, because shader_is_compiled
    // reports success for a record that has none.
    if (Shader_Load(shader) || shader->errorText) return;
    DebugConsole().Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                          shader->name ? shader->name : "");
    shader->errorText = CopyText("Invalid shader");
}

}  // namespace

void Shader_FreeAll() {
    for (int i = 0; i < g_ShaderTable.count; ++i)
        if (g_ShaderTable.items[i]) FreeRecord(g_ShaderTable.items[i]);
    MemoryManager::Free(g_ShaderTable.items);
    g_ShaderTable = ShaderTable();
    // The selection pointed into the table.
    g_PendingShader = g_CurrentShader = nullptr;
    g_ShaderChangePending = false;
}

Shader* Shader_Create(const Shader& fields, int attributeCount, const char* const* attributeNames) {
    // Copies the fields, then resets those that belong to the new record alone. The attribute
    // pointer array is duplicated because the caller's is reused for the next entry; the strings
    // it points to are not.
    auto* shader = new (MemoryManager::Alloc(sizeof(Shader), __FILE__, __LINE__, true)) Shader(fields);
    shader->id = g_ShaderTable.count;
    shader->errorText = nullptr;
    shader->programIndex = -1;
    shader->attributeCount = attributeCount;
    shader->attributeNames = nullptr;
    if (attributeCount > 0) {
        const size_t bytes = sizeof(const char*) * static_cast<size_t>(attributeCount);
        shader->attributeNames =
            static_cast<const char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        std::memcpy(shader->attributeNames, attributeNames, bytes);
    }
    // Growing may move the array, but the records stay where they are, so a Shader pointer held
    // elsewhere remains valid.
    g_ShaderTable.items = static_cast<Shader**>(MemoryManager::ReAlloc(
        g_ShaderTable.items, sizeof(Shader*) * static_cast<size_t>(g_ShaderTable.count + 1), __FILE__,
        __LINE__));
    g_ShaderTable.items[g_ShaderTable.count++] = shader;
    return shader;
}

bool Shader_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Shader_FreeAll();
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    std::vector<const char*> attributes;
    for (int32_t i = 0; i < count; ++i) {
        // The offset words follow the 4-byte entry count, so the one for entry 2 is at byte 12.
        r.Seek(4 + 4 * static_cast<uint32_t>(i));
        const uint32_t offset = r.U32();
        if (!r.Ok()) break;
        // An empty slot makes no record, and the next entry takes the id: if the second of three
        // offsets is 0, the third shader gets id 1.
        if (offset == 0) continue;
        // Entry offsets count from the start of the file, and the 44 fixed bytes must fit in the
        // chunk. For a chunk at 1000 with length 500, the last start accepted is 1456.
        if (offset < chunk.offset ||
            uint64_t{offset} + kEntryWords * 4 > uint64_t{chunk.offset} + chunk.length) {
            r.Seek(4 + 4 * static_cast<uint32_t>(i));
            r.Fail("shader entry offset outside the chunk");
            break;
        }
        Shader fields;
        if (!ReadEntry(image, r, offset - chunk.offset, &fields, &attributes)) break;
        Compile(Shader_Create(fields, static_cast<int>(attributes.size()), attributes.data()));
    }
    // Records made before the failing entry stay in the table. A shader that merely fails to
    // compile does not end the load, since Compile keeps its record and the loop goes on.
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    return true;
}

void Shader_RegisterWithLoader() {
    Runner_RegisterChunkReader("SHDR", Shader_LoadChunk, Shader_FreeAll);
}

Shader* Shader_Get(int id) {
    return id >= 0 && id < g_ShaderTable.count ? g_ShaderTable.items[id] : nullptr;
}

bool Shader_Exists(int id) {
    return Shader_Get(id) != nullptr;
}

int Shader_Find(const char* name) {
    if (!name) return -1;
    // When two shaders share a name, the lower id is returned.
    for (int i = 0; i < g_ShaderTable.count; ++i) {
        const Shader* s = g_ShaderTable.items[i];
        if (s && s->name && std::strcmp(s->name, name) == 0) return i;
    }
    return -1;
}

const char* Shader_GetName(int id) {
    const Shader* s = Shader_Get(id);
    if (!s) return "<undefined>";
    return s->name ? s->name : "";
}

void Shader_SetPending(Shader* shader) {
    if (shader == g_PendingShader) return;
    // Selecting the current shader again clears the flag, so a change that was asked for and then
    // taken back costs nothing.
    g_ShaderChangePending = shader != g_CurrentShader;
    g_PendingShader = shader;
}

void Shader_Apply() {
    // Draws the queued vertices while the old shader is still g_CurrentShader.
    Graphics_FlushBatch();
    g_ShaderChangePending = false;
    g_CurrentShader = g_PendingShader;
    Shader_Set(g_CurrentShader);
    // The uniforms below go to the bound program, so the request is carried out now rather than
    // at the next draw.
    ShaderManager_ApplyRequest();
    Shader* s = g_CurrentShader;
    if (!s) {
        Graphics_SetBaseTextureStage(0);
        return;
    }
    Graphics_SetBaseTextureStage(s->baseTextureStage);

    Matrix4x4 matrices[kMatrixCount];
    for (int m = 0; m < kMatrixCount; ++m) Graphics_GetMatrix(static_cast<MatrixType>(m), &matrices[m]);
    Shader_SetUniformMatrix(s->uMatrices, kMatrixCount, &matrices[0].m[0][0]);

    float ambient[4];
    // The low byte becomes the first component: 0xFF000080 gives 0.502, 0, 0, 1.
    for (int i = 0; i < 4; ++i) ambient[i] = static_cast<float>((g_AmbientLight >> (8 * i)) & 0xFF) / 255.0f;
    // A light is switched off through its colour: an enabled factor of 0 makes it black, while its
    // place in the arrays stays the same.
    float colours[kLightCount][4];
    for (int l = 0; l < kLightCount; ++l)
        for (int i = 0; i < 4; ++i) colours[l][i] = g_LightTable.colour[l][i] * g_LightTable.enabled[l];

    // A shader declaring fewer lights takes the first ones; the engine's own upload raises nothing.
    auto upload = [](int index, int floats, const float* values) {
        // Capacity is compared in floats. A uniform with room for 8 takes the first two lights, at
        // four floats each.
        const int capacity = Shader_UniformCapacity(index);
        Shader_SetUniformFArray(index, floats < capacity ? floats : capacity, values);
    };
    upload(s->uAmbientColour, 4, ambient);
    upload(s->uLightsDirection, 4 * kLightCount, &g_LightTable.direction[0][0]);
    upload(s->uLightsColour, 4 * kLightCount, &colours[0][0]);
    upload(s->uLightsPosRange, 4 * kLightCount, &g_LightTable.position[0][0]);
    Shader_SetUniformI(s->uLightingEnabled, 1, g_LightingEnabled ? 1 : 0, 0, 0, 0);
}
