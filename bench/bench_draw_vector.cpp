// Vector sprite frames into the vertex batch: 10000 fill and 2000 stroke triangles with their
// fringes, drawn 100 times per frame with antialiasing off and on, and a frame with two masks
// (goals: within 1.3x, and 1.5x with masks, of the hand-written loops beside them, which transform
// each point once per subshape, clamp the main and fringe colours and write 3 vertices per
// triangle and 6 per fringe edge; the masked loop also redraws the masks).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_gl_window.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"
#include "pack/vector_data_writer.h"

namespace {

// Builds vector sprites out of generated grids, packs them with the data writer, loads them into
// CSprite and times drawing them against a loop written by hand. Context does that setup once, and
// both benchmarks use its result. The hand loop reads its points and indices from the loaded
// sprites, so the two sides work on the same geometry. Both write into the global vertex batch and
// flush it at the end of each frame, inside the timed loop.
constexpr int kDraws = 100;

// A w x h grid of cells, two triangles each, with fringe edges round its border.
pack::VectorSubshapeDesc Grid(int w, int h, float cell) {
    pack::VectorSubshapeDesc s;
    // Points are stored row by row with w + 1 to a row: in a grid 100 cells wide, point (3, 2) has
    // index 2 * 101 + 3 = 205.
    const auto index = [w](int x, int y) { return static_cast<uint32_t>(y * (w + 1) + x); };
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            s.points.insert(s.points.end(), {static_cast<float>(x) * cell, static_cast<float>(y) * cell});
            // Each point gets an offset to keep this list parallel to the points, though the
            // fringe edges reach only those on the border. They lead outwards: -1 on the left and
            // top sides, +1 on the right and bottom.
            s.fillFringeOffsets.insert(s.fillFringeOffsets.end(),
                                       {x == 0 ? -1.0f : 1.0f, y == 0 ? -1.0f : 1.0f});
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.triangles.insert(s.triangles.end(), {index(x, y), index(x + 1, y), index(x + 1, y + 1),
                                                   index(x, y), index(x + 1, y + 1), index(x, y + 1)});
    // Edges are pairs of point indices. The four sides give 2 * (100 + 50) = 300 edges for the
    // fill grid and 2 * (50 + 20) = 140 for the stroke grid.
    for (int x = 0; x < w; ++x) {
        s.fillFringeEdges.insert(s.fillFringeEdges.end(), {index(x, 0), index(x + 1, 0)});
        s.fillFringeEdges.insert(s.fillFringeEdges.end(), {index(x, h), index(x + 1, h)});
    }
    for (int y = 0; y < h; ++y) {
        s.fillFringeEdges.insert(s.fillFringeEdges.end(), {index(0, y), index(0, y + 1)});
        s.fillFringeEdges.insert(s.fillFringeEdges.end(), {index(w, y), index(w, y + 1)});
    }
    return s;
}

// Puts a fill and a stroke into one subshape, the stroke being a second grid whose fill lists are
// copied into the stroke lists. The fill has 101 * 51 = 5151 points and 10000 triangles, the
// stroke 51 * 21 = 1071 points and 2000 triangles. Loaded indices are 16 bits wide, so a larger
// grid must stay within 65536 points.
pack::VectorItemDesc Shape(float cell) {
    pack::VectorSubshapeDesc fill = Grid(100, 50, cell);
    const pack::VectorSubshapeDesc stroke = Grid(50, 20, cell);
    fill.line = 0;
    fill.strokePoints = stroke.points;
    fill.strokeTriangles = stroke.triangles;
    fill.strokeFringeEdges = stroke.fillFringeEdges;
    fill.strokeFringeOffsets = stroke.fillFringeOffsets;
    pack::VectorShapeDesc shape;
    shape.fills = {pack::VectorFillDesc{}};
    // HandSubshape passes this same colour for its stroke, so the two have to change together.
    shape.strokeColours = {0xFF00FF00};
    shape.subshapes = {fill};
    pack::VectorItemDesc item;
    item.shapes = {shape};
    return item;
}

struct Bench {
    bool ok = false;
    CSprite plain, masked;

