/*
 * Implements the script functions that create, fill, freeze and submit vertex buffers, which are
 * held in a table and named by slot number. Begin rewinds a buffer and opens it for a format,
 * writers append to it, and end turns the building format into the content format that submit
 * requires. Checked writers place each element at its format offset and track a mask; unchecked
 * ones append bytes in call order and count elements. Submit copies the content into the shared
 * vertex batch, or draws a GL buffer once frozen. Frozen buffers keep their CPU bytes, from which
 * a lost GL buffer is rebuilt.
 */
#include "gfx/vertex_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "gfx/gl_vertex_buffer.h"
#include "gfx/hooks.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "gfx/vertex_format.h"

namespace {

// Slots by id; an empty slot is null. Grows by doubling, 32 slots the first time.
std::vector<VertexBuffer*>& Table() {
    static std::vector<VertexBuffer*> table;
    return table;
}

// Grows the block to hold `need` bytes: by half its size plus one vertex, at least to `need`, never
// past the largest block. False (after the memory manager's message) when it cannot.
bool Grow(VertexBuffer& b, uint64_t need, uint64_t stride) {
    if (need <= b.capacity) return true;
    if (need > static_cast<uint64_t>(kVertexBufferMaxBytes)) {
        MemoryManager_ReportFailure(need);
        return false;
    }
    // A full 32768-byte block with stride 24 grows to 32768 + 16384 + 24 = 49176 bytes. The sum is
    // done in 64 bits so that it cannot wrap before the clamp.
    uint64_t grown = uint64_t{b.capacity} + b.capacity / 2 + stride;
    grown = std::min<uint64_t>(std::max(grown, need), kVertexBufferMaxBytes);
    void* block = MemoryManager::ReAlloc(b.data, grown, __FILE__, __LINE__);
    // The old block and capacity stay in place on failure, so the buffer remains usable.
    if (!block) return false;
    b.data = static_cast<uint8_t*>(block);
    b.capacity = static_cast<uint32_t>(grown);
    return true;
}

// Appends one element's bytes at the write position (unchecked writers and typed entries).
inline void WriteInOrder(int32_t id, const void* bytes, uint32_t size) {
    VertexBuffer* b = VertexBuffer_Get(id);
    if (!b || b->buildingFormatId == -1 || b->frozen) return;
    // Asks for a whole stride even in the middle of a vertex, and for the write's own size if that
    // is larger, so the copy below always fits whatever element the caller sends.
    const uint64_t need = uint64_t{b->writePosition} + std::max(b->buildingStride, size);
    if (need > b->capacity && !Grow(*b, need, b->buildingStride)) return;
    std::memcpy(b->data + b->writePosition, bytes, size);
    b->writePosition += size;
    // Counts calls, not bytes: in a format of three elements every third write completes a vertex.
    // The type is not compared with the format, so the caller must write the elements in
    // declaration order.
    if (++b->elementCounter == b->elementsPerVertex) {
        b->elementCounter = 0;
        ++b->vertexCount;
    }
}

uint32_t ColourWord(uint32_t colour, double alpha) {
    // Alpha 0.5 gives 127.5, truncated to 127 (0x7F) in the top byte. Clamping comes before the
    // conversion because casting an out-of-range double to an integer is undefined; a NaN fails
    // both comparisons and becomes 0.
    const double a = std::trunc(alpha * 255.0);
    const uint32_t byte = a > 255.0 ? 255u : (a > 0.0 ? static_cast<uint32_t>(a) : 0u);
    return (colour & 0xFFFFFFu) | byte << 24;
}

// 0xAARRGGBB to the colour word's byte order (red first).
uint32_t ArgbWord(uint32_t argb) {
    // Swaps the red and blue bytes and leaves alpha and green: 0xFF112233 becomes 0xFF332211.
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// The writers: registered name and count, the element they look for, and how they pack.
enum Writer : int {
    // These values index kWriters and are the template arguments of Pack and the handlers, so the
    // order here and in the table must agree.
    kWritePosition,
    kWritePosition3D,
    kWriteColour,
    kWriteColor,
    kWriteArgb,
    kWriteTexcoord,
    kWriteNormal,
    kWriteFloat1,
    kWriteFloat2,
    kWriteFloat3,
    kWriteFloat4,
    kWriteUbyte4,
    kWriterCount,
};

struct WriterSpec {
    const char* name;
    int argumentCount;
    // For the float writers Pack uses this value as the number of floats to read, so the two must
    // stay equal.
    uint32_t type;
    uint32_t usage;  // 0: any usage
};

constexpr WriterSpec kWriters[kWriterCount] = {
    {"vertex_position", 3, kVertexFloat2, kUsagePosition},
    {"vertex_position_3d", 4, kVertexFloat3, kUsagePosition},
    {"vertex_colour", 3, kVertexColour, kUsageColour},
    {"vertex_color", 3, kVertexColour, kUsageColour},
    {"vertex_argb", 2, kVertexColour, kUsageColour},
    {"vertex_texcoord", 3, kVertexFloat2, kUsageTextureCoord},
    {"vertex_normal", 4, kVertexFloat3, kUsageNormal},
    {"vertex_float1", 2, kVertexFloat1, 0},
    {"vertex_float2", 3, kVertexFloat2, 0},
    {"vertex_float3", 4, kVertexFloat3, 0},
    {"vertex_float4", 5, kVertexFloat4, 0},
    {"vertex_ubyte4", 5, kVertexUbyte4, 0},
};

// The element's bytes from the arguments after the buffer id; the element size.
template <int W>
uint32_t Pack(const RValue* args, uint8_t* out) {
    // Argument 0 is the buffer id, so values are read from index 1. The output needs room for the
    // largest element, four floats or 16 bytes, which is what both callers provide.
    constexpr uint32_t type = kWriters[W].type;
    if constexpr (W == kWriteColour || W == kWriteColor) {
        const uint32_t word = ColourWord(Arg_GetUint32(args, 1), Arg_GetReal(args, 2));
        std::memcpy(out, &word, 4);
    } else if constexpr (W == kWriteArgb) {
        const uint32_t word = ArgbWord(Arg_GetUint32(args, 1));
        std::memcpy(out, &word, 4);
    } else if constexpr (W == kWriteUbyte4) {
        // Each component keeps only its low eight bits, so 256 is stored as 0.
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(Arg_GetUint32(args, 1 + i));
    } else {
        for (uint32_t i = 0; i < type; ++i) {
            const float value = Arg_GetFloat(args, static_cast<int>(1 + i));
            std::memcpy(out + 4 * i, &value, 4);
        }
    }
    return VertexFormat_TypeSize(type);
}

// Writes one element after checking the argument count, buffer, open builder and format. The write
// position moves only when a whole vertex is complete, so elements may arrive in any order and
// still land at their format offsets.
template <int W>
void F_Checked(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr WriterSpec spec = kWriters[W];
    if (argc != spec.argumentCount) {
        Runtime_ErrorText("VERTEX BUILDER: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b || b->frozen) {
        Runtime_ErrorText("VERTEX BUILDER: Illegal vertex buffer specified.");
        return;
    }
    if (b->buildingFormatId == -1) {
        Runtime_ErrorText("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(b->buildingFormatId);
    if (!format) {
        Runtime_ErrorText("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    // Room for the whole vertex is made at its first element. The position then stays put until
    // the vertex is complete, so later elements need no check.
    if (b->writtenMask == 0 && !Grow(*b, uint64_t{b->writePosition} + format->stride, format->stride)) return;
    const VertexFormatElement* found = nullptr;
    bool any = false;
    // Takes the first matching element not yet written. With two float2 texture coordinates in the
    // format, the first vertex_texcoord call fills the first and the second call the other. The
    // any flag separates a format without such an element from one whose matches are all used up.
    for (int i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        if (e.type != spec.type || (spec.usage != 0 && e.usage != spec.usage)) continue;
        any = true;
        if (!(b->writtenMask & e.bit)) {
            found = &e;
            break;
        }
    }
    if (!any) {
        Runtime_ErrorText("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    if (!found) {
        Runtime_ErrorText("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
        return;
    }
    if (spec.usage != 0) {
        // Counts the unwritten elements whose bits lie below the found one and warns once for
        // each. With bits 1, 2 and 4, only bit 1 written and bit 4 found, 3 & 7 & ~1 leaves 2: one
        // warning. Writers that accept any usage skip this.
        const int missing = std::popcount((found->bit - 1) & format->allElementsMask & ~b->writtenMask);
        for (int i = 0; i < missing; ++i)
            DebugConsole().Output(
                "warning - %s - vertex buffer is being filled out of order, should be filled in same order "
                "as format declaration\n",
                spec.name);
    }
    uint8_t bytes[16];
    const uint32_t size = Pack<W>(args, bytes);
    b->writtenMask |= found->bit;
    std::memcpy(b->data + b->writePosition + found->offset, bytes, size);
    // A full mask ends the vertex: the mask is cleared for the next one and the position advances
    // by one stride.
    if (b->writtenMask == format->allElementsMask) {
        b->writtenMask = 0;
        b->writePosition += format->stride;
        ++b->vertexCount;
    }
}

// Skips the argument count and format checks. A missing, frozen or unopened buffer is ignored
// silently by WriteInOrder, though the arguments have been converted by then.
template <int W>
void F_Unchecked(RValue&, CInstance*, CInstance*, int, RValue* args) {
    uint8_t bytes[16];
    const uint32_t size = Pack<W>(args, bytes);
    WriteInOrder(Arg_GetInt32(args, 0), bytes, size);
}

// The texture a script value names: a texture id, a page entry's page, else none.
GLTexture* TextureOf(const RValue* args, int index) {
    const TextureRef ref = Texture_Resolve(Arg_GetPtrOrInt(args, index));
    return ref.id >= 0 ? Texture_GetGLTexture(ref.id) : nullptr;
}

// Draws the finished content, either from the GL buffer or by copying it into the vertex batch.
// Both callers have already checked that a content format is set.
void Submit(VertexBuffer& b, int prim, GLTexture* texture) {
    if (b.frozen && Graphics_VertexBuffersSupported()) {
        // The GL buffer is null after VertexBuffer_ReleaseAllGL while the frozen flag is still
        // set, so it is uploaded again here from the CPU bytes.
        if (!b.glBuffer || !GLVertexBuffer_IsValid(b.glBuffer)) {
            if (b.glBuffer) {
                GLVertexBuffer_Destroy(b.glBuffer);
                delete b.glBuffer;
                b.glBuffer = nullptr;
            }
            // A failed upload draws nothing this time. It also clears the frozen flag, so the next
            // submit goes through the vertex batch instead.
            if (VertexBuffer_Freeze(&b) != 0) return;
        }
        GLVertexBuffer_Draw(prim, b.glBuffer->vertexCount, b.contentFormatId, texture, b.glBuffer);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(b.contentFormatId);
    if (!format) {
        Runtime_ErrorText("vertex_submit: vertex format invalid");
        return;
    }
    const int64_t stride = format->stride;
    const int64_t count = b.vertexCount;
    if (stride <= 0 || count <= 0 || !b.data) return;
    // Vertices never come from past the content, whatever the count claims.
    const int64_t content = std::min<int64_t>(b.writePosition, b.capacity);
    auto put = [&](int64_t first, int64_t n) {
        auto* to = static_cast<uint8_t*>(
            Graphics_ReserveVertices(prim, texture, b.contentFormatId, static_cast<int>(n)));
        const int64_t bytes = n * stride;
        const int64_t from = first * stride;
        // With stride 24, 10 counted vertices and 200 bytes of content, 200 bytes are copied and
        // the last 40 zeroed. Without the zeroing, the reserved room would show whatever earlier
        // batches left in it.
        const int64_t copied = std::clamp<int64_t>(content - from, 0, bytes);
        if (copied > 0) std::memcpy(to, b.data + from, static_cast<size_t>(copied));
        if (copied < bytes) std::memset(to + copied, 0, static_cast<size_t>(bytes - copied));
    };
    // Small content goes in with one reservation, whatever the primitive, and can share a draw
    // with its neighbours.
    if (count < Graphics_GetMaxBatchVertices() && count * stride < Graphics_GetMaxBatchBytes()) {
        put(0, count);
        return;
    }
    // Strips and fans get 0 here: their triangles or lines share vertices across any cut, so they
    // are not split. Lists are cut between whole primitives.
    const int64_t piece = VertexBuffer_SubmitPieceSize(prim, static_cast<uint32_t>(stride));
    if (piece <= 0) {
        DebugConsole().Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    for (int64_t first = 0; first < count; first += piece) put(first, std::min(piece, count - first));
}

void F_SubmitChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is -1 even after a successful submit; problems are reported through the runtime
    // error only.
    result = RValue_Real(-1);
    if (argc != 3) {
        Runtime_ErrorText("vertex_submit: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b) {
        Runtime_ErrorText("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    if (b->contentFormatId == -1) {
        Runtime_ErrorText("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int32_t prim = Arg_GetInt32(args, 1);
    // Triangle fans (6) are accepted only while the buffer is not frozen.
    if (prim < 1 || prim > (b->frozen ? 5 : 6)) {
        Runtime_ErrorText("vertex_submit: Primitive type error.");
        return;
    }
    Submit(*b, prim, TextureOf(args, 2));
}

// The primitive type is passed on as given; a missing or unfinished buffer is ignored without a
// message.
void F_SubmitUnchecked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b || b->contentFormatId == -1) return;
    Submit(*b, Arg_GetInt32(args, 1), TextureOf(args, 2));
}

void F_FreezeChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b || b->frozen) {
        Runtime_ErrorText("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // Freezing uploads the content as it stands, so an open builder has to be ended first.
    if (b->buildingFormatId != -1) {
        Runtime_ErrorText("vertex_freeze: must end the vertex builder first");
        return;
    }
    result = RValue_Real(VertexBuffer_Freeze(b));
}

// Gives -1 without a message when the buffer is missing, already frozen or never finished;
// otherwise the freeze result, 0 on success.
void F_FreezeUnchecked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b || b->frozen || b->contentFormatId == -1) return;
    result = RValue_Real(VertexBuffer_Freeze(b));
}

void F_CreateBuffer(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(VertexBuffer_Create(32768));
}

void F_CreateBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Zero, negative and small requests are raised to 256 bytes; one above the largest block gives
    // id -1.
    result = RValue_Real(VertexBuffer_Create(std::max<int64_t>(Arg_GetInt64(args, 0), 256)));
}

// A new finished buffer of `bytes` capacity holding `count` vertices of the format; -1 after the
// function's message when none could be made.
VertexBuffer* CreateFinished(const char* name, int64_t bytes, const VertexFormat& format, int32_t* id) {
    *id = VertexBuffer_Create(bytes);
    VertexBuffer* b = VertexBuffer_Get(*id);
    if (!b) {
        Runtime_Error("%s: could not create vertex buffer", name);
        return nullptr;
    }
    // Sets the state that a begin and end pair would leave, so the buffer can be submitted as soon
    // as the caller has filled in the bytes and counts.
    b->contentFormatId = format.id;
    b->buildingFormatId = -1;
    return b;
}

void F_CreateFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 2) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    const IBuffer* source = Gfx_BufferGet(Arg_GetInt32(args, 0));
    if (!source) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(Arg_GetInt32(args, 1));
    if (!format) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
        return;
    }
    // Keeps the used size within the source's allocation; a source without data counts as empty
    // and gives a buffer of no vertices.
    const int64_t used = source->data ? std::clamp<int64_t>(source->used_size, 0, source->size) : 0;
    int32_t id = -1;
    VertexBuffer* b =
        CreateFinished("vertex_create_buffer_from_buffer", std::max<int64_t>(used, 256), *format, &id);
    if (!b) return;
    if (used > 0) std::memcpy(b->data, source->data, static_cast<size_t>(used));
    b->writePosition = static_cast<uint32_t>(used);
    // Only whole vertices count: 100 bytes at stride 24 give 4 vertices, although all 100 bytes
    // are copied.
    b->vertexCount = format->stride > 0 ? static_cast<int32_t>(used / format->stride) : 0;
    if (Support_IsBigEndian()) VertexFormat_SwapEndian(format, b->data, b->vertexCount, 0, used, false);
    result = RValue_Real(id);
}

// Copies a given number of vertices from a byte offset. A wrap buffer may be read past its end,
// continuing at its start; other kinds must hold the whole range within their used bytes.
void F_CreateFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr const char* kName = "vertex_create_buffer_from_buffer_ext";
    result = RValue_Real(-1);
    if (argc != 4) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    const IBuffer* source = Gfx_BufferGet(Arg_GetInt32(args, 0));
    if (!source) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(Arg_GetInt32(args, 1));
    if (!format) {
        Runtime_ErrorText("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
        return;
    }
    const int64_t offset = Arg_GetInt64(args, 2);
    const int64_t count = Arg_GetInt64(args, 3);
    const bool wraps = source->kind == kBufferKindWrap;
    const int64_t sourceSize =
        source->data ? std::clamp<int64_t>(wraps ? source->size : source->used_size, 0, source->size) : 0;
    // The count is bounded before it is multiplied, so a huge script value cannot overflow the
    // product. Bad values become -1, which the test below rejects.
    const int64_t size =
        offset >= 0 && count >= 0 && count <= kVertexBufferMaxBytes ? int64_t{format->stride} * count : -1;
    if (size < 0 || size > kVertexBufferMaxBytes || (wraps && sourceSize == 0) ||
        (!wraps && offset + size > sourceSize)) {
        Runtime_Error("%s: offset or count outside the buffer", kName);
        return;
    }
    int32_t id = -1;
    VertexBuffer* b = CreateFinished(kName, size, *format, &id);
    if (!b) return;
    // A count of 0 makes a buffer with no data block, so there is nothing to copy. For a wrap
    // source the offset is first brought into range: 250 in a 100-byte buffer starts at 50.
    if (size > 0)
        Buffer_CopyMemoryToMemory(b->data, static_cast<int32_t>(size), source->data,
                                  static_cast<int32_t>(sourceSize),
                                  static_cast<int32_t>(offset % std::max<int64_t>(sourceSize, 1)),
                                  static_cast<int32_t>(size), 0, false, wraps);
    b->writePosition = static_cast<uint32_t>(size);
    b->vertexCount = static_cast<int32_t>(count);
    if (Support_IsBigEndian()) VertexFormat_SwapEndian(format, b->data, count, 0, size, false);
    result = RValue_Real(id);
}

void F_DeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText("vertex_delete_buffer: Illegal argument count");
        return;
    }
    VertexDeleteBuffer(Arg_GetInt32(args, 0));
}

void F_Begin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    VertexBegin(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_End(RValue&, CInstance*, CInstance*, int, RValue* args) {
    VertexEnd(Arg_GetInt32(args, 0));
}

void F_GetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(0);
    if (argc != 1) {
        Runtime_ErrorText("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b) {
        Runtime_ErrorText("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // While the buffer is being built this is the number of vertices completed so far.
    result = RValue_Real(b->vertexCount);
}

void F_GetBufferSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const VertexBuffer* b = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (!b) {
        Runtime_ErrorText("Vertex Buffer index is out of range");
        return;
    }
    // This is the allocated capacity in bytes, not the amount written.
    result = RValue_Real(b->capacity);
}

// Expands the index list into two handler arrays in Writer order, so that a Writer value selects
// the matching handler from either.
template <int... W>
struct WriterHandlers {
    static constexpr BuiltinHandler checked[] = {F_Checked<W>...};
    static constexpr BuiltinHandler unchecked[] = {F_Unchecked<W>...};
};
using AllWriters = WriterHandlers<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11>;
// A new writer also needs its index in the AllWriters list; this catches a forgotten one.
static_assert(std::size(AllWriters::checked) == kWriterCount);

}  // namespace

// Takes the lowest empty slot, so the id of a freed buffer is handed out again. The data is
// allocated before the table is touched, so a failure returns -1 and changes nothing.
int32_t VertexBuffer_Create(int64_t capacity) {
    if (capacity < 0 || capacity > kVertexBufferMaxBytes) return -1;
    uint8_t* data = nullptr;
    if (capacity > 0) {
        data = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        if (!data) return -1;
    }
    auto& table = Table();
    size_t id = 0;
    while (id < table.size() && table[id]) ++id;
    // When no slot is empty, id equals the old size and becomes the first of the new slots, such
    // as 32 when the table grows from 32 to 64.
    if (id == table.size()) table.resize(table.empty() ? 32 : table.size() * 2, nullptr);
    auto* buffer = new VertexBuffer;
    buffer->data = data;
    buffer->capacity = static_cast<uint32_t>(capacity);
    table[id] = buffer;
    return static_cast<int32_t>(id);
}

VertexBuffer* VertexBuffer_Get(int32_t id) {
    const auto& table = Table();
    // An id out of range and an empty slot both give null, which callers treat as no such buffer.
    return id >= 0 && static_cast<size_t>(id) < table.size() ? table[static_cast<size_t>(id)] : nullptr;
}

bool VertexBuffer_Free(int32_t id) {
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer) {
        MemoryManager::Free(buffer->data);
        if (buffer->glBuffer) GLVertexBuffer_Destroy(buffer->glBuffer);
        delete buffer->glBuffer;
        delete buffer;
        Table()[static_cast<size_t>(id)] = nullptr;
    }
    // True even when the id named nothing, so a caller that cares has to look the buffer up first,
    // as VertexDeleteBuffer does.
    return true;
}

// Uploads the content into a new GL buffer and marks the buffer frozen; 0 on success, -1 when the
// GL buffer could not be set up. The CPU bytes are kept, since Submit needs them to rebuild after
// a GL release.
int VertexBuffer_Freeze(VertexBuffer* buffer) {
    auto* gl = new GLVertexBuffer;
    if (!GLVertexBuffer_Init(gl, buffer->contentFormatId, buffer->vertexCount, 0)) {
        GLVertexBuffer_Destroy(gl);
        delete gl;
        buffer->frozen = false;
        return -1;
    }
    // The write position is the content's length, so unused capacity is not uploaded.
    const uint32_t bytes = std::min(buffer->writePosition, buffer->capacity);
    // Never draw more vertices than the upload holds.
    gl->vertexCount =
        static_cast<int>(std::min<int64_t>(buffer->vertexCount, bytes / std::max(gl->stride, 1)));
    GLVertexBuffer_Upload(gl, buffer->data, bytes);
    // The previous GL buffer is replaced only now, once the new one has been set up.
    if (buffer->glBuffer) {
        GLVertexBuffer_Destroy(buffer->glBuffer);
        delete buffer->glBuffer;
    }
    buffer->glBuffer = gl;
    buffer->frozen = true;
    // Closes any open builder, so later writes are turned away.
    buffer->buildingFormatId = -1;
    buffer->writtenMask = 0;
    buffer->elementCounter = 0;
    return 0;
}

// Drops the GL objects but leaves each buffer's frozen flag and CPU bytes, so the next submit
// uploads again.
void VertexBuffer_ReleaseAllGL() {
    for (VertexBuffer* buffer : Table()) {
        if (!buffer || !buffer->glBuffer) continue;
        GLVertexBuffer_Destroy(buffer->glBuffer);
        delete buffer->glBuffer;
        buffer->glBuffer = nullptr;
    }
}

int64_t VertexBuffer_SubmitPieceSize(int prim, uint32_t stride) {
    int64_t multiple = 0;
    if (prim == kPrimPointList) multiple = 1;
    if (prim == kPrimLineList) multiple = 2;
    if (prim == kPrimTriangleList) multiple = 3;
    if (multiple == 0 || stride == 0) return 0;
    // The vertex limit and the byte limit both apply. A triangle list at stride 24 fits 16384 by
    // count and 24576 by bytes, so 16384 is rounded down to 16383, or 5461 whole triangles.
    const int64_t piece =
        std::min<int64_t>(Graphics_GetMaxBatchVertices(), Graphics_GetMaxBatchBytes() / stride);
    return piece / multiple * multiple;
}

// Switches the writers, submit and freeze between their two sets of handlers. The other vertex
// functions have one handler each and keep their checks either way.
void VertexBuffer_SetErrorChecking(bool on) {
    for (int w = 0; w < kWriterCount; ++w)
        Builtin_ReplaceHandler(kWriters[w].name, on ? AllWriters::checked[w] : AllWriters::unchecked[w]);
    Builtin_ReplaceHandler("vertex_submit", on ? F_SubmitChecked : F_SubmitUnchecked);
    Builtin_ReplaceHandler("vertex_freeze", on ? F_FreezeChecked : F_FreezeUnchecked);
}

void VertexBuffer_RegisterFunctions() {
    struct Row {
        const char* name;
        BuiltinHandler handler;
        int32_t argumentCount;
    };
    static const Row kRows[] = {
        {"vertex_create_buffer", F_CreateBuffer, 0},
        {"vertex_create_buffer_ext", F_CreateBufferExt, 1},
        {"vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2},
        {"vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4},
        {"vertex_delete_buffer", F_DeleteBuffer, 1},
        {"vertex_begin", F_Begin, 2},
        {"vertex_end", F_End, 1},
    };
    for (const Row& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
    // The writers, submit and freeze start with their checked handlers;
    // VertexBuffer_SetErrorChecking can swap them later.
    for (int w = 0; w < kWriterCount; ++w)
        Builtin_Register(kWriters[w].name, AllWriters::checked[w], kWriters[w].argumentCount);
    Builtin_Register("vertex_submit", F_SubmitChecked, 3);
    Builtin_Register("vertex_freeze", F_FreezeChecked, 1);
    Builtin_Register("vertex_get_number", F_GetNumber, 1);
    Builtin_Register("vertex_get_buffer_size", F_GetBufferSize, 1);
}

void VertexBegin(int32_t buffer, int32_t format) {
    VertexBuffer* b = VertexBuffer_Get(buffer);
    // A frozen buffer cannot be opened again for writing.
    if (!b || b->frozen) {
        Runtime_ErrorText("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) {
        Runtime_ErrorText("Illegal vertex format specified");
        return;
    }
    // Restarts at the first byte and keeps the block, so refilling a buffer with content of the
    // same size needs no new allocation. Both the mask of the checked writers and the counter of
    // the unchecked ones are cleared.
    b->writtenMask = 0;
    b->buildingFormatId = format;
    b->buildingStride = f->stride;
    b->writePosition = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    b->elementsPerVertex = f->elementCount;
}

void VertexEnd(int32_t buffer) {
    VertexBuffer* b = VertexBuffer_Get(buffer);
    if (!b || b->frozen) {
        Runtime_ErrorText("Illegal vertex buffer specified.");
        return;
    }
    // A set mask means a checked writer left a vertex half done. The builder stays open, so the
    // script can write the remaining elements and end again.
    if (b->writtenMask != 0) {
        Runtime_ErrorText("Must finish writing vertex before end.");
        return;
    }
    // Without an open builder there is nothing to finish, and the content stays as it was.
    if (b->buildingFormatId == -1) return;
    b->contentFormatId = b->buildingFormatId;
    b->buildingFormatId = -1;
}

void VertexDeleteBuffer(int32_t buffer) {
    // VertexBuffer_Free reports success for an empty slot too, so the error has to be raised here.
    if (!VertexBuffer_Get(buffer)) {
        Runtime_ErrorText("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    VertexBuffer_Free(buffer);
}

// This function and the ones below are the direct-call forms of the unchecked writers. They go
// through the same WriteInOrder, so a bad buffer id is ignored and elements must come in
// declaration order.
void VertexPosition(int32_t buffer, float x, float y) {
    const float v[2] = {x, y};
    WriteInOrder(buffer, v, sizeof v);
}
void VertexPosition3D(int32_t buffer, float x, float y, float z) {
    const float v[3] = {x, y, z};
    WriteInOrder(buffer, v, sizeof v);
}
// Alpha runs from 0 to 1 and replaces the top byte of the colour.
void VertexColour(int32_t buffer, uint32_t colour, double alpha) {
    const uint32_t word = ColourWord(colour, alpha);
    WriteInOrder(buffer, &word, sizeof word);
}
void VertexArgb(int32_t buffer, uint32_t argb) {
    const uint32_t word = ArgbWord(argb);
    WriteInOrder(buffer, &word, sizeof word);
}
void VertexTexcoord(int32_t buffer, float u, float v) {
    const float w[2] = {u, v};
    WriteInOrder(buffer, w, sizeof w);
}
void VertexNormal(int32_t buffer, float x, float y, float z) {
    const float v[3] = {x, y, z};
    WriteInOrder(buffer, v, sizeof v);
}
void VertexFloat1(int32_t buffer, float a) {
    WriteInOrder(buffer, &a, sizeof a);
}
void VertexFloat2(int32_t buffer, float a, float b) {
    const float v[2] = {a, b};
    WriteInOrder(buffer, v, sizeof v);
}
void VertexFloat3(int32_t buffer, float a, float b, float c) {
    const float v[3] = {a, b, c};
    WriteInOrder(buffer, v, sizeof v);
}
void VertexFloat4(int32_t buffer, float a, float b, float c, float d) {
    const float v[4] = {a, b, c, d};
    WriteInOrder(buffer, v, sizeof v);
}
void VertexUbyte4(int32_t buffer, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    // Keeps the low eight bits of each value, as the script writer does.
    const uint8_t v[4] = {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                          static_cast<uint8_t>(b3)};
    WriteInOrder(buffer, v, sizeof v);
}
