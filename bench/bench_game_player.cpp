// The player's cannon in the running game (the player's test game, started under the X display of
// DISPLAY with the mixer writing to a file): a Step with a missed shot (line test, bullet, popup,
// the three sound calls) and its Draw, against a peer making the same runtime calls through
// Builtin_Call with the same arguments (two instance_create_layer, one collision_line,
// audio_stop_sound, audio_play_sound, audio_sound_pitch, two draw_sprite_ext), and the calls its
// Input() script makes with the right key held and no pad connected (eight keyboard_check_pressed,
// gamepad_get_device_count before every pad, seven gamepad_button_check_pressed for each of the 32
// pads, two ds_map_find_first). Goals: the pair under 50 us (0.3% of a 16.67 ms frame), and within
// 1.5 times the peer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "core/builtin_table.h"
#include "core/conversions.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game/player_fixture.h"
#include "input/io_state.h"
#include "room/room.h"
#include "run/instance_destroy.h"
#include "run/run_frame.h"

namespace {

// Every shot leaves a bullet and a popup: they are cleared, untimed, after this many, so the room
// stays the size of a room in play.
constexpr int kShotsPerClear = 32;
constexpr double kX = 640, kY = 360;

int32_t Id(const char* name) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return id;
}

// The game started once for the whole program, a grown player in it with the right key held
// pressed for every step; null without a display.
CInstance* Player() {
    static CInstance* player = []() -> CInstance* {
        if (!std::getenv("DISPLAY")) return nullptr;
        static tessel_test::TempDir work;
        setenv("HOME", work.Path().c_str(), 1);
        game_test::UseWaveOutput(work.Path());
        if (!game_test::StartGameIn(work.Path(), game_test::GameFile(game_test::PlayerGame())))
            return nullptr;
        for (const GameCodeNameRecord* global :
             {&game::g_var_score, &game::g_var_start, &game::g_var_hardMode, &game::g_var_hintMode,
              &game::g_var_rumble})
            game::WriteGlobalReal(*global, 0);
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobalReal(game::g_var_time, 3.3);
        game::WriteGlobalReal(game::g_var_lastUsedGamepad, -4);
        game::WriteGlobal(game::g_var_joystickPressedH,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        game::WriteGlobal(game::g_var_joystickPressedV,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        const game::Value layer = game::Text("Instances");
        game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(0), game::Num(0), layer.v,
                   game::Num(game_test::kBeatControllerObject));
        const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(kX),
                                          game::Num(kY), layer.v, game::Num(game_test::kPlayerObject));
        CInstance* made = Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
        for (int i = 0; i < 32; ++i) game::tsk_Object_oPlayer_Step_0(made, made);
        // Pressed stays raised until the next input update, which nothing here runs.
        IO_KeyDownEvent(game_test::kKeyRight);
        IO_Update();
        // Drawing goes to a surface of its own, flushed as the batch fills.
        static const game::Value surface =
            game::CallBuiltin(nullptr, nullptr, "surface_create", game::Num(1280), game::Num(720));
        game::CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        return made;
    }();
    return player;
}

void ClearShots() {
    Instance_DestroyTarget(nullptr, nullptr, game_test::kBulletObject, false);
    Instance_DestroyTarget(nullptr, nullptr, game_test::kScoreObject, false);
    Run_Room->RemoveMarkedInstances();
}

void ClearShotsUntimed(benchmark::State& state, int* shots) {
    if (++*shots < kShotsPerClear) return;
    *shots = 0;
    state.PauseTiming();
    ClearShots();
    state.ResumeTiming();
}

void BM_PlayerMissedShotStepAndDraw(benchmark::State& state) {
    CInstance* player = Player();
    if (!player) return state.SkipWithError("no X display");
    int shots = 0;
    for (auto _ : state) {
        game::tsk_Object_oPlayer_Step_0(player, player);
        game::tsk_Object_oPlayer_Draw_0(player, player);
        ClearShotsUntimed(state, &shots);
    }
    ClearShots();
}
BENCHMARK(BM_PlayerMissedShotStepAndDraw);

