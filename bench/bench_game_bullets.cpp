// The play's shots and the cannon's burst in the running game (the play tests' game, started under
// the X display of DISPLAY with the mixer writing to a file), drawn into a surface of their own:
// - the darkness overlay's Draw with 0, 1, 4 and 8 bullets in flight at darkness 1 (each bullet's
//   Step and Draw: sub-steps, hit tests, trail and its light cuts); goal: under the 16.67 ms frame;
// - the burst's Draw with its 1024 particles (drawn, moved, aged, slowed); goal: under 0.3 ms;
// - the same 1024 draw_sprite_part calls through Builtin_Call with the same arguments, the peer of
//   the burst's drawing half (goal: the burst within 1.5 times of it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/builtin_table.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game/play_fixture.h"
#include "room/room.h"
#include "run/instance_destroy.h"

namespace {

constexpr double kFlightEnd = 230;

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
    for (auto _ : state) {
        game::tsk_Object_oPlayerExplode_Draw_0(burst, burst);
        if (++draws == kDrawsPerBurst) {
            state.PauseTiming();
            draws = 0;
            Clear(game_test::kExplosionObject);
            burst = Create(game_test::kExplosionObject, 128, 112, "Instances");
            state.ResumeTiming();
        }
    }
    Clear(game_test::kExplosionObject);
}
BENCHMARK(BM_ExplosionFrame);

void BM_ExplosionDrawingThroughBuiltinCall(benchmark::State& state) {
    if (!Shadow()) return state.SkipWithError("no X display");
    const int32_t part = Id("draw_sprite_part");
    std::vector<RValue> args;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (double v : {8.0, 0.0, double(i / 2), double(j / 2), 1.0, 1.0, 128.0 + i, 112.0 + j})
                args.push_back(RValue_Real(v));
    std::vector<RValue*> argv(args.size());
    for (size_t k = 0; k < args.size(); ++k) argv[k] = &args[k];
    RValue out = RValue_Undefined();
    for (auto _ : state) {
        for (size_t r = 0; r < 1024; ++r) Builtin_Call(nullptr, nullptr, out, 8, part, &argv[r * 8]);
    }
    RValue_Free(&out);
}
BENCHMARK(BM_ExplosionDrawingThroughBuiltinCall);

}  // namespace
