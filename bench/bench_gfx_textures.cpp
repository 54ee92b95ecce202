// First bind of a 2048 x 2048 texture page: decode, glTexImage2D and, with the mip mode on, the
// mip chain, in milliseconds and as a share of a 60 Hz frame. This is the hitch a page costs the
// frame that first draws from it, and what prefetching moves to a frame of the game's choosing.
// Beside it, a raw glTexImage2D upload of the same pixels: the driver's share of the bind.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_gl_window.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/texture_resample.h"
#include "pack/chunk_writers.h"
#include "pack/texture_page_writers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSize = 2048;
constexpr double kFrameMs = 1000.0 / 60.0;

// An unmapped window carrying a context with the back end started on it.
struct BenchContext {
    bool ok = false;

    BenchContext() {
        if (!Bench_MakeCurrentWindow(64, 64)) return;
        ok = Graphics_InitBackEnd(64, 64, 0);
        GPUState::Reset();
    }
};

BenchContext& Context() {
    static BenchContext context;
    return context;
}

// A page with flat areas, gradients and noise, like packed sprites.
const std::vector<uint8_t>& PagePixels() {
    static const std::vector<uint8_t> rgba = [] {
        std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint8_t* p = &out[(static_cast<size_t>(y) * kSize + x) * 4];
                const int cell = (x / 128 + y / 128) % 3;
                const uint32_t noise = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
                p[0] = cell == 0 ? 0 : static_cast<uint8_t>(x);
                p[1] = cell == 1 ? static_cast<uint8_t>(y) : 40;
                p[2] = cell == 2 ? static_cast<uint8_t>(noise >> 8) : 200;
                p[3] = cell == 0 ? 0 : 255;
            }
        return out;
    }();
    return rgba;
}

const std::vector<uint8_t>& Page(int kind) {
    static const std::vector<uint8_t> png = pack::EncodePng(kSize, kSize, PagePixels());
    static const std::vector<uint8_t> qoi = pack::EncodeQoiPage(kSize, kSize, PagePixels());
    static const std::vector<uint8_t> raw = pack::EncodeRawPage(kSize, kSize, 0, PagePixels());
    return kind == 0 ? png : kind == 1 ? qoi : raw;
}

// The mean time of the timed binds, in milliseconds and in 60 Hz frames.
void ReportBinds(benchmark::State& state, double seconds) {
    const double ms = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ms_per_bind"] = ms;
    state.counters["frames_per_bind"] = ms / kFrameMs;
}

// state.range(0): 0 PNG, 1 "fioq", 2 "RAW "; state.range(1): the stage's mip mode (0 or 1).
void BM_FirstBind(benchmark::State& state) {
    if (!Context().ok) {
        state.SkipWithError("no X display with GL (run under Xvfb)");
        return;
    }
    const std::vector<uint8_t>& page = Page(static_cast<int>(state.range(0)));
    GPUState::SetSamplerState(0, kSamplerMipEnable, static_cast<uint32_t>(state.range(1)));
    GPUState::Apply();
    double seconds = 0;
    for (auto _ : state) {
        GLTexture* texture =
            CreateTextureFromImageData(page.data(), page.size(), nullptr, kTextureFormatRGBA8888, false);
        const auto start = Clock::now();
        SetTexture(0, texture);
        glFinish();  // the upload is done when the driver has the texels
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        SetTexture(0, nullptr);
        FreeTexture(texture);
        state.ResumeTiming();
    }
    ReportBinds(state, seconds);
    GPUState::SetSamplerState(0, kSamplerMipEnable, 0);
    GPUState::Apply();
}
BENCHMARK(BM_FirstBind)
    ->ArgNames({"page", "mips"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The peer: the same pixels handed to glTexImage2D on a texture of its own, level 0 and, with
// state.range(0) set, every level of the chain made beforehand, timed as BM_FirstBind times its
// bind. What the first bind costs beyond this is decoding and making the chain.
void BM_RawTexImage2D(benchmark::State& state) {
    if (!Context().ok) {
        state.SkipWithError("no X display with GL (run under Xvfb)");
        return;
    }
    std::vector<std::vector<uint32_t>> levels(1, std::vector<uint32_t>(static_cast<size_t>(kSize) * kSize));
    std::memcpy(levels[0].data(), PagePixels().data(), PagePixels().size());
    if (state.range(0)) {
        for (int size = kSize; size > 1; size = MipLevelSize(size)) {
            const int next = MipLevelSize(size);
            levels.emplace_back(static_cast<size_t>(next) * next);
            MipChain_NextLevel(levels[levels.size() - 2].data(), size, size, levels.back().data());
        }
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        int size = kSize;
        for (size_t level = 0; level < levels.size(); ++level, size = MipLevelSize(size))
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, size, size, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, levels[level].data());
        glFinish();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
        state.ResumeTiming();
    }
    ReportBinds(state, seconds);
}
BENCHMARK(BM_RawTexImage2D)->ArgNames({"mips"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
