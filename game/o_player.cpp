// oPlayer: the cannon. Each step it aims at the pressed direction and fires, scores the shot against
// the beat (or the off-beat slot next to it), fines a shot with no enemy in line, and eases its
// recoil, pulse and shake. It grows in over 32 steps and starts the song when grown; once the lives
// have run out it spins, shakes and swells until it bursts and removes itself.
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "draw/graphics_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

namespace {

constexpr int32_t kScore = 1;
constexpr int32_t kBeatController = 6;
constexpr int32_t kExplosion = 9;
constexpr int32_t kBullet = 10;
constexpr int32_t kEnemy = 12;
constexpr int32_t kBarrel = 6;
constexpr double kNoInstance = -4;
constexpr double kEmptySlot = 4;
constexpr double kGrown = 1.6;
constexpr double kWhite = 16777215;
constexpr double kRed = 255;
constexpr double kShotRange = 150;
constexpr double kSongStarts[] = {0, 29.538, 66.461};

double Var(CInstance* self, const GameCodeNameRecord& variable) {
    return Read(self, variable).Real();
}

// A variable of the beat controller's first instance; the runtime reports a missing one.
Value FromController(const GameCodeNameRecord& variable, int32_t index = kNoIndex) {
    Value out;
    Variable_GetFromTarget(kBeatController, variable.id, index, &out.v);
    return out;
}

void ToController(const GameCodeNameRecord& variable, const RValue& value) {
    Variable_WriteToTarget(kBeatController, variable.id, kNoIndex, const_cast<RValue*>(&value));
}

void PlayPitched(CInstance* self, double sound, double low, double high) {
    const Value voice = Call(self, self, g_fn_audio_play_sound, Num(sound), Num(2), Num(0));
    Call(self, self, g_fn_audio_sound_pitch, voice.v, Num(Math_RandomRange(low, high)));
}

Value CreateOnLayer(CInstance* self, double x, double y, const char* layer, int32_t object) {
    const Value name = Text(layer);
    return Call(self, self, g_fn_instance_create_layer, Num(x), Num(y), name.v, Num(object));
}

// The line test of a shot: a miss fines the player and shows the fine, a hit clears it.
void ScoreTheLine(EventFrame& frame, CInstance* self, double x, double y, double dir) {
    frame.Line(9);
    const double to_x = x + Math_LengthDirX(kShotRange, static_cast<float>(dir));
    const double to_y = y + Math_LengthDirY(kShotRange, static_cast<float>(dir));
    const Value hit = Call(self, self, g_fn_collision_line, Num(x), Num(y), Num(to_x), Num(to_y), Num(kEnemy),
                           Num(0), Num(0));
    if (Compare(hit.v, Num(kNoInstance)) == 0) {
        frame.Line(10);
        WriteReal(self, g_var_penalty, Var(self, g_var_penalty) - 100);
        frame.Line(11);
        const Value popup = CreateOnLayer(self, x, y - 10, "GUI", kScore);
        With(self, popup.v, [](CInstance* score, CInstance* player) {
            Write(score, g_var_amount, Call(score, player, g_fn_string, Read(player, g_var_penalty).v).v);
            return true;
        });
        frame.Line(14);
        WriteGlobal(g_var_score, Num(MaxOf(0, ReadGlobal(g_var_score).Real() + Var(self, g_var_penalty))));
        frame.Line(15);
        Call(self, self, g_fn_audio_stop_sound, Num(11));
        frame.Line(16);
        PlayPitched(self, 11, 0.4, 0.5);
    } else {
        frame.Line(19);
        WriteReal(self, g_var_penalty, 0);
        frame.Line(20);
        PlayPitched(self, 13, 0.5, 1.3);
        frame.Line(21);
        Call(self, self, g_fn_audio_play_sound, Num(0), Num(2), Num(0));
    }
}

// The bullet's points: against the beat, or against the half beat when an off-beat slot holding an
// enemy lies within a quarter beat. False when that slot was found: the step ends there.
bool ScoreTheBullet(CInstance* bullet, CInstance* player) {
    const Value dir = Read(player, g_var_dir);
    Write(bullet, g_var_direction, dir.v);
    Write(bullet, g_var_image_angle, dir.v);
    const double time = ReadGlobal(g_var_time).Real();
    // round, floor and median of numbers through their direct entries: the same results, no
    // built-in dispatch.
    WriteReal(bullet, g_var_amountOfPoints, Math_Round(Math_Abs(Mod(time, 1) - 0.5) * 200));
    for (int i = 0; i < 3; ++i) {
        const double count = FromController(g_var_numberOfBeats).Real();
        const double slot = std::floor(2 * Mod(time, count) + (i - 1) * 0.5) - count;
        const double m = Math_Median3(0, slot, count);
        // The parity first: even slots, N among them, are never read.
        if (Compare(Num(Mod(m, 2)), Num(0)) == 0) continue;
        if (Compare(FromController(g_var_beats, static_cast<int32_t>(m)).v, Num(kEmptySlot)) == 0) continue;
        WriteReal(bullet, g_var_amountOfPoints, Math_Round(Math_Abs(2 * Mod(time, 0.5) - 0.5) * 200));
        return false;
    }
    return true;
}

// Aim and fire. False when the shot's off-beat check ended the step.
bool Aim(EventFrame& frame, CInstance* self, CInstance* other) {
    frame.Line(1);
    CallScript(tsk_Script_Input, self, other);
    const double left = Var(self, g_var_key_left_pressed);
    const double right = Var(self, g_var_key_right_pressed);
    const double up = Var(self, g_var_key_up_pressed);
    const double down = Var(self, g_var_key_down_pressed);
    frame.Line(3);
    const double h = right - left;
    const double v = down - up;
    if (Compare(Num(Math_Abs(h)), Num(Math_Abs(v))) != 0)
        WriteReal(self, g_var_dir, Math_PointDirection(0, 0, static_cast<float>(h), static_cast<float>(v)));

    frame.Line(6);
    if (!(left > 0.5 || right > 0.5 || up > 0.5 || down > 0.5)) return true;
    const double x = ReadBuiltin(self, g_var_x).Real();
    const double y = ReadBuiltin(self, g_var_y).Real();
    const double dir = Var(self, g_var_dir);
    ScoreTheLine(frame, self, x, y, dir);

    frame.Line(24);
    const float length = static_cast<float>(Var(self, g_var_bulletLength));
    const Value bullet =
        CreateOnLayer(self, x + Math_LengthDirX(length, static_cast<float>(dir)),
                      y + Math_LengthDirY(length, static_cast<float>(dir)), "Bullet", kBullet);
    if (!With(self, bullet.v, ScoreTheBullet)) return false;

    frame.Line(38);
    if ((Real_ToInt64(dir) / 90) % 2 == 0)
        WriteReal(self, g_var_image_xscale, 0.3);
    else
        WriteReal(self, g_var_image_yscale, 0.3);
    frame.Line(39);
    WriteReal(self, g_var_shootPercent, 0);
    return true;
}

Value Approach(CInstance* self, const GameCodeNameRecord& variable, double target, double step) {
    return CallScript(tsk_Script_Approach, self, self, Read(self, variable).v, Num(target), Num(step));
}

Value ApproachFade(CInstance* self, double value, double target, double max_step, double fade) {
    return CallScript(tsk_Script_ApproachFade, self, self, Num(value), Num(target), Num(max_step), Num(fade));
}

void Rumble(CInstance* self, double strength, double frames) {
    CallScript(tsk_Script_Rumble, self, self, Num(strength), Num(frames));
}

// The spin, shake and swell after the last life, ending in the burst.
void Die(EventFrame& frame, CInstance* self) {
    frame.Line(45);
    Rumble(self, 0.7 * MinOf(15, Var(self, g_var_deathSpd)) / 15, 1);
    frame.Line(46);
    Write(self, g_var_deathSpd, ApproachFade(self, Var(self, g_var_deathSpd), 0, 0.3, 0.5).v);
    const double speed = MinOf(30, Var(self, g_var_deathSpd));
    frame.Line(47);
    WriteReal(self, g_var_drawDir, Var(self, g_var_drawDir) - speed * 1.5);
    frame.Line(48);
    Write(self, g_var_generalShake, Approach(self, g_var_generalShake, speed / 15, 0.06).v);
    frame.Line(49);
    if (Compare(Read(self, g_var_deathSpd).v, Num(0)) != 0) return;
    frame.Line(50);
    Rumble(self, 1, 40);
    frame.Line(51);
    const Value shadow = Text("Shadow");
    const Value layer = Call(self, self, g_fn_layer_get_id, shadow.v);
    const double depth = Call(self, self, g_fn_layer_get_depth, layer.v).Real() - 1;
    Call(self, self, g_fn_instance_create_depth, ReadBuiltin(self, g_var_x).v, ReadBuiltin(self, g_var_y).v,
         Num(depth), Num(kExplosion));
    frame.Line(52);
    Call(self, self, g_fn_audio_play_sound, Num(9), Num(2), Num(0));
    frame.Line(53);
    Instance_DestroyTarget(self, self, -1, true);
}

// The intro's last step starts the song: the tutorial's track once, or the looping song at one of
// its three starting points.
void StartTheMusic(CInstance* self) {
    if (ReadGlobal(g_var_start).Bool()) {
        ToController(g_var_song, Call(self, self, g_fn_audio_play_sound, Num(1), Num(1), Num(0)).v);
        return;
    }
    const Value song = Call(self, self, g_fn_audio_play_sound, Num(10), Num(1), Num(1));
    ToController(g_var_song, song.v);
    RValue starts[3] = {Num(kSongStarts[0]), Num(kSongStarts[1]), Num(kSongStarts[2])};
    RValue* argv[3] = {&starts[0], &starts[1], &starts[2]};
    Value start;
    Math_Choose(start.v, 3, argv);
    ToController(g_var_startTime, start.v);
    Call(self, self, g_fn_audio_sound_set_track_position, song.v, start.v);
}

// lerp: a number amount directly, any other kind through the built-in and its conversion.
double Lerp(CInstance* self, double a, double b, const Value& amount) {
    if (amount.IsNumber()) return a + (b - a) * amount.v.real;
    return Call(self, self, g_fn_lerp, Num(a), Num(b), amount.v).Real();
}

// One axis of the body's scale: back to 1, pulsed while not squashed, swelling while dying.
void EaseScale(CInstance* self, const GameCodeNameRecord& scale) {
    const double value = Var(self, scale);
    const double pulse = Var(self, g_var_cannonMove) / 3 * (Compare(Num(value), Num(0.75)) == 1 ? 1 : 0);
    const double target = 1 + pulse + (1 - MinOf(30, Var(self, g_var_deathSpd)) / 30);
    Write(self, scale, ApproachFade(self, value, target, 0.05, 0.3).v);
}

}  // namespace