void BM_SameRuntimeCallsThroughBuiltinCall(benchmark::State& state) {
    CInstance* player = Player();
    if (!player) return state.SkipWithError("no X display");
    const int32_t create = Id("instance_create_layer"), line = Id("collision_line"),
                  stop = Id("audio_stop_sound"), play = Id("audio_play_sound"),
                  pitch = Id("audio_sound_pitch"), sprite = Id("draw_sprite_ext");
    RValue gui = RValue_Undefined(), bullet = RValue_Undefined();
    RValue_InitString(&gui, "GUI");
    RValue_InitString(&bullet, "Bullet");
    RValue popup_at[4] = {RValue_Real(kX), RValue_Real(kY - 10), gui, RValue_Real(1)};
    RValue bullet_at[4] = {RValue_Real(kX + 11), RValue_Real(kY), bullet, RValue_Real(10)};
    RValue line_args[7] = {RValue_Real(kX), RValue_Real(kY), RValue_Real(kX + 150), RValue_Real(kY),
                           RValue_Real(12), RValue_Real(0),  RValue_Real(0)};
    RValue sound[3] = {RValue_Real(11), RValue_Real(2), RValue_Real(0)};
    RValue barrel[9] = {RValue_Real(6),  RValue_Real(0),        RValue_Real(kX + 10),
                        RValue_Real(kY), RValue_Real(1),        RValue_Real(1),
                        RValue_Real(0),  RValue_Real(16777215), RValue_Real(1)};
    RValue body[9] = {RValue_Real(7), RValue_Real(0), RValue_Real(kX),       RValue_Real(kY), RValue_Real(1),
                      RValue_Real(1), RValue_Real(0), RValue_Real(16777215), RValue_Real(1)};
    auto pointers = [](RValue* values, int count, RValue** out) {
        for (int i = 0; i < count; ++i) out[i] = &values[i];
    };
    RValue *popup_args[4], *bullet_args[4], *line_argv[7], *sound_args[3], *barrel_args[9], *body_args[9];
    pointers(popup_at, 4, popup_args);
    pointers(bullet_at, 4, bullet_args);
    pointers(line_args, 7, line_argv);
    pointers(sound, 3, sound_args);
    pointers(barrel, 9, barrel_args);
    pointers(body, 9, body_args);
    RValue out = RValue_Undefined();
    // The Input() script's polling: the keys it asks about in order, then every pad's buttons.
    const int32_t key_pressed = Id("keyboard_check_pressed"), pad_count = Id("gamepad_get_device_count"),
                  pad_pressed = Id("gamepad_button_check_pressed"), map_first = Id("ds_map_find_first");
    const double keys[] = {37, 65, 39, 38, 87, 40, 83, 1};
    const double pad_buttons[] = {32783, 32781, 32782, 32769, 32770, 32771, 32772};
    game::Value stick_maps[2] = {game::ReadGlobal(game::g_var_joystickPressedH),
                                 game::ReadGlobal(game::g_var_joystickPressedV)};
    auto poll_input = [&] {
        for (double key : keys) {
            RValue code = RValue_Real(key);
            RValue* argv[1] = {&code};
            Builtin_Call(player, player, out, 1, key_pressed, argv);
        }
        for (int pad = 0;; ++pad) {
            Builtin_Call(player, player, out, 0, pad_count, nullptr);
            if (pad >= RValue_ToReal(&out)) break;
            for (double button : pad_buttons) {
                RValue pad_args[2] = {RValue_Real(pad), RValue_Real(button)};
                RValue* argv[2] = {&pad_args[0], &pad_args[1]};
                Builtin_Call(player, player, out, 2, pad_pressed, argv);
            }
        }
        for (game::Value& map : stick_maps) {
            RValue* argv[1] = {&map.v};
            Builtin_Call(player, player, out, 1, map_first, argv);
        }
    };
    int shots = 0;
    for (auto _ : state) {
        poll_input();
        Builtin_Call(player, player, out, 7, line, line_argv);
        Builtin_Call(player, player, out, 4, create, popup_args);
        Builtin_Call(player, player, out, 1, stop, sound_args);
        Builtin_Call(player, player, out, 3, play, sound_args);
        RValue voice = out;
        RValue pitch_value = RValue_Real(0.45);
        RValue* pitch_args[2] = {&voice, &pitch_value};
        Builtin_Call(player, player, out, 2, pitch, pitch_args);
        Builtin_Call(player, player, out, 4, create, bullet_args);
        Builtin_Call(player, player, out, 9, sprite, barrel_args);
        Builtin_Call(player, player, out, 9, sprite, body_args);
        ClearShotsUntimed(state, &shots);
    }
    ClearShots();
    RValue_Free(&out);
    RValue_Free(&gui);
    RValue_Free(&bullet);
}
BENCHMARK(BM_SameRuntimeCallsThroughBuiltinCall);

}  // namespace