    Bench() {
        // Everything below needs a current GL context. Without one ok stays false and both sprites
        // stay empty.
        if (!Bench_MakeCurrentWindow(640, 480)) return;
        Bench_DrawOffscreen(640, 480);
        ResetDefaultTexture();
        Graphics_GenerateBuiltinShaders();
        GPUState::Reset();
        pack::VectorDataDesc d;
        d.items = {Shape(40)};
        // The fill grid spans 100 * 40 = 4000 units across and 50 * 40 = 2000 down, which fits
        // these bounds.
        d.right = d.bottom = 4000;
        d.frames.resize(1);
        d.frames[0].elements.resize(1);
        const std::vector<uint8_t> block = pack::WriteVectorData(d);
        ok = plain.LoadVectorData(block.data(), block.data() + block.size(), 0, 0);
        pack::VectorItemDesc mask = Shape(30);
        // The plain sprite's block is already written, so d can be extended: item 0 stays the same
        // shape and the mask becomes item 1, the index BM_HandWrittenFrame relies on.
        d.items.push_back(mask);
        pack::VectorElementDesc outer, inner, content;
        outer.item = inner.item = 1;
        // Both clip depths reach past the content's depth of 3, so the two masks nest and both
        // apply to it.
        outer.clipDepth = inner.clipDepth = 9;
        inner.depth = 2;
        content.depth = 3;
        d.frames[0].elements = {outer, inner, content};
        const std::vector<uint8_t> masks = pack::WriteVectorData(d);
        ok = ok && masked.LoadVectorData(masks.data(), masks.data() + masks.size(), 0, 0);
        plain.m_type = masked.m_type = kSpriteVector;
    }
};

Bench& Context() {
    static Bench bench;
    return bench;
}

// Goes through the script handler with a single real argument. The setting outlasts the call,
// which is why BM_DrawVectorFrame switches it off again when it ends.
void SetAntialiasing(bool on) {
    RValue result{}, arg = RValue_Real(on ? 1 : 0);
    F_DrawEnableSwfAa(result, nullptr, nullptr, 1, &arg);
}

void BM_DrawVectorFrame(benchmark::State& state) {
    Bench& b = Context();
    if (!b.ok) return state.SkipWithError("no GL context");
    SetAntialiasing(state.range(0) != 0);
    CSprite& sprite = state.range(1) ? b.masked : b.plain;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) sprite.DrawVector(0, 0xFFFFFF, 0, 0, 10, 10, 1, 1, 0, 1);
        Graphics_FlushBatch();
    }
    SetAntialiasing(false);
}
BENCHMARK(BM_DrawVectorFrame)
    ->ArgNames({"aa", "masks"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The same work written out by hand: one subshape's fill and stroke, each point through the
// matrix once, then 3 vertices per triangle and 6 per fringe edge.
void HandSubshape(const VectorSubshape& s, bool aa, std::vector<float>& a, std::vector<float>& o) {
    // Scales by 0.05 and shifts by (10, 10), the position DrawVector is given: point (4000, 2000)
    // lands on (210, 110).
    const float m[6] = {0.05f, 0, 0, 0.05f, 10, 10};
    const float z = g_GraphicsDepth;
    const auto run = [&](const std::vector<float>& points, const std::vector<float>& offsets,
                         const std::vector<uint16_t>& tris, const std::vector<uint16_t>& edges, uint32_t q) {
        // a receives the transformed points and o the fringe points, so each needs room for two
        // floats per point. The stroke run overwrites the fill's values, which by then have been
        // copied into the batch.
        const size_t n = points.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            a[2 * i] = points[2 * i] * m[0] + points[2 * i + 1] * m[2] + m[4];
            a[2 * i + 1] = points[2 * i] * m[1] + points[2 * i + 1] * m[3] + m[5];
        }
        uint32_t main = 0, fringe = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t c = static_cast<int32_t>((q >> (8 * k)) & 0xFF);
            // A channel of 255 becomes 255 * 255 >> 8 = 254, and the factor 256 >> 8 leaves it
            // there. White therefore gives 0xFEFEFEFE for main and 0x00FEFEFE for fringe, whose
            // top byte, the alpha, is multiplied by 0.
            main |= static_cast<uint32_t>(std::clamp((((c * 255) >> 8) * 256 >> 8), 0, 255)) << (8 * k);
            fringe |= static_cast<uint32_t>(std::clamp((((c * (k == 3 ? 0 : 255)) >> 8) * 256 >> 8), 0, 255))
                      << (8 * k);
        }
        const size_t cap = static_cast<size_t>(Graphics_GetMaxBatchVertices());
        if (aa) {
            for (size_t i = 0; i < n; ++i) {
                // An offset is a direction, so it takes the scale but not the shift: -1 moves the
                // point by -0.05.
                o[2 * i] = a[2 * i] + offsets[2 * i] * 0.05f;
                o[2 * i + 1] = a[2 * i + 1] + offsets[2 * i + 1] * 0.05f;
            }
            // Splits the edges so that no reservation exceeds a full batch. With a cap of 1000
            // vertices, 300 edges would go out as 166 and then 134. The cap must be at least 6, or
            // the step would be 0 and the loop would not end.
            for (size_t first = 0; first < edges.size() / 2; first += cap / 6) {
                const size_t count = std::min(cap / 6, edges.size() / 2 - first);
                auto* v = static_cast<ColourVertex*>(
                    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, static_cast<int>(6 * count)));
                for (size_t e = first; e < first + count; ++e) {
                    // The six vertices form a quad of two triangles, fading from the main colour
                    // on the edge itself to zero alpha at the offset points.
                    const uint16_t i = edges[2 * e], j = edges[2 * e + 1];
                    *v++ = {a[2 * i], a[2 * i + 1], z, main};
                    *v++ = {a[2 * j], a[2 * j + 1], z, main};
                    *v++ = {o[2 * i], o[2 * i + 1], z, fringe};
                    *v++ = {o[2 * i], o[2 * i + 1], z, fringe};
                    *v++ = {a[2 * j], a[2 * j + 1], z, main};
                    *v++ = {o[2 * j], o[2 * j + 1], z, fringe};
                }
            }
        }
        // Steps by whole triangles, so that none is split between two reservations.
        for (size_t first = 0; first < tris.size() / 3; first += cap / 3) {
            const size_t count = std::min(cap / 3, tris.size() / 3 - first);
            auto* v = static_cast<ColourVertex*>(
                Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, static_cast<int>(3 * count)));
            for (size_t k = 3 * first; k < 3 * (first + count); ++k)
                *v++ = {a[2 * tris[k]], a[2 * tris[k] + 1], z, main};
        }
    };
    run(s.points, s.fillFringeOffsets, s.triangles, s.fillFringeEdges, 0xFFFFFFFF);
    run(s.strokePoints, s.strokeFringeOffsets, s.strokeTriangles, s.strokeFringeEdges, 0xFF00FF00);
}