void tsk_Object_oPlayer_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oPlayer_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_drawDir, 0);
    frame.Line(1);
    WriteReal(self, g_var_dir, 0);
    frame.Line(2);
    WriteReal(self, g_var_shootPercent, 1);
    frame.Line(3);
    WriteReal(self, g_var_cannonLength, 10);
    frame.Line(4);
    WriteReal(self, g_var_bulletLength, 11);
    frame.Line(5);
    Write(self, g_var_shake, Call(self, self, g_fn_array_create, Num(4), Num(0)).v);
    frame.Line(6);
    WriteReal(self, g_var_generalShake, 0);
    frame.Line(7);
    WriteReal(self, g_var_cannonMove, 0);
    frame.Line(8);
    WriteReal(self, g_var_deathSpd, 45);
    frame.Line(9);
    WriteReal(self, g_var_penalty, 0);
    frame.Line(10);
    WriteReal(self, g_var_startScale, 0);
    frame.Line(11);
    Write(self, g_var_curve, Call(self, self, g_fn_animcurve_get_channel, Num(0), Num(0)).v);
}

void tsk_Object_oPlayer_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oPlayer_Step_0", self);
    frame.Line(0);
    if (Compare(ReadGlobal(g_var_lives).v, Num(0)) == 1) {
        if (!Aim(frame, self, other)) return;
        frame.Line(41);
        Write(self, g_var_drawDir,
              CallScript(tsk_Script_ApproachCircleEase, self, other, Read(self, g_var_drawDir).v,
                         Read(self, g_var_dir).v, Num(50), Num(0.6))
                  .v);
        frame.Line(42);
        Write(self, g_var_generalShake, Approach(self, g_var_generalShake, 0, 0.06).v);
    } else {
        Die(frame, self);
    }

    frame.Line(56);
    Write(self, g_var_cannonMove, ApproachFade(self, Var(self, g_var_cannonMove), 0, 0.3, 0.6).v);
    frame.Line(57);
    Write(self, g_var_shootPercent, ApproachFade(self, Var(self, g_var_shootPercent), 1, 0.1, 0.6).v);

    frame.Line(58);
    if (Compare(Read(self, g_var_startScale).v, Num(kGrown)) == 0) {
        frame.Line(59);
        EaseScale(self, g_var_image_xscale);
        frame.Line(60);
        EaseScale(self, g_var_image_yscale);
    } else {
        frame.Line(62);
        Write(self, g_var_startScale, Approach(self, g_var_startScale, kGrown, 0.05).v);
        frame.Line(63);
        const Value scale = Call(self, self, g_fn_animcurve_channel_evaluate, Read(self, g_var_curve).v,
                                 Num(MinOf(1, Var(self, g_var_startScale))));
        Write(self, g_var_image_xscale, scale.v);
        Write(self, g_var_image_yscale, scale.v);
        frame.Line(65);
        if (Compare(Read(self, g_var_startScale).v, Num(kGrown)) == 0) StartTheMusic(self);
    }

    frame.Line(75);
    for (int32_t i = 0; i < 4; ++i) {
        const Value entry = ArrayRead(Read(self, g_var_shake), i);
        ArrayWrite(self, g_var_shake, i,
                   CallScript(tsk_Script_Approach, self, other, entry.v, Num(0), Num(0.06)).v);
    }
}

