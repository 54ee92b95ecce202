// The background object in the running game: its Create with and without the tutorial, the Step
// that waits for the tutorial's end, the eight steps of the start sequence, the reset of the run
// and the song it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_variables.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Read;
using game::Value;

constexpr int32_t kShadow = 0, kController = 6, kBackground = 7, kEnemy = 12;
constexpr double kColours[] = {3283237, 2691868, 2232341, 1640971};

class Background : public game_test::GameRun {
protected:
    CInstance* Make(int32_t object) {
        const Value layer = game::Text("Instances");
        const Value id =
            Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v, Num(object));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }
    static double Blend() {
        const Value name = game::Text("Background");
        const Value layer = Call(nullptr, nullptr, game::g_fn_layer_get_id, name.v);
        const Value background = Call(nullptr, nullptr, game::g_fn_layer_background_get_id, layer.v);
        return CallBuiltin(nullptr, nullptr, "layer_background_get_blend", background.v).Real();
    }
    static double Alarm(CInstance* self, int32_t index) {
        Value out;
        BuiltinVar_Get(self, game::g_var_alarm.id, index, &out.v);
        return out.Real();
    }
    static double Var(CInstance* instance, const GameCodeNameRecord& variable) {
        return Read(instance, variable).Real();
    }
    static void Globals(bool start, bool hard, bool hint) {
        game::WriteGlobalReal(game::g_var_start, start);
        game::WriteGlobalReal(game::g_var_hardMode, hard);
        game::WriteGlobalReal(game::g_var_hintMode, hint);
        game::WriteGlobalReal(game::g_var_lives, 3);
        game::WriteGlobalReal(game::g_var_score, 500);
    }
};

TEST_F(Background, WithoutTheTutorialTheSequenceIsDoneAtOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    Globals(false, false, false);
    const double before = Blend();
    CInstance* sky = Make(kBackground);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(Var(sky, game::g_var_mode), 1);
    EXPECT_EQ(Var(sky, game::g_var_index), 8);
    EXPECT_NE(before, kColours[3]);
    EXPECT_EQ(Blend(), kColours[3]);
    game::tsk_Object_oBackground_Step_0(sky, sky);
    EXPECT_LE(Alarm(sky, 0), 0) << "no step of the sequence is left";
}

TEST_F(Background, TheTutorialsEndRunsEightStepsThenResetsTheRunAndStartsTheSong) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        bool hard, hint;
        double lastBar, lives;
    };
    for (const Case& c : {Case{false, false, 9, 12}, Case{true, false, 5, 12}, Case{false, true, 9, 24}}) {
        SCOPED_TRACE(::testing::Message() << "hard " << c.hard << " hint " << c.hint);
        Globals(true, c.hard, c.hint);
        CInstance* controller = Make(kController);
        CInstance* shadow = Make(kShadow);
        CInstance* sky = Make(kBackground);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0);
        EXPECT_EQ(Var(sky, game::g_var_index), 0);

        // Not yet: the controller has not sent its last cycle, then an enemy is still there.
        game::WriteReal(controller, game::g_var_barNumber, c.lastBar - 1);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0);
        EXPECT_LE(Alarm(sky, 0), 0);
        game::WriteReal(controller, game::g_var_barNumber, c.lastBar);
        CInstance* enemy = Make(kEnemy);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0) << "an enemy is left";
        RValue enemy_id = RValue_Real(game::ReadBuiltin(enemy, game::g_var_id).Real());
        CallBuiltin(nullptr, nullptr, "instance_destroy", enemy_id);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 1);
        EXPECT_EQ(Alarm(sky, 0), 30);

        const double darkness[] = {0.25, 0.5, 0.75, 1};
        for (int step = 0; step < 8; ++step) {
            SCOPED_TRACE(step);
            game::tsk_Object_oBackground_Alarm_0(sky, sky);
            EXPECT_EQ(Var(sky, game::g_var_index), step + 1);
            if (step < 4) {
                EXPECT_EQ(Blend(), kColours[step]);
            } else {
                EXPECT_EQ(Var(shadow, game::g_var_darkness), darkness[step - 4]);
            }
            EXPECT_EQ(game::ReadGlobal(game::g_var_start).Real() != 0, step < 7);
        }
        EXPECT_FALSE(game::ReadGlobal(game::g_var_start).Real() != 0);
        EXPECT_EQ(game::ReadGlobal(game::g_var_score).Real(), 0);
        EXPECT_EQ(game::ReadGlobal(game::g_var_lives).Real(), c.lives);
        EXPECT_EQ(Var(controller, game::g_var_mode), 0);
        EXPECT_EQ(Var(controller, game::g_var_barNumber), 0);
        const Value extra = Read(controller, game::g_var_extraBeat);
        ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_ds_list_size, extra.v).Real(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_ds_list_find_value, extra.v, Num(i)).Real(), -1);
        EXPECT_EQ(Alarm(sky, 1), 30);

        // Index 8 = 8 x mode: no further step.
        game::tsk_Object_oBackground_Step_0(sky, sky);
        game::tsk_Object_oBackground_Alarm_1(sky, sky);
        const Value song = Read(controller, game::g_var_song);
        EXPECT_GE(song.Real(), 400000) << "a playing voice";
        EXPECT_TRUE(Call(nullptr, nullptr, game::g_fn_audio_is_playing, song.v).Real() != 0);
        Call(nullptr, nullptr, game::g_fn_audio_stop_sound, song.v);
        for (CInstance* instance : {controller, shadow, sky}) {
            RValue id = RValue_Real(game::ReadBuiltin(instance, game::g_var_id).Real());
            CallBuiltin(nullptr, nullptr, "instance_destroy", id);
        }
    }
}

}  // namespace
