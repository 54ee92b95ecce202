// oBullet: the cannon's shot. It flies 32 px a frame in four sub-steps of 8, asking HitEnemy after
// each whether an enemy sits there; the first hit stops it and scores. On its way it lays a trail
// of copies of its sprite, one per sub-step and one per point of a wavy ribbon beside the path,
// each fading over seven Draws; the straight copies also cut light into the darkness. A stopped
// bullet adds nothing and goes once its trail has faded.
#include <vector>

#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "core/array.h"
#include "draw/graphics_builtins.h"
#include "game/darkness.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

namespace {

constexpr int32_t kScore = 1;
constexpr int32_t kGui = 11;
constexpr int32_t kEnemy = 12;
// The only sprite whose hit scores in HitEnemy, which compares it with the target's current
// `sprite_index`.
constexpr int32_t kEnemySprite = 4;
constexpr double kNoInstance = -4;
// Pixels between two hit tests. Create stores it as `spd` for the straight path, while the ribbon
// in Step uses the constant directly, so the two must stay equal to keep the ribbon level with the
// bullet.
constexpr double kSubStep = 8;
constexpr int kSubSteps = 4;
constexpr double kTwoPi = 6.283185307179586;
// Taken from a copy's alpha after it is drawn: 1, 0.85, 0.7 and so on down to 0.1, where the
// seventh subtraction goes below zero and drops the copy.
constexpr double kFade = 0.15;
constexpr int kCuts = 6;

double Var(CInstance* self, const GameCodeNameRecord& variable) {
    return Read(self, variable).Real();
}

// A trail entry is the array [x, y, alpha, angle], starting at alpha 1. Draw reads and fades
// entries by these positions, so a change of order here has to be made there too.
Value Point(CInstance* self, double x, double y, double angle) {
    return Call(self, self, g_fn___NewTSKArray__, Num(x), Num(y), Num(1), Num(angle));
}

void AddToTrail(CInstance* self, const Value& point) {
    Call(self, self, g_fn_array_push, Read(self, g_var_image).v, point.v);
}

// Moves a built-in coordinate by `step`, through the value operator and the setter.
double Move(CInstance* self, const GameCodeNameRecord& axis, float step) {
    Value value = ReadBuiltin(self, axis);
    const RValue by = Num(step);
    RValue_AddAssign(&value.v, &by);
    Write(self, axis, value.v);
    // The sum goes back to the caller, so Step records and tests the position it has just written
    // without reading it again.
    return value.Real();
}

// A copy of the trail that cuts light: where and how strongly.
struct Cut {
    double x, y, angle, alpha;
};

// The list of a position query, destroyed whatever happens while it is read.
class QueryList {
public:
    explicit QueryList(CInstance* self) : m_self(self), m_list(Call(self, self, g_fn_ds_list_create)) {}
    // A copy would destroy the same list a second time.
    QueryList(const QueryList&) = delete;
    QueryList& operator=(const QueryList&) = delete;
    ~QueryList() {
        if (!m_destroyed) {
            try {
                Destroy();
            } catch (...) {
                // Unwinding already: the first error is the one reported.
            }
        }
    }
    const RValue& Id() const { return m_list.v; }
    // TargetAt calls this on its normal path, so an error here reaches the caller instead of being
    // swallowed by the destructor. The flag is set before the call: should the call throw, the
    // destructor does not try the same list again.
    void Destroy() {
        m_destroyed = true;
        Call(m_self, m_self, g_fn_ds_list_destroy, m_list.v);
    }

private:
    CInstance* m_self;
    Value m_list;
    bool m_destroyed = false;
};

// The enemy at the point that is nearest the room's centre and still alive; null for none. Of
// equally near ones the first in the list.
CInstance* TargetAt(CInstance* self, const RValue& px, const RValue& py) {
    QueryList list(self);
    // The query fills the list and answers how many it found. With none the loop is skipped and
    // the result stays null.
    const int32_t count = static_cast<int32_t>(
        Call(self, self, g_fn_instance_position_list, px, py, Num(kEnemy), list.Id(), Boolean(false)).Real());
    const RValue centre_x = Num(ReadBuiltin(self, g_var_room_width).Real() / 2);
    const RValue centre_y = Num(ReadBuiltin(self, g_var_room_height).Real() / 2);
    CInstance* target = nullptr;
    // Not compared while `target` is null, so the -1 is only a placeholder until the first living
    // enemy is taken.
    Value best(-1.0);
    for (int32_t k = 0; k < count; ++k) {
        const Value entry = Call(self, self, g_fn_ds_list_find_value, list.Id(), Num(k));
        CInstance* enemy = Instance_FindForObjectOrId(RValue_ToInt32(&entry.v));
        if (!enemy) continue;
        const Value distance = Call(self, self, g_fn_point_distance, centre_x, centre_y,
                                    ReadBuiltin(enemy, g_var_x).v, ReadBuiltin(enemy, g_var_y).v);
        // Only a strictly smaller distance replaces the target, which keeps the earlier enemy on a
        // tie. A dead enemy changes neither `target` nor `best`, so it cannot hide a living one:
        // with a dead one 20 px from the centre and a living one at 30, the living one is taken.
        if ((!target || Compare(distance.v, best.v) == -1) && !Read(enemy, g_var_dead).Bool()) {
            target = enemy;
            best = Value(distance.Real());
        }
    }
    list.Destroy();
    return target;
}

}  // namespace

