// The play's shots and the cannon's burst in the running game (the play tests' game, started under
// the X display of DISPLAY with the mixer writing to a file), drawn into a surface of their own:
// - the darkness overlay's Draw with 0, 1, 4 and 8 bullets in flight at darkness 1 (each bullet's
//   Step and Draw: sub-steps, hit tests, trail and its light cuts); goal: under the 16.67 ms frame,
//   with at most 2 batch flushes per bullet beyond the frame without bullets (the counters give
//   flushes and texture switches per frame);
// - the burst's Draw with its 1024 particles (drawn, moved, aged, slowed); goal: under 0.3 ms;
// - the same 1024 draw_sprite_part calls through Builtin_Call with the same arguments (those of a
//   burst's Draws in turn), the peer of the burst's drawing half (goal: the burst within 1.5 times
//   of it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/conversions.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game/play_fixture.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/vertex_batch.h"
#include "room/room.h"
#include "run/instance_destroy.h"

namespace {

constexpr double kFlightEnd = 230;

// Batch flushes, texture switches and the software driver's draw time per iteration, counted over
// the whole run. What is timed with Own() is also reported without the driver's draws: on a
// machine whose GL driver rasterises on the processor those are most of a frame's time.
class DrawCounts {
public:
    DrawCounts()
        : m_batches(g_VertexBatch.batchCount),
          m_binds(Graphics_GetTextureBindCount()),
          m_driverNs(Graphics_GetDrawCallNanoseconds()) {}
    template <typename Work>
    void Own(Work work) {
        const int64_t driver = Graphics_GetDrawCallNanoseconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        m_ownNs += std::chrono::duration<double, std::nano>(elapsed).count() -
                   static_cast<double>(Graphics_GetDrawCallNanoseconds() - driver);
        m_timed = true;
    }
    void Report(benchmark::State& state) const {
        const auto per_iteration = benchmark::Counter::kAvgIterations;
        state.counters["flushes"] = benchmark::Counter(g_VertexBatch.batchCount - m_batches, per_iteration);
        state.counters["binds"] = benchmark::Counter(Graphics_GetTextureBindCount() - m_binds, per_iteration);
        state.counters["driver_us"] = benchmark::Counter(
            static_cast<double>(Graphics_GetDrawCallNanoseconds() - m_driverNs) * 1e-3, per_iteration);
        if (m_timed) state.counters["own_us"] = benchmark::Counter(m_ownNs * 1e-3, per_iteration);
    }

private:
    int m_batches;
    int m_binds;
    int64_t m_driverNs;
    double m_ownNs = 0;
    bool m_timed = false;
};

int32_t Id(const char* name) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return id;
}

CInstance* Create(int32_t object, double x, double y, const char* layer) {
    const game::Value name = game::Text(layer);
    const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(x),
                                      game::Num(y), name.v, game::Num(object));
    return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
}

// The game started once for the whole program with the overlay at full darkness; null without a
// display.
CInstance* Shadow() {
    static CInstance* shadow = []() -> CInstance* {
        if (!std::getenv("DISPLAY")) return nullptr;
        static tessel_test::TempDir work;
        setenv("HOME", work.Path().c_str(), 1);
        game_test::UseWaveOutput(work.Path());
        if (!game_test::StartGameIn(work.Path(), game_test::GameFile(game_test::PlayGame()))) return nullptr;
        for (const GameCodeNameRecord* global :
             {&game::g_var_score, &game::g_var_start, &game::g_var_hintMode})
            game::WriteGlobalReal(*global, 0);
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobal(game::g_var_frontStars, game::Call(nullptr, nullptr, game::g_fn___NewTSKArray__).v);
        CInstance* made = Create(game_test::kShadowObj, 0, 0, "Instances");
        static const game::Value surface =
            game::CallBuiltin(nullptr, nullptr, "surface_create", game::Num(256), game::Num(224));
        game::CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        return made;
    }();
    return shadow;
}

std::vector<CInstance*> Fire(int count) {
    std::vector<CInstance*> bullets;
    for (int i = 0; i < count; ++i) {
        CInstance* bullet = Create(game_test::kBulletObject, 10, 20 + 20 * i, "Bullet");
        game::WriteReal(bullet, game::g_var_direction, 0);
        game::WriteReal(bullet, game::g_var_image_angle, 0);
        bullets.push_back(bullet);
    }
    return bullets;
}