void BM_HandWrittenFrame(benchmark::State& state) {
    Bench& b = Context();
    if (!b.ok) return state.SkipWithError("no GL context");
    const bool aa = state.range(0) != 0, masks = state.range(1) != 0;
    // Sized for the largest allowed point count and allocated before the loop, so no allocation is
    // timed.
    std::vector<float> a(2 * kVectorMaxPoints), o(2 * kVectorMaxPoints);
    // These references are valid only after the ok test, since a failed load leaves no items to
    // index. Item 1 exists in the masked sprite alone.
    const VectorSubshape& content = b.plain.m_vectorItems[0]->shapes[0].subshapes[0];
    const VectorSubshape& mask = b.masked.m_vectorItems[1]->shapes[0].subshapes[0];
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            // Masks: drawn to push them and again to undo them.
            for (int k = 0; masks && k < 4; ++k) HandSubshape(mask, false, a, o);
            // With masks on, four runs come before this one: two masks, each drawn twice. They go
            // without fringes and without any stencil work, and raise the geometry per draw to
            // five times the plain amount.
            HandSubshape(content, aa, a, o);
        }
        Graphics_FlushBatch();
    }
}
// The argument pairs repeat those of BM_DrawVectorFrame, so that each of its rows has a peer to
// compare with.
BENCHMARK(BM_HandWrittenFrame)
    ->ArgNames({"aa", "masks"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