void tsk_Object_oBullet_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBullet_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_spd, kSubStep);
    frame.Line(1);
    Write(self, g_var_image, Call(self, self, g_fn___NewTSKArray__).v);
    frame.Line(2);
    // A random phase, so two bullets need not sway alike. One wave in Step takes 9 units of
    // `time`, so the range covers more than six waves.
    WriteReal(self, g_var_time, Math_Random(60));
    frame.Line(3);
    // The middle of the ribbon's sway. Step takes 5 px to either side of it, so -1 gives limits of
    // -6 and 4.
    WriteReal(self, g_var_startdir, -1);
    frame.Line(4);
    const Value x = ReadBuiltin(self, g_var_x);
    const Value y = ReadBuiltin(self, g_var_y);
    // The previous ribbon point, from which Step takes the angle of the next one. Starting at the
    // bullet's own position gives the first point an angle as well.
    Write(self, g_var_lastX, x.v);
    Write(self, g_var_lastY, y.v);
    frame.Line(6);
    // The ribbon's centre line without the sway. It is kept apart from x and y because it advances
    // in its own loop, after the bullet has moved.
    Write(self, g_var_waveX, x.v);
    Write(self, g_var_waveY, y.v);
    frame.Line(8);
    WriteReal(self, g_var_amountOfPoints, 0);
}

