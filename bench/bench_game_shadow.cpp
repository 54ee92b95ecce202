// The darkness overlay's Draw in the running game (the game's test game, started under the X
// display of DISPLAY with the mixer writing to a file), twenty front stars in play, against a peer
// making the same drawing calls through Builtin_Call: surface_exists, one draw_surface_ext, one
// target push with its clear, the two blend modes, seven circles at their alphas, the pop, and
// twenty points. Goals: under 0.5 ms of a 16.67 ms frame on the main thread (CPU time; under software
// GL the rasteriser's own threads add the same wall time to both), and within 1.3 times the peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/builtin_table.h"
#include "game/game_code.h"
#include "game/game_fixture.h"
#include "game/game_functions.h"

namespace {

constexpr int32_t kRoomWidth = 256, kRoomHeight = 224;

int32_t Id(const char* name) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return id;
}

// The game started once for the whole program with an overlay at full darkness; null without a
// display.
CInstance* Shadow() {
    static CInstance* shadow = []() -> CInstance* {
        if (!std::getenv("DISPLAY")) return nullptr;
        static tessel_test::TempDir work;
        setenv("HOME", work.Path().c_str(), 1);
        game_test::UseWaveOutput(work.Path());
        // The game's own screen: its play room is 256 x 224.
        game_test::GameLayout layout;
        layout.roomWidth = kRoomWidth;
        layout.roomHeight = kRoomHeight;
        if (!game_test::StartGameIn(work.Path(), game_test::GameFile(layout))) return nullptr;
        game::WriteGlobalReal(game::g_var_start, 0);
        const game::Value stars = game::Call(nullptr, nullptr, game::g_fn___NewTSKArray__);
        for (int i = 0; i < 20; ++i) {
            const game::Value star = game::StructLiteral(
                nullptr, nullptr, nullptr, game::g_var____struct___11,
                game::tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0,
                game::g_fn___NewTSKObject__, game::Num(10 + 12 * i), game::Num(8 + 10 * i),
                game::Num(9363154), game::Num(0.1 * i), game::Num(0.0075));
            game::Call(nullptr, nullptr, game::g_fn_array_push, stars.v, star.v);
        }
        game::WriteGlobal(game::g_var_frontStars, stars.v);
        const game::Value layer = game::Text("Instances");
        const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(0),
                                          game::Num(0), layer.v, game::Num(0));
        // Drawing goes to a surface of its own, as the room's drawing would to the application surface.
        static const game::Value surface = game::CallBuiltin(nullptr, nullptr, "surface_create",
                                                             game::Num(kRoomWidth), game::Num(kRoomHeight));
        game::CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }();
    return shadow;
}

void BM_ShadowDraw(benchmark::State& state) {
    CInstance* shadow = Shadow();
    if (!shadow) return state.SkipWithError("no X display");
    for (auto _ : state) {
        // A beat in every frame: the rings at their strongest.
        game::WriteReal(shadow, game::g_var_radius, 1);
        game::tsk_Object_oShadow_Draw_0(shadow, shadow);
    }
}
BENCHMARK(BM_ShadowDraw);

struct Args {
    std::vector<RValue> values;
    std::vector<RValue*> pointers;
    explicit Args(std::vector<RValue> list) : values(std::move(list)) {
        for (RValue& v : values) pointers.push_back(&v);
    }
    int Count() const { return static_cast<int>(values.size()); }
    RValue** Argv() { return pointers.data(); }
};

void BM_SameDrawingCallsThroughBuiltinCall(benchmark::State& state) {
    CInstance* shadow = Shadow();
    if (!shadow) return state.SkipWithError("no X display");
    const int32_t exists = Id("surface_exists"), draw = Id("draw_surface_ext"),
                  target = Id("surface_set_target"), reset = Id("surface_reset_target"),
                  clear = Id("draw_clear"), blend = Id("gpu_set_blendmode"), alpha = Id("draw_set_alpha"),
                  circle = Id("draw_circle"), point = Id("draw_point_colour");
    const double surface = game::Read(shadow, game::g_var_darkSurface).Real();
    const double cx = kRoomWidth / 2 - 1, cy = kRoomHeight / 2 - 1;
    Args id({RValue_Real(surface)});
    Args shown({RValue_Real(surface), RValue_Real(0), RValue_Real(0), RValue_Real(1), RValue_Real(1),
                RValue_Real(0), RValue_Real(16777215), RValue_Real(1)});
    Args black({RValue_Real(0)});
    Args subtract({RValue_Real(3)}), normal({RValue_Real(0)});
    std::vector<Args> alphas, circles;
    for (int k = 0; k < 6; ++k) {
        alphas.emplace_back(std::vector<RValue>{RValue_Real((0.8 - 0.1 * k) * 1.7)});
        circles.emplace_back(
            std::vector<RValue>{RValue_Real(cx), RValue_Real(cy), RValue_Real(16 + 3 * k), RValue_Real(0)});
    }
    alphas.emplace_back(std::vector<RValue>{RValue_Real(1.7)});
    circles.emplace_back(
        std::vector<RValue>{RValue_Real(cx), RValue_Real(cy), RValue_Real(16), RValue_Real(0)});
    Args one({RValue_Real(1)});
    std::vector<Args> stars, star_alphas;
    for (int i = 0; i < 20; ++i) {
        stars.emplace_back(
            std::vector<RValue>{RValue_Real(10 + 12 * i), RValue_Real(8 + 10 * i), RValue_Real(9363154)});
        star_alphas.emplace_back(std::vector<RValue>{RValue_Real(0.05 * i)});
    }
    RValue out = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(shadow, shadow, out, 1, exists, id.Argv());
        Builtin_Call(shadow, shadow, out, shown.Count(), draw, shown.Argv());
        Builtin_Call(shadow, shadow, out, 1, target, id.Argv());
        Builtin_Call(shadow, shadow, out, 1, clear, black.Argv());
        Builtin_Call(shadow, shadow, out, 1, blend, subtract.Argv());
        for (size_t k = 0; k < circles.size(); ++k) {
            Builtin_Call(shadow, shadow, out, 1, alpha, alphas[k].Argv());
            Builtin_Call(shadow, shadow, out, 4, circle, circles[k].Argv());
        }
        Builtin_Call(shadow, shadow, out, 1, alpha, one.Argv());
        Builtin_Call(shadow, shadow, out, 1, blend, normal.Argv());
        Builtin_Call(shadow, shadow, out, 0, reset, nullptr);
        for (size_t i = 0; i < stars.size(); ++i) {
            Builtin_Call(shadow, shadow, out, 1, alpha, star_alphas[i].Argv());
            Builtin_Call(shadow, shadow, out, 3, point, stars[i].Argv());
            Builtin_Call(shadow, shadow, out, 1, alpha, one.Argv());
        }
    }
    RValue_Free(&out);
}
BENCHMARK(BM_SameDrawingCallsThroughBuiltinCall);

}  // namespace
