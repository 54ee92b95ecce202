// oPlayerExplode: the cannon's burst. The 16 x 16 image of sprite 8 comes apart into 1024 one-pixel
// particles, four per pixel, flying out from the centre of a 32 x 32 grid; each slows down and
// vanishes after its own 40 to 160 frames, and the burst goes with the last one.
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "core/array.h"
#include "draw/graphics_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

namespace {

constexpr int32_t kPixels = 8;
constexpr int kGrid = 32;
constexpr int kRecordSize = 8;

// The fields of a particle record.
enum Field { kColumn, kRow, kX, kY, kSpeed, kDirection, kAge, kLifetime };

}  // namespace

void tsk_Object_oPlayerExplode_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oPlayerExplode_Create_0", self);
    frame.Line(0);
    Write(self, g_var_explodeArray, Call(self, self, g_fn_array_create, Num(kGrid * kGrid), Num(0)).v);
    const Value x = ReadBuiltin(self, g_var_x);
    const Value y = ReadBuiltin(self, g_var_y);
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            frame.Line(3);
            // In the record's order: the draws from the generator come in this order.
            const double speed = Math_Random(4);
            const double direction =
                Math_PointDirection(0, 0, static_cast<float>(i - 16), static_cast<float>(j - 16)) +
                Math_RandomRange(-10, 10);
            const double lifetime = Math_IRandomRange(40, 160);
            const Value record = Call(self, self, g_fn___NewTSKArray__, Num(i / 2), Num(j / 2), x.v, y.v,
                                      Num(speed), Num(direction), Num(0), Num(lifetime));
            ArrayWrite(self, g_var_explodeArray, i * kGrid + j, record.v);
        }
    }
}

void tsk_Object_oPlayerExplode_Draw_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oPlayerExplode_Draw_0", self);
    // Counted here rather than asked for each record: only this loop removes records.
    int32_t count =
        static_cast<int32_t>(Call(self, self, g_fn_array_length, Read(self, g_var_explodeArray).v).Real());
    for (int32_t i = 0; i < count; ++i) {
        frame.Line(2);
        // The records belong to this instance: they change in place.
        RValue* particles = AsObject(self)->FindOrCreateProperty(g_var_explodeArray.id);
        RValue* record = RValue_EnsureWritableArray(particles, i);
        RValue_EnsureWritableArray(record, kRecordSize - 1);
        RValue* p = record->arr->m_items;
        DrawSpritePart(self, kPixels, 0, static_cast<float>(RValue_ToReal(&p[kColumn])),
                       static_cast<float>(RValue_ToReal(&p[kRow])), 1, 1,
                       static_cast<float>(RValue_ToReal(&p[kX])), static_cast<float>(RValue_ToReal(&p[kY])));
        frame.Line(3);
        const float speed = static_cast<float>(RValue_ToReal(&p[kSpeed]));
        const float direction = static_cast<float>(RValue_ToReal(&p[kDirection]));
        const RValue dx = Num(Math_LengthDirX(speed, direction));
        const RValue dy = Num(Math_LengthDirY(speed, direction));
        RValue_AddAssign(&p[kX], &dx);
        RValue_AddAssign(&p[kY], &dy);
        frame.Line(5);
        const RValue one = Num(1);
        RValue_AddAssign(&p[kAge], &one);
        frame.Line(6);
        Value slowed =
            CallScript(tsk_Script_ApproachFade, self, other, p[kSpeed], Num(0), Num(0.01), Num(0.9));
        // The script ran game code: the record is found again rather than trusted.
        particles = AsObject(self)->FindOrCreateProperty(g_var_explodeArray.id);
        record = RValue_EnsureWritableArray(particles, i);
        RValue_EnsureWritableArray(record, kRecordSize - 1);
        p = record->arr->m_items;
        RValue_Free(&p[kSpeed]);
        p[kSpeed] = slowed.v;
        RValue_MakeUndefined(&slowed.v);
        frame.Line(7);
        if (Compare(p[kAge], p[kLifetime]) >= 0) {
            frame.Line(8);
            Call(self, self, g_fn_array_delete, Read(self, g_var_explodeArray).v, Num(i), Num(1));
            --i;
            --count;
        }
    }
    frame.Line(12);
    if (Call(self, self, g_fn_array_length, Read(self, g_var_explodeArray).v).Real() == 0)
        Instance_DestroyTarget(self, other, -1, true);
}

void tsk_Object_oPlayerExplode_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oPlayerExplode_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