// The barrel, pushed out along drawDir and pulled in by the recoil and the pulse, then the body
// over it; both jitter by the shake and redden with the general shake.
void tsk_Object_oPlayer_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oPlayer_Draw_0", self);
    frame.Line(0);
    const double g = Var(self, g_var_generalShake);
    const Value shake = Read(self, g_var_shake);
    const double left = ArrayRead(shake, 0).Real(), down = ArrayRead(shake, 1).Real();
    const double right = ArrayRead(shake, 2).Real(), up = ArrayRead(shake, 3).Real();
    const double x = ReadBuiltin(self, g_var_x).Real();
    const double y = ReadBuiltin(self, g_var_y).Real();
    // Drawn in this order: the order fixes the jitter for a seed.
    const double body_x = x + Math_RandomRange(-left - g, right + g);
    const double body_y = y + Math_RandomRange(-up - g, down + g);
    frame.Line(1);
    const double barrel_x = x + Math_RandomRange(-left - g, right + g);
    const double barrel_y = y + Math_RandomRange(-up - g, down + g);
    frame.Line(2);
    const int32_t colour = static_cast<int32_t>(
        Call(self, self, g_fn_merge_color, Num(kWhite), Num(kRed), Num(MinOf(1, g / 2))).Real());

    frame.Line(3);
    const double length = Var(self, g_var_cannonLength);
    const Value recoil = Read(self, g_var_shootPercent);
    const double reach = Lerp(self, length - 1, length, recoil);
    const double xscale = ReadBuiltin(self, g_var_image_xscale).Real();
    const double yscale = ReadBuiltin(self, g_var_image_yscale).Real();
    const double pull = Var(self, g_var_cannonMove) * 1.1;
    const float angle = static_cast<float>(Var(self, g_var_drawDir));
    const double stretch = Lerp(self, 0.1, 1, recoil);
    DrawSpriteExt(
        self, kBarrel, 0, colour,
        static_cast<float>(barrel_x + Math_LengthDirX(static_cast<float>(reach * xscale - pull), angle)),
        static_cast<float>(barrel_y + Math_LengthDirY(static_cast<float>(reach * yscale - pull), angle)),
        static_cast<float>(stretch), 1, angle, 1);

    frame.Line(4);
    const double shrink = 1 - g / 12;
    DrawSpriteExt(self, static_cast<int32_t>(ReadBuiltin(self, g_var_sprite_index).Real()),
                  static_cast<int32_t>(ReadBuiltin(self, g_var_image_index).Real()), colour,
                  static_cast<float>(body_x), static_cast<float>(body_y), static_cast<float>(xscale * shrink),
                  static_cast<float>(yscale * shrink),
                  static_cast<float>(ReadBuiltin(self, g_var_image_angle).Real()),
                  static_cast<float>(ReadBuiltin(self, g_var_image_alpha).Real()));
}

// Defined and empty: the cannon is steered by keys and pads only.
void tsk_Object_oPlayer_Gesture_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oPlayer_Gesture_64", self);
}

void tsk_Object_oPlayer_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oPlayer_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
