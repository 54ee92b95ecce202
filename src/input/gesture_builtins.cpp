/*
 * Gives scripts a setter and a getter for each field of the shared gesture settings. A table row
 * ties two script names to one field, and the field's type selects the Setting specialisation that
 * converts between script numbers and the stored form. Setters write straight into
 * Gesture_Settings(), so the recognisers see a new value the next time they read it. The order of
 * the rows is also the order of registration.
 */
#include "input/gesture_builtins.h"

#include <cmath>
#include <limits>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/rvalue.h"
#include "input/gesture.h"

// For example 0.16 seconds becomes 160000.
int64_t Gesture_SecondsToMicros(double seconds) {
    const double micros = seconds * 1000000.0;
    // Converting NaN or anything outside the int64 range is undefined, so those are decided here.
    if (std::isnan(micros)) return 0;
    // The bounds differ on purpose: 2^63 is one past the largest int64 and must be clamped, while
    // -2^63 itself still converts.
    if (micros >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (micros < -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(micros);
}

namespace {

// Whatever the result held is released before it is overwritten.
void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

// One setting seen from a script: a microsecond time, a float or the tap-count flag.
template <auto Member>
struct Setting;

template <int64_t GestureSettings::*Member>
struct Setting<Member> {
    static void Set(RValue&, CInstance*, CInstance*, int, RValue* args) {
        Gesture_Settings().*Member = Gesture_SecondsToMicros(Arg_GetReal(args, 0));
    }
    static void Get(RValue& result, CInstance*, CInstance*, int, RValue*) {
        SetReal(result, static_cast<double>(Gesture_Settings().*Member) / 1000000.0);
    }
};

// Float fields are narrowed from the script's double, so a value such as 0.1 reads back only to
// float precision.
template <float GestureSettings::*Member>
struct Setting<Member> {
    static void Set(RValue&, CInstance*, CInstance*, int, RValue* args) {
        Gesture_Settings().*Member = static_cast<float>(Arg_GetReal(args, 0));
    }
    static void Get(RValue& result, CInstance*, CInstance*, int, RValue*) {
        SetReal(result, Gesture_Settings().*Member);
    }
};

template <bool GestureSettings::*Member>
struct Setting<Member> {
    static void Set(RValue&, CInstance*, CInstance*, int, RValue* args) {
        // Only values above 0.5 switch the flag on: 1 does, while 0.5 and -1 do not.
        Gesture_Settings().*Member = Arg_GetReal(args, 0) > 0.5;
    }
    static void Get(RValue& result, CInstance*, CInstance*, int, RValue*) {
        SetReal(result, Gesture_Settings().*Member ? 1.0 : 0.0);
    }
};

struct Row {
    const char* setter;
    const char* getter;
    BuiltinHandler set;
    BuiltinHandler get;
};

// The field is a template argument, so each row gets its own pair of plain functions and the
// handlers need no lookup at run time.
template <auto Member>
constexpr Row MakeRow(const char* setter, const char* getter) {
    return {setter, getter, Setting<Member>::Set, Setting<Member>::Get};
}

const Row kRows[] = {
    MakeRow<&GestureSettings::dragTime>("gesture_drag_time", "gesture_get_drag_time"),
    MakeRow<&GestureSettings::dragDistance>("gesture_drag_distance", "gesture_get_drag_distance"),
    MakeRow<&GestureSettings::flickSpeed>("gesture_flick_speed", "gesture_get_flick_speed"),
    MakeRow<&GestureSettings::doubleTapTime>("gesture_double_tap_time", "gesture_get_double_tap_time"),
    MakeRow<&GestureSettings::doubleTapDistance>("gesture_double_tap_distance",
                                                 "gesture_get_double_tap_distance"),
    MakeRow<&GestureSettings::pinchDistance>("gesture_pinch_distance", "gesture_get_pinch_distance"),
    MakeRow<&GestureSettings::pinchAngleTowards>("gesture_pinch_angle_towards",
                                                 "gesture_get_pinch_angle_towards"),
    MakeRow<&GestureSettings::pinchAngleAway>("gesture_pinch_angle_away", "gesture_get_pinch_angle_away"),
    MakeRow<&GestureSettings::rotateTime>("gesture_rotate_time", "gesture_get_rotate_time"),
    MakeRow<&GestureSettings::rotateAngle>("gesture_rotate_angle", "gesture_get_rotate_angle"),
    MakeRow<&GestureSettings::tapCount>("gesture_tap_count", "gesture_get_tap_count"),
};

}  // namespace

void Gesture_RegisterFunctions() {
    // The argument count goes with the loop: 1 for every setter, 0 for every getter.
    for (const Row& row : kRows) Builtin_Register(row.setter, row.set, 1);
    for (const Row& row : kRows) Builtin_Register(row.getter, row.get, 0);
}
