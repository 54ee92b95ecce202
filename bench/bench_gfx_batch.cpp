// Sprite quads through the vertex batch: CPU cost per quad against a plain memcpy of the same
// vertices and against immediate-mode GL, and the draw calls of one or two textures per frame.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_gl_window.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"

namespace {

using Clock = std::chrono::steady_clock;

// An unmapped window carrying a context that draws into a 640x480 RGBA8 framebuffer object.
struct BenchContext {
    GLTexture* textures[2] = {};
    bool ok = false;

    BenchContext() {
        if (!Bench_MakeCurrentWindow(640, 480)) return;
        Bench_DrawOffscreen(640, 480);
        ResetDefaultTexture();
        Graphics_GenerateBuiltinShaders();
        GPUState::Reset();
        for (int i = 0; i < 2; ++i) {
            const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
            textures[i] = CreateTextureFromRGBA(pixels, 2, 2, nullptr);
        }
        ok = true;
    }
};

BenchContext& Context() {
    static BenchContext context;
    return context;
}

// Quad i of a frame: a small sprite somewhere on the screen, in clip coordinates.
inline void QuadCorners(int i, float& x0, float& y0) {
    x0 = static_cast<float>(i % 157) / 80.0f - 0.98f;
    y0 = static_cast<float>(i % 113) / 58.0f - 0.97f;
}

inline void WriteQuad(TexturedVertex* v, int i) {
    float x0, y0;
    QuadCorners(i, x0, y0);
    const float x1 = x0 + 0.0125f, y1 = y0 + 0.0167f;
    const uint32_t c = 0xFFFFFFFFu;
    v[0] = {0, 0, c, x0, y0, 0};
    v[1] = {1, 0, c, x1, y0, 0};
    v[2] = {1, 1, c, x1, y1, 0};
    v[3] = {0, 0, c, x0, y0, 0};
    v[4] = {1, 1, c, x1, y1, 0};
    v[5] = {0, 1, c, x0, y1, 0};
}

void EndFrame() {
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    glFinish();
}

bool Require(benchmark::State& state) {
    if (Context().ok) return true;
    state.SkipWithError("no X display with GL (run under Xvfb)");
    return false;
}

void ReportPerQuad(benchmark::State& state, double cpuSeconds, double frameSeconds, int quads, double draws) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["cpu_ns_per_quad"] = cpuSeconds * 1e9 / (frames * quads);
    state.counters["ms_per_frame"] = frameSeconds * 1e3 / frames;
    if (draws >= 0) state.counters["draws_per_frame"] = draws / frames;
}

void BM_BatchQuads(benchmark::State& state) {
    if (!Require(state)) return;
    const int quads = static_cast<int>(state.range(0));
    GLTexture* texture = Context().textures[0];
    EndFrame();  // the first frame grows the storage; measure the frames after it
    double cpu = 0, driver = 0, total = 0, draws = 0;
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        const auto start = Clock::now();
        for (int i = 0; i < quads; ++i)
            WriteQuad(
                static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6)), i);
        const auto written = Clock::now();
        // Full batches are drawn inside the loop; the driver's own time there is not the batch's.
        const double driverInLoop = static_cast<double>(Graphics_GetDrawCallNanoseconds()) * 1e-9;
        EndFrame();
        const auto end = Clock::now();
        cpu += std::chrono::duration<double>(written - start).count() - driverInLoop;
        driver += static_cast<double>(Graphics_GetDrawCallNanoseconds()) * 1e-9;
        total += std::chrono::duration<double>(end - start).count();
        draws += Graphics_GetDrawCallCount();
    }
    ReportPerQuad(state, cpu, total, quads, draws);
    state.counters["driver_ms_per_frame"] = driver * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BatchQuads)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same 144 bytes per quad copied into memory that is already there.
void BM_MemcpyQuads(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    std::vector<TexturedVertex> out(static_cast<size_t>(quads) * 6);
    double cpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < quads; ++i) {
            TexturedVertex quad[6];
            WriteQuad(quad, i);
            std::memcpy(&out[static_cast<size_t>(i) * 6], quad, sizeof quad);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        cpu += std::chrono::duration<double>(Clock::now() - start).count();
    }
    ReportPerQuad(state, cpu, cpu, quads, -1);
}
BENCHMARK(BM_MemcpyQuads)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same vertices one GL call per attribute.
void BM_ImmediateQuads(benchmark::State& state) {
    if (!Require(state)) return;
    const int quads = static_cast<int>(state.range(0));
    EndFrame();
    glUseProgram(0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Context().textures[0]->glName));
    double cpu = 0, total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < quads; ++i) {
            TexturedVertex quad[6];
            WriteQuad(quad, i);
            for (const TexturedVertex& v : quad) {
                glColor4ubv(reinterpret_cast<const GLubyte*>(&v.colour));
                glTexCoord2f(v.u, v.v);
                glVertex3f(v.x, v.y, v.z);
            }
        }
        glEnd();
        const auto written = Clock::now();
        glFinish();
        const auto end = Clock::now();
        cpu += std::chrono::duration<double>(written - start).count();
        total += std::chrono::duration<double>(end - start).count();
    }
    glDisable(GL_TEXTURE_2D);
    // The batch's record of what is bound no longer holds.
    ResetDefaultTexture();
    GPUState::Reset();
    ReportPerQuad(state, cpu, total, quads, -1);
}
BENCHMARK(BM_ImmediateQuads)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 10k quads on two textures, alternating (range 1) or sorted by texture (range 0).
void BM_TwoTextures(benchmark::State& state) {
    if (!Require(state)) return;
    const int quads = static_cast<int>(state.range(0));
    const bool interleaved = state.range(1) != 0;
    GLTexture* const* textures = Context().textures;
    EndFrame();
    double total = 0, draws = 0;
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        const auto start = Clock::now();
        for (int i = 0; i < quads; ++i) {
            const int t = interleaved ? i % 2 : (i < quads / 2 ? 0 : 1);
            WriteQuad(
                static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, textures[t], 24, 6)),
                i);
        }
        EndFrame();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        draws += Graphics_GetDrawCallCount();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = total * 1e3 / frames;
    state.counters["draws_per_frame"] = draws / frames;
    state.counters["ns_per_draw"] = draws > 0 ? total * 1e9 / draws : 0;
    state.SetLabel(interleaved ? "interleaved" : "sorted");
}
BENCHMARK(BM_TwoTextures)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// The program selection of one draw with unchanged state (nothing bound, no matrix upload), with
// fog and alpha test off (range 0) or on (range 1, their uniforms go up every draw). Compare with
// ns_per_draw of the interleaved case above.
void BM_SelectProgram(benchmark::State& state) {
    if (!Require(state)) return;
    const bool withState = state.range(0) != 0;
    GPUState::SetRenderState(kRenderFogEnable, withState);
    GPUState::SetRenderState(kRenderAlphaTestEnable, withState);
    EndFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Graphics_SelectProgram(24));
        Graphics_ClearEnabledAttributes();
    }
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    GPUState::SetRenderState(kRenderFogEnable, 0);
    GPUState::SetRenderState(kRenderAlphaTestEnable, 0);
    EndFrame();
    state.SetLabel(withState ? "fog and alpha test" : "plain");
}
BENCHMARK(BM_SelectProgram)->Arg(0)->Arg(1);

}  // namespace
