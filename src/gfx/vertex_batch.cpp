/*
 * Collects vertices in one growing block so that a run of requests with the same primitive,
 * texture and layout becomes a single draw. The full reserve function decides whether a request
 * can join the pending run; if not, it flushes, takes on the new key and makes room before handing
 * out a write pointer. A flush draws first and applies dirty GPU state and a requested shader
 * afterwards, so queued vertices are drawn under the state they were queued with. The batch state
 * is shared with the header's inline reserve functions, which append to it directly.
 */
#include "gfx/vertex_batch.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_format.h"

VertexBatch g_VertexBatch;

namespace {

constexpr int kMaxBatchVertices = 16384;
constexpr int kMaxBatchBytes = 0x90000;

int g_BaseTextureStage = 0;

int StrideOf(int layout) {
    // A plain layout is its own stride in bytes, so layout 24 means 24 bytes per vertex.
    if (!(layout & kVertexFormatIdBit)) return layout;
    if (const VertexFormat* format = VertexFormat_Find(layout)) return static_cast<int>(format->stride);
    DebugConsole().Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(layout));
    return 1;
}

// Fills the degenerate vertices of the last strip join, now that both strips are written.
void FillStripJoin(VertexBatch& b) {
    if (b.stripJoin == 0) return;
    const int j = b.stripJoin;
    const size_t s = static_cast<size_t>(b.stride);
    uint8_t* v = b.storage;
    auto copy = [&](int to, int from) { std::memcpy(v + to * s, v + from * s, s); };
    // Repeats the old strip's last vertex and the new strip's first. With 4 vertices pending, 4
    // copies 3, 5 copies 6 and the new strip starts at 6; with 5 pending, 5 copies 4, 6 and 7 copy
    // 8 and it starts at 8.
    copy(j, j - 1);
    if (j % 2 == 0) {
        copy(j + 1, j + 2);
    } else {
        copy(j + 1, j + 3);
        copy(j + 2, j + 3);
    }
    b.stripJoin = 0;
}

void RecomputeCapacityVertices(VertexBatch& b) {
    b.capacityVertices = b.stride > 0 ? b.capacityBytes / b.stride : 0;
}

// Grows the storage to the smallest power of two that holds `vertices`, keeping its contents.
void EnsureRoom(VertexBatch& b, int64_t vertices) {
    const uint64_t needed = static_cast<uint64_t>(vertices) * static_cast<uint64_t>(b.stride);
    if (needed <= static_cast<uint64_t>(b.capacityBytes)) return;
    uint64_t size = 1;
    while (size < needed) size <<= 1;
    void* grown = MemoryManager::ReAlloc(b.storage, size, __FILE__, __LINE__);
    if (!grown) {
        // Never go on with a buffer shorter than what the caller will write.
        DebugConsole().Output("Memory allocation failed: Attempting to allocate %llu bytes\n",
                              static_cast<unsigned long long>(size));
        std::abort();
    }
    b.storage = static_cast<uint8_t*>(grown);
    b.capacityBytes = static_cast<int64_t>(size);
    RecomputeCapacityVertices(b);
}

}  // namespace

void* Graphics_ReserveVerticesFull(int prim, GLTexture* texture, int layout, int count) {
    VertexBatch& b = g_VertexBatch;
    if (count < 0) count = 0;
    // Line strips and fans always start a new batch, since appending one would connect it to the
    // last.
    const bool flush = prim != b.primitive || texture != b.texture || layout != b.layout ||
                       prim == kPrimLineStrip || prim == kPrimTriangleFan ||
                       int64_t{b.used} + count > b.capacityVertices - kBatchJoinReserve ||
                       GPUState::anyDirty != 0 || ShaderManager_RequestPending();

    int64_t mustFit;
    if (flush) {
        const int64_t remembered = b.used;
        Graphics_FlushBatch();
        b.primitive = prim;
        b.texture = texture;
        b.layout = layout;
        b.stride = StrideOf(layout);
        RecomputeCapacityVertices(b);
        // A batch that ran out of room grows so the same run fits next time (with room for a join),
        // up to the largest batch worth drawing at once; bigger requests still get their room.
        const int64_t wanted = remembered + count;
        // With stride 24 and room for 10, 6 pending plus 6 more exceed 10 - 3, so 15 vertices are
        // wanted: 360 bytes, rounded up to 512.
        const bool grow =
            remembered > 0 && wanted > b.capacityVertices - kBatchJoinReserve && wanted <= kMaxBatchVertices;
        mustFit = grow ? wanted + kBatchJoinReserve : count;
    } else {
        if (b.primitive == kPrimTriangleStrip) {
            FillStripJoin(b);
            if (b.used > 0 && count > 0) {
                // Each appended strip starts at an even index, keeping its winding.
                b.stripJoin = b.used;
                b.used += b.used % 2 == 0 ? 2 : 3;
            }
        }
        mustFit = int64_t{b.used} + count;
    }
    // May move the storage, so the write address is taken only afterwards.
    EnsureRoom(b, mustFit);

    void* at = b.storage + static_cast<size_t>(b.used) * static_cast<size_t>(b.stride);
    b.used += count;
    return at;
}

void Graphics_ReturnVertices(int count) {
    VertexBatch& b = g_VertexBatch;
    assert(count <= b.used && "returning more vertices than were reserved");
    b.used = count >= b.used ? 0 : b.used - (count > 0 ? count : 0);
}

void Graphics_FlushBatch() {
    VertexBatch& b = g_VertexBatch;
    // An empty batch skips the draw but still gets the state and shader below applied.
    if (b.primitive != -1) {
        FillStripJoin(b);
        SetTexture(g_BaseTextureStage, b.texture);
        if (b.used > 0) Graphics_DrawArrays(b.primitive, b.used, b.storage, b.layout);
        b.primitive = -1;
        b.used = 0;
        b.stripJoin = 0;
        ++b.batchCount;
        ++b.generation;
    }
    GPUState::Apply();
    ShaderManager_ApplyRequest();
}

void Graphics_ResetBatch() {
    // Unlike a flush, this leaves dirty GPU state and a requested shader waiting.
    VertexBatch& b = g_VertexBatch;
    b.primitive = -1;
    b.used = 0;
    b.stripJoin = 0;
    ++b.generation;
}

int Graphics_GetMaxBatchVertices() {
    return kMaxBatchVertices;
}
int Graphics_GetMaxBatchBytes() {
    return kMaxBatchBytes;
}
bool Graphics_VertexBuffersSupported() {
    return true;
}

void Graphics_SetBaseTextureStage(int stage) {
    // Read at flush time, so a change also affects vertices already queued.
    g_BaseTextureStage = stage < 0 ? 0 : stage;
}

int Graphics_GetBaseTextureStage() {
    return g_BaseTextureStage;
}

void Graphics_ForgetBatchTexture(GLTexture* texture) {
    // The pending vertices stay queued and are then drawn with a null texture.
    if (g_VertexBatch.texture == texture) g_VertexBatch.texture = nullptr;
}
