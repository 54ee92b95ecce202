// The compiled game's call conventions and its beat controller, in the running game (the game file
// of the game's tests, started under the X display of DISPLAY with the mixer writing to a file):
// a compiled script call (frame link, static struct, two argument reads, a result) against
// Builtin_Call of a registered built-in doing the same addition with the same two arguments (the
// goal: at most 1.5 times its time), and the beat controller's Step with a pattern drawn (the
// goal: under 20 us, 0.12% of a 16.67 ms frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "audio/audio_voice.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "game/game_code.h"
#include "game/game_fixture.h"
#include "game/game_functions.h"
#include "run/run_frame.h"
#include "run/variable_access.h"

namespace {

constexpr int kOut = 4096;

void Add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.real = args[0].real + args[1].real;
    result.kind = kValueNumber;
}

// What a compiled script of two arguments and a result does on every call.
RValue& AddScript(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    game::ScriptFrame frame("tsk_Script_Approach", self, result, &game::g_script_tsk_Script_Approach);
    frame.Line(0);
    const RValue& a = game::Argument(argc, args, 0);
    const RValue& b = game::Argument(argc, args, 1);
    result.real = a.real + b.real;
    result.kind = kValueNumber;
    return result;
}

// The game started once for the whole program; null without a display.
CInstance* Controller() {
    static CInstance* controller = []() -> CInstance* {
        if (!std::getenv("DISPLAY")) return nullptr;
        static tessel_test::TempDir work;
        setenv("HOME", work.Path().c_str(), 1);
        game_test::UseWaveOutput(work.Path());
        if (!game_test::StartGameIn(work.Path(), game_test::GameFile())) return nullptr;
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobalReal(game::g_var_start, 0);
        game::WriteGlobalReal(game::g_var_hardMode, 0);
        game::WriteGlobalReal(game::g_var_hintMode, 0);
        game::WriteGlobalReal(game::g_var_score, 40000);
        const game::Value layer = game::Text("Instances");
        const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(0),
                                          game::Num(0), layer.v, game::Num(6));
        CInstance* made = Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
        const game::Value voice = game::Call(nullptr, nullptr, game::g_fn_audio_play_sound, game::Num(10),
                                             game::Num(1), game::Num(1));
        Audio_PauseSound(static_cast<int>(voice.Real()));
        game::Write(made, game::g_var_song, voice.v);
        return made;
    }();
    return controller;
}

void BM_CompiledScriptCall(benchmark::State& state) {
    if (!Controller()) return state.SkipWithError("no X display");
    RValue a = RValue_Real(3), b = RValue_Real(4);
    RValue* args[2] = {&a, &b};
    static RValue out[kOut];
    int i = 0;
    for (auto _ : state) {
        AddScript(nullptr, nullptr, out[i], 2, args);
        i = (i + 1) & (kOut - 1);
    }
    benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_CompiledScriptCall);

void BM_BuiltinCallOfTheSameAddition(benchmark::State& state) {
    if (!Controller()) return state.SkipWithError("no X display");
    static const int id = [] {
        Builtin_Register("bench_game_add", Add, 2);
        int32_t found = -1;
        Builtin_FindId("bench_game_add", &found);
        return found;
    }();
    RValue a = RValue_Real(3), b = RValue_Real(4);
    RValue* args[2] = {&a, &b};
    static RValue out[kOut];
    int i = 0;
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, out[i], 2, id, args);
        i = (i + 1) & (kOut - 1);
    }
    benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_BuiltinCallOfTheSameAddition);

// The Step within one half-beat after the cycle's pattern is drawn: the clock, the index tests and
// the stores of every step.
void BM_BeatControllerStep(benchmark::State& state) {
    CInstance* controller = Controller();
    if (!controller) return state.SkipWithError("no X display");
    const game::Value song = game::Read(controller, game::g_var_song);
    game::Call(nullptr, nullptr, game::g_fn_audio_sound_set_track_position, song.v, game::Num(0.05));
    game::tsk_Object_oBeatController_Step_0(controller, controller);
    for (auto _ : state) game::tsk_Object_oBeatController_Step_0(controller, controller);
}
BENCHMARK(BM_BeatControllerStep);

}  // namespace
