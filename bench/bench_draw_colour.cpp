// The corner colours every textured quad takes: the untinted case comes from the white cache, the
// tinted case fills the result record. Both written into a quad's six vertices, as a drawer does.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfx/colour.h"
#include "gfx/vertex_batch.h"

namespace {

constexpr int kQuads = 4096;

void WriteQuads(benchmark::State& state, uint32_t colour, bool cornerIds) {
    g_CornerIdMode = cornerIds;
    static TexturedVertex vertices[kQuads * 6];
    float alpha = 0.75f;
    for (auto _ : state) {
        for (int q = 0; q < kQuads; ++q) {
            const uint32_t* c = Colour_GetQuadColours(colour, alpha);
            TexturedVertex* v = vertices + q * 6;
            v[0].colour = c[0];
            v[1].colour = c[1];
            v[2].colour = c[2];
            v[3].colour = c[2];
            v[4].colour = c[3];
            v[5].colour = c[0];
        }
        benchmark::DoNotOptimize(vertices);
        benchmark::ClobberMemory();
    }
    g_CornerIdMode = false;
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_QuadColoursWhite(benchmark::State& state) {
    WriteQuads(state, 0xFFFFFF, false);
}
void BM_QuadColoursTinted(benchmark::State& state) {
    WriteQuads(state, 0x2080C0, false);
}
void BM_QuadColoursWhiteCornerIds(benchmark::State& state) {
    WriteQuads(state, 0xFFFFFF, true);
}
void BM_QuadColoursTintedCornerIds(benchmark::State& state) {
    WriteQuads(state, 0x2080C0, true);
}

BENCHMARK(BM_QuadColoursWhite);
BENCHMARK(BM_QuadColoursTinted);
BENCHMARK(BM_QuadColoursWhiteCornerIds);
BENCHMARK(BM_QuadColoursTintedCornerIds);

}  // namespace
