// Physics particles drawn with a sprite frame: DrawParticles of 10 000 selected particles (among
// 2 500 that the mask leaves out) on a real window, against a plain loop over copies of the same
// positions and colours that writes the same 60 000 vertices (positions, colours, texture
// coordinates) into memory reserved with Graphics_ReserveVertices in the same runs. The goal is
// within 1.5 times the peer. Both report ns per particle and the share of a 60 Hz frame; the CPU
// part of the frame only, with the rasterizer discarding, as the sprite benchmarks do.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_allocations.h"
#include "core/memory_manager.h"
#include "draw/sprite.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "physics/physics_world.h"
#include "platform/linux_window.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr GLenum kRasterizerDiscard = 0x8C89;
constexpr int32_t kSelected = 10000;
constexpr int32_t kLeftOut = 2500;
constexpr float kScale = 0.1f;

// The window, an 8 x 8 frame on a 16 x 16 page, and a world whose particles are scattered over
// the window; every fifth particle has flags the mask leaves out.
struct Scene {
    bool ok = false;
    TPageEntry entry{4, 4, 8, 8, 1, 1, 6, 6, 8, 8, 0};
    CSprite sprite;
    std::unique_ptr<CPhysicsWorld> world;

    Scene() {
        CreateDesktopWindow(1280, 720);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, 1280, 720, 0)) return;
        Graphics_SetViewArea(0, 0, 1280, 720, 0);
        Graphics_InvalidateViewBounds();
        std::vector<uint32_t> texels(16 * 16, 0xFFFFFFFFu);
        const int page = Texture_CreateFromData(16, 16, texels.data(), texels.size() * 4);
        if (page < 0) return;
        entry.tp = static_cast<int16_t>(page);
        sprite.m_width = sprite.m_height = 8;
        sprite.m_xOrigin = sprite.m_yOrigin = 4;
        sprite.m_frameCount = 1;
        sprite.m_frames = {&entry};
        world = std::make_unique<CPhysicsWorld>(60, kScale);
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int32_t i = 0; i < kSelected + kLeftOut; ++i) {
            const uint32_t flags = i % 5 == 4 ? 0x8u : 0x1u;
            world->CreateParticle(flags, next() * 1280, next() * 720, 0, 0,
                                  static_cast<int32_t>(next() * 16777215.0f), next(), 0);
        }
        ok = true;
    }
};
Scene& TheScene() {
    static Scene scene;
    return scene;
}

template <typename Frame>
void RunFrames(benchmark::State& state, Frame frame) {
    if (!TheScene().ok) {
        state.SkipWithError("no display");
        return;
    }
    double cpuMs = 0;
    int64_t drawCalls = 0;
    glEnable(kRasterizerDiscard);
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        const auto start = std::chrono::steady_clock::now();
        frame();
        cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        Graphics_FlushBatch();
        glFinish();
        drawCalls += Graphics_GetDrawCallCount();
        state.ResumeTiming();
    }
    glDisable(kRasterizerDiscard);
    const double frames = static_cast<double>(state.iterations());
    state.counters["per_particle"] = cpuMs * 1e6 / frames / kSelected;
    state.counters["share_of_frame"] = cpuMs / frames / kFrameMs;
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls) / frames;
}

void BM_PhysicsParticleDraw(benchmark::State& state) {
    Scene& s = TheScene();
    RunFrames(state, [&s] { s.world->DrawParticles(0x1u, 0, &s.sprite, 0); });
}

