// oBackground: the sky of the play room (twinkling stars, the tinted clouds, the opening frames)
// and the start sequence that ends the tutorial: four darker backgrounds and four darker shadows,
// 30 steps apart, then the run is reset and, 30 steps later, the song starts.
#include "builtins/misc_builtins.h"
#include "core/builtin_variables.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

constexpr int32_t kShadow = 0;
constexpr int32_t kController = 6;
constexpr int32_t kEnemy = 12;
// Sprite and object indices are separate number ranges, so this 0 and the 0 of kShadow do not
// clash.
constexpr int32_t kSky = 0;
constexpr int32_t kCloudFrame = 4;
constexpr double kSong = 10;
// The end value of index: steps 0 to 3 change the background, steps 4 to 7 the shadow.
constexpr double kSteps = 8;
constexpr double kStepDelay = 30;

// A variable of the first beat controller; a missing one gets the read's own error.
Value ControllerVariable(const GameCodeNameRecord& variable) {
    Value out;
    Variable_GetFromTarget(kController, variable.id, kNoIndex, &out.v);
    return out;
}

// A member of a star struct; a star of the wrong kind gets the read's own error.
Value Member(const Value& star, const GameCodeNameRecord& variable) {
    Value out;
    Variable_ReadFromValue(&star.v, variable.id, kNoIndex, &out.v, false, false);
    return out;
}

void BlendBackground(CInstance* self, const RValue& colour) {
    // The layer is found by name on each call, so the room's layer must keep exactly this name.
    const Value name = Text("Background");
    const Value layer = Call(self, self, g_fn_layer_get_id, name.v);
    const Value background = Call(self, self, g_fn_layer_background_get_id, layer.v);
    Call(self, self, g_fn_layer_background_blend, background.v, colour);
}

}  // namespace

void tsk_Object_oBackground_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Create_0", self);
    frame.Line(0);
    // With start unset the object begins in the finished state, mode 1 and index 8, so Step finds
    // nothing left to do and the run reset in Alarm 0 is never reached.
    const bool start = ReadGlobal(g_var_start).Bool();
    WriteReal(self, g_var_mode, start ? 0 : 1);
    frame.Line(1);
    WriteReal(self, g_var_index, start ? 0 : kSteps);
    frame.Line(2);
    Write(self, g_var_backgroundColors,
          Call(self, self, g_fn___NewTSKArray__, Num(3283237), Num(2691868), Num(2232341), Num(1640971)).v);
    frame.Line(3);
    Write(self, g_var_cloudColors,
          Call(self, self, g_fn___NewTSKArray__, Num(4859450), Num(4399408), Num(4070696), Num(3807777),
               Num(3347478))
              .v);
    frame.Line(4);
    // No alarm steps will run in this case, so the last of the four colours is applied at once.
    if (Read(self, g_var_mode).Real() == 1) {
        frame.Line(5);
        BlendBackground(self, ArrayRead(Read(self, g_var_backgroundColors), 3).v);
    }
}

void tsk_Object_oBackground_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Step_0", self);
    frame.Line(0);
    // The bar to wait for is 9 with hardMode 0 and 5 with hardMode 1. The test is for equality,
    // but mode stays 1 once set, so the sequence goes on after the bar has passed.
    if (ReadGlobal(g_var_start).Bool() && !CallBuiltin(self, self, "instance_exists", Num(kEnemy)).Bool() &&
        ControllerVariable(g_var_barNumber).Real() == 9 - 4 * ReadGlobal(g_var_hardMode).Real()) {
        frame.Line(1);
        WriteReal(self, g_var_mode, 1);
    }
    frame.Line(2);
    // The target is 0 in mode 0 and 8 in mode 1. The alarm test matters: without it every step
    // would set the countdown back to 30 and it would never run out.
    if (Read(self, g_var_index).Real() != kSteps * Read(self, g_var_mode).Real() && Alarm(self, 0) <= 0) {
        frame.Line(3);
        SetAlarm(self, 0, kStepDelay);
    }
}

