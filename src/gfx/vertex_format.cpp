/*
 * Vertex formats are built one element at a time, given an id and kept in a hash table until they
 * are deleted. A script begins a format, adds elements that each take the next bit and the next
 * byte offset, and ends it, which moves it from g_Building into the registry and builds its GL
 * elements. Lookups by id try a one-entry cache before the buckets, so whatever frees a registered
 * format must also clear that cache. The byte swapper walks the same element table to reverse
 * vertex data in place.
 */
#include "gfx/vertex_format.h"

#include <algorithm>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "gfx/vertex_batch.h"

namespace {

// Must stay a power of two, since BucketOf masks with kBuckets - 1.
constexpr int kBuckets = 128;

struct RegistryEntry {
    // Owned: the format is freed along with its entry.
    VertexFormat* format;
    RegistryEntry* next;
};

RegistryEntry* g_Buckets[kBuckets] = {};
// Counts up only, even across VertexFormat_FreeAll, so a deleted format's id is not handed to the
// next one.
int32_t g_RegistryCounter = 0;
// Result of the last lookup, null after a miss; not owned.
VertexFormat* g_Cached = nullptr;
// Owned here between begin and end; one format at most is open at a time.
VertexFormat* g_Building = nullptr;
// The bit the next element takes; zero when no format is open or all 32 bits are used.
uint32_t g_NextBit = 0;

// Returns a reference so that callers can relink the head. Ids 128 apart share a bucket, and a
// negative id still maps into 0 to 127.
RegistryEntry*& BucketOf(int id) {
    return g_Buckets[static_cast<uint32_t>(id) & (kBuckets - 1)];
}

VertexFormat* Lookup(int id) {
    for (RegistryEntry* e = BucketOf(id); e; e = e->next)
        if (e->format->id == id) return e->format;
    return nullptr;
}

// Leaves the registry and g_Cached alone; callers take care of both.
void FreeFormat(VertexFormat* format) {
    VertexFormat_FreeGLElements(format);
    MemoryManager::Free(format->elements);
    delete format;
}

// The add built-ins: refused without a format being built or once every element bit is used.
bool TakeBit(const char* name, uint32_t* bit) {
    if (!g_Building) {
        Runtime_Error("%s(): haven't started a new format.", name);
        return false;
    }
    if (g_NextBit == 0) {
        Runtime_Error("%s(): Too many elements", name);
        return false;
    }
    *bit = g_NextBit;
    // Bits run 1, 2, 4 and so on; the shift after the 32nd element leaves 0, which the test above
    // takes as full.
    g_NextBit <<= 1;
    return true;
}

void Add(const char* name, uint32_t type, uint32_t usage) {
    uint32_t bit = 0;
    if (TakeBit(name, &bit)) VertexFormat_AddElement(g_Building, type, usage, bit);
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // Stays -1 on success too: the id exists only once vertex_format_end has registered the
    // format.
    result = RValue_Real(-1);
    if (argc != 0) {
        Runtime_Error("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_Building) {
        Runtime_Error("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_Building = new VertexFormat;
    g_NextBit = 1;
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_Building) {
        Runtime_Error("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    VertexFormat* format = VertexFormat_Register(g_Building);
    VertexFormat_BuildGLElements(format);
    // The registry owns the format from here on; keeping the pointer would let a reset free it a
    // second time.
    g_Building = nullptr;
    g_NextBit = 0;
    result = RValue_Real(format->id);
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Must come before the deletion, as vertices still waiting in the batch may depend on this
    // format.
    Graphics_FlushBatch();
    if (VertexFormat* format = VertexFormat_Find(Arg_GetInt32(args, 0))) VertexFormat_Delete(format);
}

void F_AddPosition(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_position", kVertexFloat2, kUsagePosition);
}
void F_AddPosition3D(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_position_3d", kVertexFloat3, kUsagePosition);
}
void F_AddColour(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_colour", kVertexColour, kUsageColour);
}
void F_AddNormal(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_normal", kVertexFloat3, kUsageNormal);
}
void F_AddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_textcoord", kVertexFloat2, kUsageTextureCoord);
}

void F_AddCustom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t type = Arg_GetInt32(args, 0);
    int32_t usage = Arg_GetInt32(args, 1);
    // Both range tests precede TakeBit, so a call refused here uses up no bit.
    if (type < 1 || type > 6) {
        Runtime_Error("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        Runtime_Error("vertex_format_add_custom(): illegal usage");
        return;
    }
    uint32_t bit = 0;
    if (!TakeBit("vertex_format_add_custom", &bit)) return;
    // Usages 5 and 6 are stored as texture coordinates and so share that usage's bit in usageMask.
    if (usage == 5 || usage == 6) usage = kUsageTextureCoord;
    VertexFormat_AddElement(g_Building, static_cast<uint32_t>(type), static_cast<uint32_t>(usage), bit);
}

}  // namespace

// Known types are multiples of 4 bytes, which VertexFormat_SwapEndian relies on. An unknown type
// has size 0, so it takes no space and is not swapped.
uint32_t VertexFormat_TypeSize(uint32_t type) {
    switch (type) {
        case kVertexFloat1:
        case kVertexColour:
        case kVertexUbyte4:
            return 4;
        case kVertexFloat2:
            return 8;
        case kVertexFloat3:
            return 12;
        case kVertexFloat4:
            return 16;
        default:
            return 0;
    }
}

void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit) {
    // Elements are packed in the order added, without padding: a float3, a colour and a float2 get
    // offsets 0, 12 and 16, and the stride ends at 24.
    uint32_t offset = 0;
    for (int i = 0; i < format->elementCount; ++i) offset += VertexFormat_TypeSize(format->elements[i].type);
    // May change format->elements, so do not hold a pointer into the array across an add.
    MemoryManager::SetLength(&format->elements,
                             sizeof(VertexFormatElement) * static_cast<size_t>(format->elementCount + 1),
                             __FILE__, __LINE__);
    format->elements[format->elementCount++] = {offset, type, usage, bit};
    format->allElementsMask |= bit;
    format->stride = offset + VertexFormat_TypeSize(type);
    // A shift by 32 or more would be undefined, so such usages are left out of the mask.
    if (usage < 32) format->usageMask |= 1u << usage;
}

VertexFormat* VertexFormat_Find(int id) {
    if (g_Cached && g_Cached->id == id) return g_Cached;
    g_Cached = Lookup(id);
    return g_Cached;
}

bool VertexFormat_Exists(int id) {
    return VertexFormat_Find(id) != nullptr;
}

VertexFormat* VertexFormat_Register(VertexFormat* format) {
    // Formats are not compared: the same layout registered twice gets two ids.
    format->id = kVertexFormatIdBit | g_RegistryCounter++;
    RegistryEntry*& head = BucketOf(format->id);
    head = new RegistryEntry{format, head};
    return format;
}

void VertexFormat_Delete(VertexFormat* format) {
    if (!format) return;
    if (g_Cached == format) g_Cached = nullptr;
    // Walking the links rather than the entries lets the bucket's head and a later entry be
    // unlinked by the same assignment.
    for (RegistryEntry** link = &BucketOf(format->id); *link; link = &(*link)->next) {
        if ((*link)->format != format) continue;
        RegistryEntry* gone = *link;
        *link = gone->next;
        delete gone;
        break;
    }
    FreeFormat(format);
}

void VertexFormat_SwapEndian(const VertexFormat* format, uint8_t* data, int64_t count, int64_t offset,
                             int64_t size, bool wrap) {
    // A negative size means no bound, which cannot go with wrapping because positions are taken
    // modulo size.
    if (!format || !data || (size < 0 && wrap)) return;
    const int64_t stride = format->stride;
    if (stride <= 0 || count <= 0) return;
    if (size >= 0) {
        if (wrap) {
            if (size == 0) return;
            // Keeps the pass within one turn of the buffer; a byte reached twice would be swapped
            // back. Size 100 and stride 24 allow 4 vertices, and an offset of -8 becomes 92.
            count = std::min(count, size / stride);
            offset %= size;
            if (offset < 0) offset += size;
        } else if (offset < 0 || offset + count * stride > size) {
            // Only whole vertices are kept: offset 30, stride 20 and size 100 leave 70 / 20 = 3.
            // An offset outside the data leaves none.
            count = offset < 0 || offset > size ? 0 : (size - offset) / stride;
        }
    }
    // Wraps byte by byte, so even a single component may straddle the end of the data.
    auto at = [&](int64_t position) -> uint8_t& { return data[wrap ? position % size : position]; };
    for (int64_t v = 0; v < count; ++v) {
        const int64_t base = offset + v * stride;
        for (int e = 0; e < format->elementCount; ++e) {
            const VertexFormatElement& element = format->elements[e];
            // Colours and ubyte4 elements count as one 4-byte component and are reversed like a
            // float.
            const int64_t components = VertexFormat_TypeSize(element.type) / 4;
            for (int64_t c = 0; c < components; ++c) {
                const int64_t p = base + element.offset + 4 * c;
                std::swap(at(p), at(p + 3));
                std::swap(at(p + 1), at(p + 2));
            }
        }
    }
}

void VertexFormat_FreeAll(bool reset) {
    // A pending batch may point at a format's layout; a process that never
    // drew has no batch and no GL to flush into.
    if (g_VertexBatch.primitive != -1) Graphics_FlushBatch();
    for (RegistryEntry*& head : g_Buckets) {
        while (head) {
            RegistryEntry* gone = head;
            head = gone->next;
            FreeFormat(gone->format);
            delete gone;
        }
    }
    // The cached format has just been freed with its bucket.
    g_Cached = nullptr;
    // Without reset, a format still being built survives and can be ended later.
    if (reset) {
        if (g_Building) FreeFormat(g_Building);
        g_Building = nullptr;
        g_NextBit = 0;
    }
}

void VertexFormat_RegisterFunctions() {
    struct Row {
        const char* name;
        BuiltinHandler handler;
        int32_t argumentCount;
    };
    // Both spellings of colour and texcoord share a handler, so error messages name the one
    // spelling fixed in that handler.
    static const Row kRows[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0},
        {"vertex_format_end", F_VertexFormatEnd, 0},
        {"vertex_format_delete", F_VertexFormatDelete, 1},
        {"vertex_format_add_position", F_AddPosition, 0},
        {"vertex_format_add_position_3d", F_AddPosition3D, 0},
        {"vertex_format_add_colour", F_AddColour, 0},
        {"vertex_format_add_color", F_AddColour, 0},
        {"vertex_format_add_normal", F_AddNormal, 0},
        {"vertex_format_add_textcoord", F_AddTexcoord, 0},
        {"vertex_format_add_texcoord", F_AddTexcoord, 0},
        {"vertex_format_add_custom", F_AddCustom, 2},
    };
    for (const Row& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}
