// Tiled drawing and surfaces on a real 1280 x 720 game window: a view filled with 32 x 32 tiles
// per frame through the page tiler (runs as long as the batch holds) and through the texture tiler
// (one fan per tile), and one surface round trip per frame (push, 100 quads, pop, draw it rotated).
// Each reports milliseconds per frame (GPU work finished) and draw calls per frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrameMs = 1000.0 / 60.0;

struct Scene {
    bool ok = false;
    int tile = -1;
    TPageEntry entry{};

    Scene() {
        CreateDesktopWindow(kWidth, kHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kWidth, kHeight, 0)) return;
        std::vector<uint32_t> pixels(32 * 32);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i / 32 + i % 32) % 2 ? 0xFF2080FFu : 0xFFFFFFFFu;
        tile = Texture_CreateFromData(32, 32, pixels.data(), pixels.size() * 4);
        entry = TPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(tile)};
        Graphics_SetViewArea(0, 0, kWidth, kHeight, 0);
        ok = tile >= 0;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Runs `frame` per iteration with the GPU work finished, reporting per-frame figures.
template <typename Frame>
void RunFrames(benchmark::State& state, Frame frame, int tilesPerFrame) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    int64_t drawCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        frame(scene);
        Graphics_FlushBatch();
        glFinish();
        drawCalls += Graphics_GetDrawCallCount();
    }
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls) / frames;
    if (tilesPerFrame > 0) state.counters["tiles_per_frame"] = tilesPerFrame;
    state.counters["ms_per_frame"] = elapsedMs / frames;
    state.counters["share_of_frame"] = elapsedMs / frames / kFrameMs;  // of the 16.67 ms frame
}

void BM_PageTiledView(benchmark::State& state) {
    // (31 + 1281.998) / 32 + 2 = 43 columns, (31 + 721.998) / 32 + 2 = 25 rows.
    RunFrames(
        state, [](Scene& s) { TPageEntry_DrawTiled(&s.entry, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1); },
        43 * 25);
}
BENCHMARK(BM_PageTiledView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureTiledView(benchmark::State& state) {
    RunFrames(
        state,
        [](Scene& s) {
            Texture_DrawTiled(s.tile, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 0, kWidth, kHeight, 1);
        },
        40 * 23);
}
BENCHMARK(BM_TextureTiledView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurfaceRoundTrip(benchmark::State& state) {
    static int32_t surface = -1;
    if (TheScene().ok && !Surface_Exists(surface)) surface = Surface_Create(256, 256, -1);
    RunFrames(
        state,
        [](Scene& s) {
            Surface_PushTarget(0, surface);
            for (int i = 0; i < 100; ++i)
                Texture_DrawExt(s.tile, 0xFFFFFF, 16, 16, static_cast<float>(i % 10) * 25,
                                static_cast<float>(i / 10) * 25, 1, 1, 0.1f * i, 1);
            Surface_PopTarget();
            Surface_DrawExt(surface, 0xFFFFFF, 640, 360, 1, 1, 30, 1);
        },
        0);
}
BENCHMARK(BM_SurfaceRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