// The peer: the selected particles' positions and colours copied out once, then the same quads
// written by hand in the same runs.
void BM_PhysicsParticleDrawPeer(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display");
        return;
    }
    struct Drop {
        float x, y;
        uint32_t colour;
    };
    std::vector<Drop> drops;
    const PhysicsParticleSystem& ps = s.world->Particles();
    for (size_t i = 0; i < ps.m_flags.size(); ++i) {
        if (!(ps.m_flags[i] & 0x1u)) continue;
        const PhysicsParticleColour& c = ps.m_colours[i];
        drops.push_back({ps.m_positions[i].x, ps.m_positions[i].y,
                         uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24});
    }
    const TextureEntry* page = Texture_GetEntry(s.entry.tp);
    GLTexture* texture = page->texture;
    const float u0 = 4 * page->texelWidth, u1 = 12 * page->texelWidth;
    const float v0 = 4 * page->texelHeight, v1 = 12 * page->texelHeight;
    const int64_t most = Graphics_GetMaxBatchVertices() / 6 * 6;
    RunFrames(state, [&] {
        const float z = g_GraphicsDepth;
        size_t next = 0;
        for (int64_t left = static_cast<int64_t>(drops.size()) * 6; left > 0;) {
            const int64_t run = std::min(left, most);
            auto* v = static_cast<TexturedVertex*>(
                Graphics_ReserveVertices(kPrimTriangleList, texture, 24, static_cast<int>(run)));
            for (int64_t k = 0; k < run; k += 6, ++next) {
                const Drop& d = drops[next];
                const float l = d.x / kScale - 3, t = d.y / kScale - 3, r = l + 6, b = t + 6;
                TexturedVertex* q = v + k;
                q[0] = {u0, v0, d.colour, l, t, z};
                q[1] = {u1, v0, d.colour, r, t, z};
                q[2] = {u1, v1, d.colour, r, b, z};
                q[3] = q[2];
                q[4] = {u0, v1, d.colour, l, b, z};
                q[5] = q[0];
            }
            left -= run;
        }
    });
}

// The step: 10 000 water particles settled in a closed static box with 20 dynamic boxes among them,
// in world units at the default gravity. The goal is at most 4 ms per step (a quarter of a 60 Hz
// frame); "pairs" is the neighbour pairs per step and "allocs" must be 0 once warm.
void BM_PhysicsParticleStep(benchmark::State& state) {
    MemoryManager_Init();
    CPhysicsWorld world(60, 1.0f);
    world.SetParticleRadius(0.05f);
    b2World& b2 = *world.GetWorld();
    auto box = [&](b2BodyType type, float x, float y, float hw, float hh) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        b2Body* body = b2.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        body->CreateFixture(&shape, 1.0f);
    };
    box(b2_staticBody, 8, -0.25f, 8.5f, 0.25f);
    box(b2_staticBody, 8, 12.25f, 8.5f, 0.25f);
    box(b2_staticBody, -0.25f, 6, 0.25f, 6.5f);
    box(b2_staticBody, 16.25f, 6, 0.25f, 6.5f);
    for (int i = 0; i < 20; ++i) box(b2_dynamicBody, 1.0f + 0.75f * static_cast<float>(i), 8.0f, 0.2f, 0.2f);
    PhysicsParticleGroupDef def;
    def.position.Set(8, 10.0f);
    auto shape = std::make_unique<b2PolygonShape>();
    shape->SetAsBox(7.45f, 1.95f);
    def.shape = std::move(shape);
    world.Particles().CreateGroup(def);
    for (int i = 0; i < 240; ++i) world.PhysicsWorldUpdate(60, false);
    int64_t pairs = 0;
    {
        Allocations allocations(state);
        for (auto _ : state) {
            world.PhysicsWorldUpdate(60, false);
            pairs += static_cast<int64_t>(world.Particles().Pairs().size());
        }
    }
    state.counters["particles"] = world.GetParticleCount();
    state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
}

// The neighbour search alone at one density for 10^3, 10^4 and 10^5 particles: the cost per
// particle should stay within 1.5 times across the sizes.
void BM_PhysicsParticleNeighbours(benchmark::State& state) {
    PhysicsParticleSystem particles;
    particles.m_radius = 0.05f;
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t side = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    uint32_t seed = 12345;
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float jitter = static_cast<float>(seed >> 8) / 16777216.0f * 0.02f;
        particles.CreateParticle(
            0, b2Vec2(0.075f * static_cast<float>(i % side) + jitter, 0.075f * static_cast<float>(i / side)),
            b2Vec2(0, 0), {}, 0);
    }
    for (auto _ : state) benchmark::DoNotOptimize(particles.FindPairs());
    state.counters["per_particle"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PhysicsParticleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsParticleNeighbours)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsParticleDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsParticleDrawPeer)->Unit(benchmark::kMicrosecond);