void Clear(int32_t object) {
    Instance_DestroyTarget(nullptr, nullptr, object, false);
    Run_Room->RemoveMarkedInstances();
}

void BM_DarknessFrameWithBulletsInFlight(benchmark::State& state) {
    CInstance* shadow = Shadow();
    if (!shadow) return state.SkipWithError("no X display");
    const int count = static_cast<int>(state.range(0));
    std::vector<CInstance*> bullets = Fire(count);
    const DrawCounts counts;
    for (auto _ : state) {
        game::tsk_Object_oShadow_Draw_0(shadow, shadow);
        for (CInstance* bullet : bullets) {
            game::tsk_Object_oBullet_Step_0(bullet, bullet);
            game::tsk_Object_oBullet_Draw_0(bullet, bullet);
        }
        // Across the room: a new volley, untimed.
        if (count > 0 && game::ReadBuiltin(bullets[0], game::g_var_x).Real() > kFlightEnd) {
            state.PauseTiming();
            Clear(game_test::kBulletObject);
            bullets = Fire(count);
            state.ResumeTiming();
        }
    }
    counts.Report(state);
    Clear(game_test::kBulletObject);
    state.counters["bullets"] = count;
}
BENCHMARK(BM_DarknessFrameWithBulletsInFlight)->Arg(0)->Arg(1)->Arg(4)->Arg(8);

// The burst is made again before its shortest-lived particle (40 frames) could go.
constexpr int kDrawsPerBurst = 39;

void BM_ExplosionFrame(benchmark::State& state) {
    if (!Shadow()) return state.SkipWithError("no X display");
    CInstance* burst = Create(game_test::kExplosionObject, 128, 112, "Instances");
    int draws = 0;
    DrawCounts counts;
    for (auto _ : state) {
        counts.Own([&] { game::tsk_Object_oPlayerExplode_Draw_0(burst, burst); });
        if (++draws == kDrawsPerBurst) {
            state.PauseTiming();
            draws = 0;
            Clear(game_test::kExplosionObject);
            burst = Create(game_test::kExplosionObject, 128, 112, "Instances");
            state.ResumeTiming();
        }
    }
    counts.Report(state);
    Clear(game_test::kExplosionObject);
}
BENCHMARK(BM_ExplosionFrame);

void BM_ExplosionDrawingThroughBuiltinCall(benchmark::State& state) {
    if (!Shadow()) return state.SkipWithError("no X display");
    const int32_t part = Id("draw_sprite_part");
    // The arguments of the burst's own calls, frame by frame over its kDrawsPerBurst Draws: the
    // particles spread as they fly, and the GL back end's cost depends on where they are.
    std::vector<std::vector<RValue>> frames;
    CInstance* burst = Create(game_test::kExplosionObject, 128, 112, "Instances");
    for (int f = 0; f < kDrawsPerBurst; ++f) {
        std::vector<RValue>& args = frames.emplace_back();
        const game::Value records = game::Read(burst, game::g_var_explodeArray);
        for (int32_t r = 0; r < records.v.arr->m_length; ++r) {
            const RValue* p = records.v.arr->m_items[r].arr->m_items;
            for (double v : {8.0, 0.0, RValue_ToReal(&p[0]), RValue_ToReal(&p[1]), 1.0, 1.0,
                             RValue_ToReal(&p[2]), RValue_ToReal(&p[3])})
                args.push_back(RValue_Real(v));
        }
        game::tsk_Object_oPlayerExplode_Draw_0(burst, burst);
    }
    Clear(game_test::kExplosionObject);
    std::vector<std::vector<RValue*>> argv(frames.size());
    for (size_t f = 0; f < frames.size(); ++f)
        for (RValue& value : frames[f]) argv[f].push_back(&value);
    RValue out = RValue_Undefined();
    DrawCounts counts;
    size_t frame = 0;
    for (auto _ : state) {
        counts.Own([&] {
            RValue** at = argv[frame].data();
            for (size_t r = 0; r < argv[frame].size() / 8; ++r)
                Builtin_Call(nullptr, nullptr, out, 8, part, at + r * 8);
        });
        frame = (frame + 1) % argv.size();
    }
    counts.Report(state);
    RValue_Free(&out);
}
BENCHMARK(BM_ExplosionDrawingThroughBuiltinCall);

}  // namespace
