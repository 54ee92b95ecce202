// Particle systems: the step of 10k and 100k particles of a shape type with wiggles, gravity,
// colour over three stages and three alphas, against a plain loop over an array of the same
// records doing the same arithmetic (the motion's sine and cosine, the arctangent and square root
// of gravity, the triangle waves, the rounded colour blend); and the drawing of 50k rotated
// built-in quads on a real window against a plain loop that turns the same corners, packs the same
// colour and writes the same 300k vertices into the batch. Both report ns per particle and the
// share of a 60 Hz frame; the draws report draw calls, and the blend changes that additive flips
// cost (the draw calls beyond those of the same particles without flips). The drawing times the
// CPU part of the frame only, with the rasterizer discarding, as the sprite benchmarks do.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/memory_manager.h"
#include "core/random.h"
#include "draw/particle.h"
#include "draw/particle_detail.h"
#include "gfx/colour.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr GLenum kRasterizerDiscard = 0x8C89;
constexpr float kDegToRad = 0.017453292f;
constexpr double kRadToDeg = 57.29577951308232;

// A busy type: no particle dies while the benchmark runs.
int32_t BusyType() {
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, kParticleShapeDisk);
    ParticleType_Life(type, 1000000000, 1000000000);
    ParticleType_Speed(type, 1, 3, 0.001f, 0.5f);
    ParticleType_Direction(type, 0, 360, 0.5f, 10);
    ParticleType_Orientation(type, 0, 360, 1, 5, false);
    ParticleType_Gravity(type, 0.05f, 270);
    ParticleType_Colour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_Alpha3(type, 1, 0.6f, 0);
    ParticleType_Size(type, 0.5f, 1, 0, 0.1f);
    return type;
}

int32_t BusySystem(int32_t n, int32_t* type_out) {
    // The records come from the small-block buckets, as in the runner.
    MemoryManager_Init();
    Particle_FreeAll();
    Random_Seed(7);
    const int32_t type = BusyType();
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, emitter, 0, 1280, 0, 720, kParticleRegionRectangle, kParticleLinear);
    ParticleEmitter_Burst(system, emitter, type, n);
    if (type_out) *type_out = type;
    return system;
}