// A frame runs in a fixed order: bind HitEnemy, leave early if stopped, move and test along the
// straight path, then extend the ribbon. A hit reports back only through `spd`, which HitEnemy
// sets to 0.
void tsk_Object_oBullet_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oBullet_Step_0", self);
    frame.Line(0);
    Value method;
    RValue_NewMethod(&method.v, tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0, self);
    Write(self, g_var_HitEnemy, method.v);

    frame.Line(22);
    if (Compare(Read(self, g_var_spd).v, Num(0)) == 0) {
        frame.Line(44);
        // Draw is what shortens the trail, so a stopped bullet waits here until Draw has removed
        // the last entry. Destroying it at the hit would make the whole trail vanish at once.
        if (Call(self, self, g_fn_array_length, Read(self, g_var_image).v).Real() == 0)
            Instance_DestroyTarget(self, other, -1, true);
        return;
    }
    frame.Line(23);
    const double a = Var(self, g_var_startdir) - 5;
    const double b = Var(self, g_var_startdir) + 5;
    const float direction = static_cast<float>(ReadBuiltin(self, g_var_direction).Real());

    int i = 0;
    while (i < kSubSteps) {
        frame.Line(26);
        const float spd = static_cast<float>(Var(self, g_var_spd));
        const double x = Move(self, g_var_x, Math_LengthDirX(spd, direction));
        const double y = Move(self, g_var_y, Math_LengthDirY(spd, direction));
        frame.Line(28);
        // Added before the hit test, so the spot where the bullet strikes gets its copy too. The
        // angle is the bullet's `direction`, the mark by which Draw knows the straight copies.
        AddToTrail(self, Point(self, x, y, direction));
        frame.Line(29);
        CallMethod(self, other, Read(self, g_var_HitEnemy).v, Num(x), Num(y));
        frame.Line(30);
        // Leaves `i` at the number of sub-steps finished before the hit: 0 when the first one
        // hits, 4 when none does.
        if (Compare(Read(self, g_var_spd).v, Num(0)) == 0) break;
        ++i;
    }

    // A frame without a hit has i = 4 and lays min(5, 3) + 1 = 4 points, 32 px in all, as far as
    // the bullet flew. A hit on the first sub-step has i = 0 and lays 2.
    for (int j = 0; j <= MinOf(i + 1, 3); ++j) {
        frame.Line(35);
        const double wave_x = Var(self, g_var_waveX) + Math_LengthDirX(kSubStep, direction);
        WriteReal(self, g_var_waveX, wave_x);
        const double wave_y = Var(self, g_var_waveY) + Math_LengthDirY(kSubStep, direction);
        WriteReal(self, g_var_waveY, wave_y);
        frame.Line(37);
        const double time = Var(self, g_var_time);
        // A wave lasts 0.15 * 60 = 9 units of `time` and each point adds one, so the sway repeats
        // every 9 points, or 72 px along the path.
        const double swing = Call(self, self, g_fn_sin, Num(((time / 60 + 0.045) / 0.15) * kTwoPi)).Real();
        // The middle of `a` and `b` plus half their distance times the sine: -1 plus or minus 5.
        // The last factor eases the sway in while `time` is below 2, halving it at 1, for example.
        const double w = (a + (b - a) * 0.5 + swing * (b - a) * 0.5) * MinOf(1, time / 2);
        frame.Line(38);
        const float across = static_cast<float>(direction + 90.0);
        const double px = wave_x + Math_LengthDirX(static_cast<float>(w), across);
        const double py = wave_y + Math_LengthDirY(static_cast<float>(w), across);
        frame.Line(39);
        AddToTrail(self, Point(self, px, py,
                               Math_PointDirection(static_cast<float>(Var(self, g_var_lastX)),
                                                   static_cast<float>(Var(self, g_var_lastY)),
                                                   static_cast<float>(px), static_cast<float>(py))));
        frame.Line(40);
        WriteReal(self, g_var_lastX, px);
        WriteReal(self, g_var_lastY, py);
        frame.Line(41);
        WriteReal(self, g_var_time, time + 1);
    }
}

// Tests one point and, on a hit, marks the enemy, stops the bullet and pays out. Step ignores the
// returned value.
RValue& tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0(CInstance* self, CInstance*, RValue& result, int argc,
                                                      RValue** args) {
    ScriptFrame frame("tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0", self, result,
                      &g_script_tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0);
    frame.Line(2);
    CInstance* target = TargetAt(self, Argument(argc, args, 0), Argument(argc, args, 1));
    frame.Line(10);
    if (!target || Read(target, g_var_dead).Bool()) return result;
    frame.Line(11);
    // From here on TargetAt passes this enemy over, so no second bullet scores on it. In the
    // enemy's own events the flag also makes its collision with the cannon do nothing and starts
    // its fading.
    Write(target, g_var_dead, Boolean(true));
    frame.Line(12);
    WriteReal(self, g_var_spd, 0);
    frame.Line(13);
    if (Compare(ReadBuiltin(target, g_var_sprite_index).v, Num(kEnemySprite)) == 0) {
        frame.Line(14);
        const Value layer = Text("GUI");
        const Value popup = Call(self, self, g_fn_instance_create_layer, ReadBuiltin(target, g_var_x).v,
                                 ReadBuiltin(target, g_var_y).v, layer.v, Num(kScore));
        // The popup receives the points as a string of its own, so it does not need the bullet
        // afterwards.
        With(self, popup.v, [](CInstance* score, CInstance* bullet) {
            Write(score, g_var_amount,
                  Call(score, bullet, g_fn_string, Read(bullet, g_var_amountOfPoints).v).v);
            return true;
        });
        frame.Line(17);
        Value score = ReadGlobal(g_var_score);
        const Value points = Read(self, g_var_amountOfPoints);
        RValue_AddAssign(&score.v, &points.v);
        WriteGlobal(g_var_score, score.v);
        return result;
    }
    // No other sprite is ever given to an enemy; a heart counter stands ready should one be.
    frame.Line(19);
    Value appear;
    Variable_GetFromTarget(kGui, g_var_heartAppear.id, kNoIndex, &appear.v);
    if (!appear.Bool()) return result;
    Value hearts;
    Variable_GetFromTarget(kGui, g_var_heartAmount.id, kNoIndex, &hearts.v);
    const RValue one = Num(1);
    RValue_AddAssign(&hearts.v, &one);
    Variable_WriteToTarget(kGui, g_var_heartAmount.id, kNoIndex, &hearts.v);
    return result;
}

