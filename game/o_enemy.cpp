// oEnemy: an enemy flying at the cannon, 3 px a frame. Shot, it stops, spreads its corner pieces
// and fades a circle of light into the darkness; reaching the cannon it costs a life, shakes the
// cannon and pulses that life's heart, then grows, spins and fades; once the lives have run out
// every enemy still coming slows down and fades.
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "draw/graphics_builtins.h"
#include "game/darkness.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

namespace {

constexpr int32_t kBackground = 7;
constexpr int32_t kGui = 11;
constexpr int32_t kPlayer = 13;
constexpr int32_t kCorner = 3;
constexpr int32_t kWhite = 16777215;
constexpr double kLightRadius = 16;

double Var(CInstance* self, const GameCodeNameRecord& variable) {
    return Read(self, variable).Real();
}

// A built-in instance variable plus a step, through its setter.
void AddToBuiltin(CInstance* self, const GameCodeNameRecord& variable, double step) {
    Value value = ReadBuiltin(self, variable);
    const RValue by = Num(step);
    RValue_AddAssign(&value.v, &by);
    Write(self, variable, value.v);
}

// Multiplying keeps the sign, so `speed` shrinks toward zero without turning round: -3, -2.1,
// -1.47.
void ScaleBuiltin(CInstance* self, const GameCodeNameRecord& variable, double factor) {
    Value value = ReadBuiltin(self, variable);
    const RValue by = Num(factor);
    RValue_MultiplyAssign(&value.v, &by);
    Write(self, variable, value.v);
}

// A count below zero is treated as no lives too.
bool NoLivesLeft() {
    return AtMost(ReadGlobal(g_var_lives).v, 0);
}

}  // namespace

void tsk_Object_oEnemy_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oEnemy_Create_0", self);
    frame.Line(0);
    Write(self, g_var_dead, Boolean(false));
    frame.Line(1);
    WriteReal(self, g_var_deadPercent, 0);
    frame.Line(2);
    Write(self, g_var_hit, Boolean(false));
    frame.Line(3);
    WriteReal(self, g_var_circlePercent, 0);
    frame.Line(4);
    // Holds the picture still; Step picks frame 1 itself after a hit.
    WriteReal(self, g_var_image_speed, 0);
    frame.Line(5);
    // Negative because `direction` points outward: the controller creates the enemy 150 px from
    // the room's centre along a direction and then gives it that direction, so moving backward
    // leads in. At direction 0 it starts on the right and flies left, 50 steps from the centre.
    WriteReal(self, g_var_speed, -3);
}

// Two separate parts. `dead`, set by the bullet, drives the two percentages that Draw turns into
// corners and light; `hit` or a lack of lives then changes the enemy's own speed and alpha.
void tsk_Object_oEnemy_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oEnemy_Step_0", self);
    frame.Line(0);
    if (Read(self, g_var_dead).Bool()) {
        frame.Line(1);
        WriteReal(self, g_var_speed, 0);
        frame.Line(2);
        Write(self, g_var_deadPercent,
              CallScript(tsk_Script_Approach, self, other, Read(self, g_var_deadPercent).v, Num(1), Num(0.1))
                  .v);
        frame.Line(3);
        Write(
            self, g_var_circlePercent,
            CallScript(tsk_Script_Approach, self, other, Read(self, g_var_circlePercent).v, Num(1), Num(0.05))
                .v);
        frame.Line(4);
        // `circlePercent` ends a shot enemy, whatever `deadPercent` has reached. At 1 the light in
        // Draw has faded to nothing, so nothing visible is cut off.
        if (Compare(Read(self, g_var_circlePercent).v, Num(1)) == 0)
            Instance_DestroyTarget(self, other, -1, true);
    }

    frame.Line(7);
    const bool hit = Read(self, g_var_hit).Bool();
    // With lives left, an enemy that has not reached the cannon stops here. A hit takes precedence
    // over the lack of lives, so the enemy that took the last life still grows and spins.
    if (!hit && !NoLivesLeft()) return;
    if (hit) {
        frame.Line(9);
        WriteReal(self, g_var_image_index, 1);
        frame.Line(10);
        AddToBuiltin(self, g_var_image_xscale, 0.05);
        frame.Line(11);
        AddToBuiltin(self, g_var_image_yscale, 0.05);
        frame.Line(12);
        ScaleBuiltin(self, g_var_speed, 0.7);
        frame.Line(13);
        // From full alpha this lasts about five steps, against about twenty at 0.05 in the other
        // branch.
        AddToBuiltin(self, g_var_image_alpha, -0.2);
        frame.Line(14);
        AddToBuiltin(self, g_var_image_angle, -20);
    } else {
        frame.Line(16);
        Write(self, g_var_speed,
              CallScript(tsk_Script_ApproachFade, self, other, ReadBuiltin(self, g_var_speed).v, Num(0),
                         Num(0.1), Num(0.6))
                  .v);
        frame.Line(17);
        AddToBuiltin(self, g_var_image_alpha, -0.05);
    }
    frame.Line(19);
    if (AtMost(ReadBuiltin(self, g_var_image_alpha).v, 0)) Instance_DestroyTarget(self, other, -1, true);
}