// Carries out one stage and advances index. It does not set its own alarm again; Step does that
// while index is short of its target.
void tsk_Object_oBackground_Alarm_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Alarm_0", self);
    frame.Line(0);
    const double index = Read(self, g_var_index).Real();
    if (index < 4) {
        frame.Line(1);
        BlendBackground(self, ArrayRead(Read(self, g_var_backgroundColors), static_cast<int32_t>(index)).v);
    } else {
        frame.Line(3);
        // Index 4, 5, 6 and 7 give a darkness of 0.25, 0.5, 0.75 and 1.
        WriteRealToObject(kShadow, g_var_darkness, (index - 3) / 4);
    }
    frame.Line(4);
    WriteReal(self, g_var_index, index + 1);
    frame.Line(5);
    // True only on the stage that takes index from 7 to 8. From then on index equals its target,
    // so Step no longer sets alarm 0.
    if (index + 1 == kSteps && ReadGlobal(g_var_start).Bool()) {
        frame.Line(6);
        WriteGlobalReal(g_var_start, 0);
        frame.Line(7);
        WriteGlobalReal(g_var_score, 0);
        frame.Line(8);
        // 12 lives with hintMode 0, 24 with hintMode 1.
        WriteGlobalReal(g_var_lives, 12 * (1 + ReadGlobal(g_var_hintMode).Real()));
        frame.Line(9);
        WriteRealToObject(kController, g_var_mode, 0);
        frame.Line(10);
        WriteRealToObject(kController, g_var_barNumber, 0);
        frame.Line(11);
        // The variable holds a list handle, so clearing and refilling work on the controller's own
        // list and nothing has to be written back.
        const Value extra = ControllerVariable(g_var_extraBeat);
        Call(self, self, g_fn_ds_list_clear, extra.v);
        frame.Line(12);
        Call(self, self, g_fn_ds_list_add, extra.v, Num(-1), Num(-1), Num(-1), Num(-1));
        frame.Line(13);
        // A separate alarm, because Step watches and sets alarm 0.
        SetAlarm(self, 1, kStepDelay);
    }
}

void tsk_Object_oBackground_Alarm_1(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Alarm_1", self);
    frame.Line(0);
    // Priority 1, looping. The returned handle identifies this playing sound and is kept on the
    // controller.
    Value song = Call(self, self, g_fn_audio_play_sound, Num(kSong), Num(1), Num(1));
    Variable_WriteToTarget(kController, g_var_song.id, kNoIndex, &song.v);
}

void tsk_Object_oBackground_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Draw_0", self);
    frame.Line(0);
    const double index = Read(self, g_var_index).Real();
    // The stars stay hidden until the first stage has run.
    if (index != 0) {
        // The length is asked each round: a star list may change while it is drawn.
        for (int32_t i = 0; i < Call(self, self, g_fn_array_length, ReadGlobal(g_var_stars).v).Real(); ++i) {
            frame.Line(1);
            const Value star = ArrayRead(ReadGlobal(g_var_stars), i);
            frame.Line(2);
            const Value wave = CallScript(tsk_Script_Wave, self, self, Member(star, g_var_alpha1).v,
                                          Member(star, g_var_alpha2).v, Member(star, g_var_alphaSpeed).v,
                                          Member(star, g_var_alphaOffset).v);
            // The wave is scaled by index / 4: a factor of 0.25 at index 1, 1 at index 4 and 2 at
            // index 8.
            CallBuiltin(self, self, "draw_set_alpha", Num(wave.Real() * index / 4));
            frame.Line(3);
            CallBuiltin(self, self, "draw_point_colour", Member(star, g_var_x).v, Member(star, g_var_y).v,
                        Member(star, g_var_col).v);
            frame.Line(4);
            // The draw alpha is shared state that outlasts this event, so it is put back before
            // anything else is drawn.
            CallBuiltin(self, self, "draw_set_alpha", Num(1));
        }
    }
    frame.Line(6);
    // There are five tints, 0 to 4; index runs on to 8, so it is capped at 4 to stay within the
    // array.
    const Value tint = ArrayRead(Read(self, g_var_cloudColors), static_cast<int32_t>(index < 4 ? index : 4));
    CallBuiltin(self, self, "draw_sprite_ext", Num(kSky), Num(kCloudFrame), Num(0), Num(0), Num(1), Num(1),
                Num(0), tint.v, Num(1));
    frame.Line(7);
    if (index < 4) {
        frame.Line(8);
        // Index doubles as the frame number: frames 0 to 3 go over the clouds in turn, and from
        // index 4 on only the cloud frame is left.
        CallBuiltin(self, self, "draw_sprite", Num(kSky), Num(index), Num(0), Num(0));
    }
}

void tsk_Object_oBackground_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oBackground_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