// GameMaker's Outside Room event. Zero speed takes the bullet the same way as a hit: Step no
// longer moves it and destroys it once the trail is empty.
void tsk_Object_oBullet_Other_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBullet_Other_0", self);
    frame.Line(0);
    WriteReal(self, g_var_spd, 0);
}

// Every copy first, then the light of the straight ones in one visit of the darkness surface: the
// two targets do not mix, so the pixels are those of cutting copy by copy.
void tsk_Object_oBullet_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBullet_Draw_0", self);
    const int32_t sprite = static_cast<int32_t>(ReadBuiltin(self, g_var_sprite_index).Real());
    const int32_t subimage = static_cast<int32_t>(ReadBuiltin(self, g_var_image_index).Real());
    const int32_t blend = static_cast<int32_t>(ReadBuiltin(self, g_var_image_blend).Real());
    const Value direction = ReadBuiltin(self, g_var_direction);
    std::vector<Cut> cuts;
    bool dark = false, darkness_read = false;

    // The length is read anew on each pass because entries are deleted along the way.
    for (int32_t i = 0; i < Call(self, self, g_fn_array_length, Read(self, g_var_image).v).Real(); ++i) {
        frame.Line(1);
        Cut copy{};
        {
            const Value point = ArrayRead(Read(self, g_var_image), i);
            // Cut has the angle before the alpha, the entry the other way round. The alpha is the
            // one before this Draw's fade, so the light is as strong as the copy drawn with it.
            copy = {ArrayRead(point, 0).Real(), ArrayRead(point, 1).Real(), ArrayRead(point, 3).Real(),
                    ArrayRead(point, 2).Real()};
        }
        DrawSpriteExt(self, sprite, subimage, blend, static_cast<float>(copy.x), static_cast<float>(copy.y),
                      1, 1, static_cast<float>(copy.angle), static_cast<float>(copy.alpha));
        frame.Line(2);
        if (Compare(Num(copy.angle), direction.v) == 0) {
            if (!darkness_read) {
                dark = Compare(ShadowDarkness().v, Num(0)) != 0;
                darkness_read = true;
            }
            if (dark) cuts.push_back(copy);
        }
        frame.Line(13);
        // In place: the trail's arrays belong to this bullet.
        RValue* trail = AsObject(self)->FindOrCreateProperty(g_var_image.id);
        // First entry i of the trail, then its alpha at index 2. The pointer leads into the array
        // itself, so it must not be used after the deletion below.
        RValue* alpha = RValue_EnsureWritableArray(RValue_EnsureWritableArray(trail, i), 2);
        const RValue fade = Num(kFade);
        RValue_SubtractAssign(alpha, &fade);
        frame.Line(14);
        if (AtMost(*alpha, 0)) {
            Call(self, self, g_fn_array_delete, Read(self, g_var_image).v, Num(i), Num(1));
            // The next entry has moved into slot i. Without the step back it would be neither
            // drawn nor faded in this Draw.
            --i;
        }
    }
    if (cuts.empty()) return;
    frame.Line(4);
    CutLight(self, [&] {
        // Each cut is six stacked copies: the scale across the path grows 2, 4 and so on to 12,
        // while the strength falls from the copy's full alpha to half of it. The light is thus
        // strongest along the path and thins out to the sides.
        for (const Cut& cut : cuts)
            for (int j = 0; j < kCuts; ++j)
                DrawSpriteExt(self, sprite, subimage, blend, static_cast<float>(cut.x),
                              static_cast<float>(cut.y), 1, static_cast<float>(2 + 2 * j),
                              static_cast<float>(cut.angle), static_cast<float>((1 - 0.1 * j) * cut.alpha));
    });
}

void tsk_Object_oBullet_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oBullet_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
