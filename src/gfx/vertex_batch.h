// The CPU-side vertex batch through which all immediate drawing reaches GL. Callers reserve room
// for vertices of one primitive type, texture and layout, write them in place, and each run of
// compatible requests becomes one draw call.
//
// Layouts: 16 ColourVertex (x y z, colour), 24 TexturedVertex (u v, colour, x y z), 36
// NormalVertex (x y z, nx ny nz, colour, u v); a value with bit 24 set is a vertex format id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"

struct GLTexture;

enum PrimitiveType : int {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

struct ColourVertex {
    float x, y, z;
    uint32_t colour;  // 0xAABBGGRR
};
struct TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct NormalVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ColourVertex) == 16 && sizeof(TexturedVertex) == 24 && sizeof(NormalVertex) == 36);

struct VertexBatch {
    int primitive = -1;  // -1 while empty
    GLTexture* texture = nullptr;
    int layout = 0;
    int stride = 0;
    uint8_t* storage = nullptr;  // from the memory manager; grows by powers of two, kept for the run
    int64_t capacityBytes = 0;
    int64_t capacityVertices = 0;
    int used = 0;
    int stripJoin = 0;   // first placeholder of the last join of two triangle strips, 0 for none
    int batchCount = 0;  // flushed batches, for the debug overlay
    // Changes whenever the pending vertices are drawn or dropped, so a caller can tell whether
    // vertices it queued may still be waiting.
    uint32_t generation = 0;
};
extern VertexBatch g_VertexBatch;

// Room kept free at the end of the batch for the placeholders of a strip join.
constexpr int kBatchJoinReserve = 3;

// Graphics_ReserveVertices for every request that is not a plain append: flushes, strip joins,
// growth.
void* Graphics_ReserveVerticesFull(int prim, GLTexture* texture, int layout, int count);

// Where to write `count` vertices. Write them all (or give back the rest) before the next call
// into the batch, and do not keep the pointer past it. Inline, so the quad drawers append to a
// batch that takes the request without a call.
inline void* Graphics_ReserveVertices(int prim, GLTexture* texture, int layout, int count) {
    VertexBatch& b = g_VertexBatch;
    const bool separate = prim == kPrimTriangleList || prim == kPrimLineList || prim == kPrimPointList;
    if (separate && prim == b.primitive && texture == b.texture && layout == b.layout && count >= 0 &&
        int64_t{b.used} + count <= b.capacityVertices - kBatchJoinReserve && GPUState::anyDirty == 0 &&
        !ShaderManager_RequestPending()) [[likely]] {
        void* at = b.storage + static_cast<size_t>(b.used) * static_cast<size_t>(b.stride);
        b.used += count;
        return at;
    }
    return Graphics_ReserveVerticesFull(prim, texture, layout, count);
}
// Graphics_ReserveVertices for up to `most` groups of `group` vertices at once, for drawers that
// append many pieces of one size: as many whole groups as the batch takes without drawing, else
// one group through Graphics_ReserveVertices. `*granted` is the number of groups (0 with a null
// result); give back the unwritten ones with Graphics_ReturnVertices. The batches come out as
// they would from one Graphics_ReserveVertices call per group.
inline void* Graphics_ReserveVertexGroups(int prim, GLTexture* texture, int layout, int group, int most,
                                          int* granted) {
    VertexBatch& b = g_VertexBatch;
    const bool separate = prim == kPrimTriangleList || prim == kPrimLineList || prim == kPrimPointList;
    if (separate && prim == b.primitive && texture == b.texture && layout == b.layout && group > 0 &&
        most > 1 && GPUState::anyDirty == 0 && !ShaderManager_RequestPending()) {
        const int64_t room = (b.capacityVertices - kBatchJoinReserve - b.used) / group;
        if (room > 0) {
            const int n = room < most ? static_cast<int>(room) : most;
            void* at = b.storage + static_cast<size_t>(b.used) * static_cast<size_t>(b.stride);
            b.used += n * group;
            *granted = n;
            return at;
        }
    }
    void* at = Graphics_ReserveVertices(prim, texture, layout, group);
    *granted = at ? 1 : 0;
    return at;
}
// Gives back reserved vertices that were not written.
void Graphics_ReturnVertices(int count);
// Draws what is pending, then applies the dirty GPU state and the pending shader program.
void Graphics_FlushBatch();
// Empties the batch without drawing.
void Graphics_ResetBatch();

int Graphics_GetMaxBatchVertices();
int Graphics_GetMaxBatchBytes();
bool Graphics_VertexBuffersSupported();

// The stage the batch texture is bound on: the current game shader's base texture, else 0.
void Graphics_SetBaseTextureStage(int stage);
int Graphics_GetBaseTextureStage();
// A texture being freed stops being the batch texture.
void Graphics_ForgetBatchTexture(GLTexture* texture);