void Report(benchmark::State& state, int64_t perIteration) {
    const double per = static_cast<double>(state.iterations()) * static_cast<double>(perIteration);
    state.counters["ns_per_particle"] =
        benchmark::Counter(per * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["share_of_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameMs * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParticleUpdate(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t system = BusySystem(n, nullptr);
    for (auto _ : state) ParticleSystem_Update(system);
    Report(state, n);
    Particle_FreeAll();
}

inline float Wave(int64_t phase, int period) {
    const float t = static_cast<float>(phase % period) / (static_cast<float>(period) / 4.0f);
    return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

// The peer: the same records in one array, stepped by the same arithmetic in one loop.
void BM_ParticleUpdatePeer(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    int32_t type_id = -1;
    const int32_t system = BusySystem(n, &type_id);
    std::vector<CParticle> records;
    for (int32_t i = 0; i < n; ++i) records.push_back(*ParticleSystem_Get(system)->particles[i]);
    const CParticleType t = *ParticleType_Get(type_id);
    Particle_FreeAll();
    for (auto _ : state) {
        int32_t kept = 0;
        for (CParticle& p : records) {
            if (++p.age >= p.lifetime) continue;
            p.xPrevious = p.x;
            p.yPrevious = p.y;
            p.speed = std::max(0.0f, p.speed + t.speedIncrement);
            p.direction += t.directionIncrement;
            p.orientation += t.orientationIncrement;
            const float d0 = p.direction * kDegToRad, gd = t.gravityDirection * kDegToRad;
            const float vx = p.speed * std::cos(d0) + t.gravityAmount * std::cos(gd);
            const float vy = -p.speed * std::sin(d0) - t.gravityAmount * std::sin(gd);
            const float a = static_cast<float>(std::atan2(vy, vx) * kRadToDeg);
            const float direction = a <= 0 ? -a : 360.0f - a;
            p.direction = direction - std::floor(direction / 360.0f) * 360.0f;
            p.speed = std::sqrt(vx * vx + vy * vy);
            const int64_t age = p.age, seed = p.seed;
            const float d = (p.direction + Wave(age + 3 * seed, 24) * t.directionWiggle) * kDegToRad;
            const float s = p.speed + Wave(age + 4 * seed, 20) * t.speedWiggle;
            p.x += std::cos(d) * s;
            p.y -= std::sin(d) * s;
            p.size = std::max(0.0f, p.size + t.sizeIncrement);
            const float f = std::min(2.0f, 2.0f * static_cast<float>(p.age) / static_cast<float>(p.lifetime));
            p.colour = f < 1 ? Colour_Merge(0x0000FF, 0x00FF00, f) : Colour_Merge(0x00FF00, 0xFF0000, f - 1);
            p.alpha = f < 1 ? (1 - f) * t.alpha1 + f * t.alpha2 : (2 - f) * t.alpha2 + (f - 1) * t.alpha3;
            ++kept;
        }
        benchmark::DoNotOptimize(kept);
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

// The window the draws go to.
struct Window {
    bool ok = false;
    Window() {
        CreateDesktopWindow(1280, 720);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, 1280, 720, 0)) return;
        Graphics_SetViewArea(0, 0, 1280, 720, 0);
        Graphics_InvalidateViewBounds();
        Particle_InitTextures();
        ok = Particle_ShapeTexture(kParticleShapeDisk) != nullptr;
    }
};
Window& TheWindow() {
    static Window window;
    return window;
}

// Times `frame` per iteration (CPU only); the draw calls of the frame, flush included, are counted.
template <typename Frame>
void RunFrames(benchmark::State& state, int64_t perFrame, Frame frame) {
    if (!TheWindow().ok) {
        state.SkipWithError("no display");
        return;
    }
    int64_t drawCalls = 0;
    double cpuMs = 0, driverMs = 0;
    glEnable(kRasterizerDiscard);
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        const auto start = std::chrono::steady_clock::now();
        frame();
        cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The software driver's share: the draws of the batches that filled up mid-frame.
        driverMs += static_cast<double>(Graphics_GetDrawCallNanoseconds()) * 1e-6;
        state.PauseTiming();
        Graphics_FlushBatch();
        glFinish();
        drawCalls += Graphics_GetDrawCallCount();
        state.ResumeTiming();
    }
    glDisable(kRasterizerDiscard);
    const double frames = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_frame"] = cpuMs / frames;
    state.counters["ns_per_particle"] = cpuMs * 1e6 / frames / static_cast<double>(perFrame);
    state.counters["share_of_frame"] = cpuMs / frames / kFrameMs;
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls) / frames;
    state.counters["driver_ms_per_frame"] = driverMs / frames;
    state.counters["own_ms_per_frame"] = (cpuMs - driverMs) / frames;
    state.counters["own_ns_per_particle"] = (cpuMs - driverMs) * 1e6 / frames / static_cast<double>(perFrame);
}

// A system of rotated disks; with `flips`, the type turns additive and back every n ÷ flips.
int32_t DrawnSystem(int32_t n, int32_t flips) {
    int32_t plain = -1;
    const int32_t system = BusySystem(0, &plain);
    ParticleType_Orientation(plain, 10, 350, 0, 0, false);
    ParticleType_Size(plain, 0.25f, 0.5f, 0, 0);
    const int32_t additive = BusyType();
    ParticleType_Orientation(additive, 10, 350, 0, 0, false);
    ParticleType_Size(additive, 0.25f, 0.5f, 0, 0);
    ParticleType_Blend(additive, true);
    const int32_t run = flips > 0 ? n / flips : n;
    for (int32_t made = 0, i = 0; made < n; made += run, ++i)
        ParticleEmitter_Burst(system, 0, flips > 0 && i % 2 ? additive : plain, std::min(run, n - made));
    ParticleSystem_Update(system);  // a lifetime and an alpha for every particle
    return system;
}

int DrawCallsOf(int32_t system) {
    Graphics_FlushBatch();
    Graphics_ResetDrawCallCount();
    ParticleSystem_DrawIt(system);
    Graphics_FlushBatch();
    return Graphics_GetDrawCallCount();
}

void BM_ParticleDraw(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0)), flips = static_cast<int32_t>(state.range(1));
    if (!TheWindow().ok) {
        state.SkipWithError("no display");
        return;
    }
    // Blend changes, counted on a slice small enough for one batch: each one draws what the batch
    // holds, so the draw calls beyond the slice without flips are the changes.
    if (flips > 0) {
        const int32_t slice = flips * 40;
        const int baseline = DrawCallsOf(DrawnSystem(slice, 0));
        const int withFlips = DrawCallsOf(DrawnSystem(slice, flips));
        state.counters["blend_changes_per_flip"] = static_cast<double>(withFlips - baseline) / (flips - 1);
    }
    const int32_t system = DrawnSystem(n, flips);
    RunFrames(state, n, [system] { ParticleSystem_DrawIt(system); });
    Particle_FreeAll();
}

// The peer: the same rotated corners (a sine and cosine each), colour and alpha byte and the same
// six vertices, written into reserved batch memory.
void BM_ParticleDrawPeer(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    if (!TheWindow().ok) {
        state.SkipWithError("no display");
        return;
    }
    const int32_t system = DrawnSystem(n, 0);
    std::vector<CParticle> records;
    for (int32_t i = 0; i < n; ++i) records.push_back(*ParticleSystem_Get(system)->particles[i]);
    GLTexture* texture = Particle_ShapeTexture(kParticleShapeDisk);
    RunFrames(state, n, [&records, texture] {
        const float z = g_GraphicsDepth;
        for (const CParticle& p : records) {
            auto* v =
                static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
            const float a = p.orientation * kDegToRad, c = std::cos(a), s = std::sin(a);
            const float h = 32 * p.size, cx = std::trunc(p.x), cy = std::trunc(p.y);
            const float lx[4] = {-h, h, h, -h}, ly[4] = {-h, -h, h, h};
            float px[4], py[4];
            for (int i = 0; i < 4; ++i) {
                px[i] = cx + lx[i] * c + ly[i] * s;
                py[i] = cy - lx[i] * s + ly[i] * c;
            }
            const float alpha = p.alpha * 255.0f;
            const uint32_t byte = !(alpha > 0) ? 0 : alpha >= 255 ? 255u : static_cast<uint32_t>(alpha);
            const uint32_t colour = (p.colour & 0xFFFFFFu) | byte << 24;
            v[0] = {0, 0, colour, px[0], py[0], z};
            v[1] = {1, 0, colour, px[1], py[1], z};
            v[2] = {1, 1, colour, px[2], py[2], z};
            v[3] = {1, 1, colour, px[2], py[2], z};
            v[4] = {0, 1, colour, px[3], py[3], z};
            v[5] = {0, 0, colour, px[0], py[0], z};
        }
    });
    Particle_FreeAll();
}

}  // namespace

BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleUpdatePeer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleDraw)->Args({50000, 0})->Args({50000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleDrawPeer)->Arg(50000)->Unit(benchmark::kMillisecond);