void tsk_Object_oEnemy_Collision_oPlayer(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oEnemy_Collision_oPlayer", self);
    frame.Line(0);
    // `hit` stays set while the enemy fades, so overlapping the cannon for several steps costs a
    // single life.
    if (Read(self, g_var_hit).Bool() || NoLivesLeft() || Read(self, g_var_dead).Bool()) return;
    frame.Line(1);
    Write(self, g_var_hit, Boolean(true));
    frame.Line(2);
    // Whole division turns the four directions into indices: 0, 90, 180 and 270 give 0, 1, 2 and
    // 3.
    const int32_t side = static_cast<int32_t>(Real_ToInt64(ReadBuiltin(self, g_var_direction).Real()) / 90);
    if (CInstance* player = Instance_FindForObjectOrId(kPlayer))
        ArrayWrite(player, g_var_shake, side, Num(2));
    frame.Line(3);
    WriteRealToObject(kPlayer, g_var_generalShake, 2);
    frame.Line(4);
    Value lives = ReadGlobal(g_var_lives);
    const RValue one = Num(1);
    RValue_SubtractAssign(&lives.v, &one);
    // Written back before the heart is chosen and the last life is tested for, since both go by
    // the lowered count.
    WriteGlobal(g_var_lives, lives.v);
    frame.Line(5);
    // Lives to a heart: 4, or 8 with `hintMode` at 1. The division drops the remainder of the
    // lowered count, so at 4 to a heart losing the ninth life leaves 8 and pulses heart 2, while
    // losing the eighth leaves 7 and pulses heart 1.
    const int64_t per_heart = 4 * Real_ToInt64(1 + ReadGlobal(g_var_hintMode).Real());
    if (per_heart == 0) {
        Runtime_ErrorText("Divide by zero");
    } else if (CInstance* gui = Instance_FindForObjectOrId(kGui)) {
        ArrayWrite(gui, g_var_scale, static_cast<int32_t>(Real_ToInt64(lives.Real()) / per_heart), Num(1.4));
    }
    frame.Line(6);
    CallScript(tsk_Script_Rumble, self, other, Num(0.8), Num(5));
    frame.Line(7);
    const Value voice = Call(self, self, g_fn_audio_play_sound, Num(2), Num(2), Boolean(false));
    // Changes the pitch of this one playing voice, not of the sound itself.
    Call(self, self, g_fn_audio_sound_pitch, voice.v, Num(Math_RandomRange(0.8, 1.2)));
    frame.Line(9);
    // Passed only by the hit that takes the last life; the check at the top keeps later ones out.
    // From then on the remaining enemies fade in Step and the controller stops the song.
    if (Compare(ReadGlobal(g_var_lives).v, Num(0)) != 0) return;
    frame.Line(10);
    if (!ReadGlobal(g_var_start).Bool()) WriteRealToObject(kBackground, g_var_mode, 1);
    frame.Line(11);
    Call(self, self, g_fn_audio_play_sound, Num(6), Num(3), Boolean(false));
}

void tsk_Object_oEnemy_Draw_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oEnemy_Draw_0", self);
    const double x = ReadBuiltin(self, g_var_x).Real();
    const double y = ReadBuiltin(self, g_var_y).Real();
    const Value dead_percent = Read(self, g_var_deadPercent);
    for (int i = 0; i < 4; ++i) {
        frame.Line(1);
        const Value wave = CallScript(tsk_Script_Wave, self, other, Num(4), Num(6), Num(0.5), Num(i / 4.0));
        // While the enemy lives, `deadPercent` is 0 and the radius is the wave's own. After a shot
        // it moves toward 10 as the alpha falls: at 0.5 with a wave of 5, the radius is 7.5 and
        // the alpha 0.5.
        const float r =
            static_cast<float>(Call(self, self, g_fn_lerp, wave.v, Num(10), dead_percent.v).Real());
        frame.Line(2);
        // 45, 135, 225 and 315 degrees, used both to place the piece and to turn it.
        const float a = static_cast<float>(i * 90 + 45);
        frame.Line(3);
        DrawSpriteExt(self, kCorner, 0, kWhite, static_cast<float>(x + Math_LengthDirX(r, a)),
                      static_cast<float>(y + Math_LengthDirY(r, a)), 1, 1, a,
                      static_cast<float>(1 - dead_percent.Real()));
    }
    frame.Line(5);
    // A shot enemy loses its body at once; only the corners above and the light below remain.
    if (!Read(self, g_var_dead).Bool()) {
        DrawSelf(self);
        return;
    }
    frame.Line(7);
    if (Compare(ShadowDarkness().v, Num(0)) == 0) return;
    // Full strength at the moment of the shot, nothing when Step destroys the enemy.
    const double alpha = 1 - Var(self, g_var_circlePercent);
    CutLight(self, [&] {
        CallScript(tsk_Script_drawCircle, self, other, Num(x), Num(y), Num(kLightRadius), Num(alpha));
    });
}

void tsk_Object_oEnemy_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oEnemy_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
