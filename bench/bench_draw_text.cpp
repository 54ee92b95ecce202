// Heads-up display costs: a frame of 200 one-line texts with the default font (drawn, and with its
// quads discarded to show the runtime's own share) and a wrapped paragraph (layout, measuring and
// the glyph quads), and 1000 filled rectangles against 1000 sprite-sized quads on a real window
// under Xvfb.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_allocations.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/primitives.h"
#include "draw/text.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

constexpr int kTextsPerFrame = 200;
constexpr int kShapesPerFrame = 1000;
constexpr int kWindow = 640;

bool StartWindow();

// The default font now writes glyph quads, so text needs the window's GL context too.
bool UseDefaultFont(benchmark::State& state) {
    if (!StartWindow()) {
        state.SkipWithError("no X display with GL (run under Xvfb)");
        return false;
    }
    Text_SetFont(-1);
    return true;
}

void BM_HudTextFrame(benchmark::State& state) {
    if (!UseDefaultFont(state)) return;
    const std::string line = "SCORE 0001234560  LIVES 12  COMBO x04 !";  // 40 characters
    const int64_t start = MemoryManager_GetAllocationCount();
    for (auto _ : state) {
        for (int i = 0; i < kTextsPerFrame; ++i) Text_Draw(line.c_str(), -1, -1, 10, static_cast<float>(i));
        Graphics_FlushBatch();
    }
    state.counters["allocs_per_call"] = static_cast<double>(MemoryManager_GetAllocationCount() - start) /
                                        (static_cast<double>(state.iterations()) * kTextsPerFrame);
}
BENCHMARK(BM_HudTextFrame)->Unit(benchmark::kMillisecond);

// The same frame with each line's quads thrown away instead of drawn: the runtime's own share
// (layout, measuring, quads into the batch) without the driver's vertex work, which a software
// driver does on this thread.
void BM_HudTextFrameWithoutDriver(benchmark::State& state) {
    if (!UseDefaultFont(state)) return;
    const std::string line = "SCORE 0001234560  LIVES 12  COMBO x04 !";
    Graphics_FlushBatch();
    double draws = 0, vertices = 0;
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        for (int i = 0; i < kTextsPerFrame; ++i) {
            Text_Draw(line.c_str(), -1, -1, 10, static_cast<float>(i));
            vertices += g_VertexBatch.used;
            Graphics_ResetBatch();
        }
        draws += Graphics_GetDrawCallCount();
    }
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    state.counters["vertices_per_frame"] = vertices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HudTextFrameWithoutDriver)->Unit(benchmark::kMillisecond);

void BM_WrappedParagraph(benchmark::State& state) {
    if (!UseDefaultFont(state)) return;
    std::string text;
    while (text.size() < 400) text += "beat after beat the cannon turns ";
    text.resize(400);
    // Ten lines at the default font's advances.
    const int width = 44 * g_DefaultFont->GetShift('a');
    Allocations allocations(state);  // per call
    for (auto _ : state) {
        Text_Draw(text.c_str(), -1, width, 10, 10);
        Graphics_FlushBatch();
    }
    state.counters["lines"] = [&] {
        TStringList list;
        Text_SelectFont();
        Text_Layout(text.c_str(), width, &list);
        return list.count;
    }();
}
BENCHMARK(BM_WrappedParagraph)->Unit(benchmark::kMicrosecond);

bool StartWindow() {
    static const bool ok = [] {
        CreateDesktopWindow(kWindow, kWindow);
        return Window_GetDisplay() && GR_D3D_Init(nullptr, kWindow, kWindow, 0);
    }();
    return ok;
}

template <typename DrawShape>
void ShapeFrames(benchmark::State& state, DrawShape drawShape) {
    if (!StartWindow()) {
        state.SkipWithError("no X display with GL (run under Xvfb)");
        return;
    }
    Draw_InitPrimitives();
    Draw_SetColour(0x00FFFF);
    double draws = 0;
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        for (int i = 0; i < kShapesPerFrame; ++i) {
            const auto x = static_cast<float>(i * 37 % (kWindow - 32));
            const auto y = static_cast<float>(i * 53 % (kWindow - 32));
            drawShape(x, y);
        }
        Graphics_FlushBatch();
        draws += Graphics_GetDrawCallCount();
    }
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
}

void BM_FilledRectangles(benchmark::State& state) {
    ShapeFrames(state, [](float x, float y) { Draw_Rectangle(false, x, y, x + 31, y + 31); });
}
BENCHMARK(BM_FilledRectangles)->Unit(benchmark::kMillisecond);

// The same area as two triangles, the way sprite quads reach the batch.
void BM_SpriteSizedQuads(benchmark::State& state) {
    ShapeFrames(state, [](float x, float y) {
        auto* v = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), sizeof(TexturedVertex), 6));
        const float z = g_GraphicsDepth, r = x + 32, b = y + 32;
        const uint32_t c = g_DrawColour;
        v[0] = {0, 0, c, x, y, z};
        v[1] = {1, 0, c, r, y, z};
        v[2] = {1, 1, c, r, b, z};
        v[3] = {1, 1, c, r, b, z};
        v[4] = {0, 1, c, x, b, z};
        v[5] = {0, 0, c, x, y, z};
    });
}
BENCHMARK(BM_SpriteSizedQuads)->Unit(benchmark::kMillisecond);

}  // namespace
