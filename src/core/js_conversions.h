// Conversions of the script-object runtime: values to primitives, numbers, integers, texts and
// truth values with their scripting rules (an object through its "valueOf" and "toString", number
// text with white-space trimming, hexadecimal and "Infinity" forms, the shortest round-trip number
// text), the relational comparison and the two equalities.
// Outputs are values owned by the caller and must hold a value; a failed conversion leaves them
// as they were unless stated.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/object_base.h"

// Results of the fallible conversions.
constexpr int kJSConverted = 0;
constexpr int kJSFailed = 1;
constexpr int kJSUnwinding = 2;  // a script exception is unwinding to an interpreter handler

// Conversion hints: 0, 7 and 10 ask for a number, 1 for a string; any other value for a string
// when the object's class is "Date", else a number.
constexpr int kJSHintNumber = 0;
constexpr int kJSHintString = 1;
constexpr int kJSHintNone = -1;

// A primitive copied; a struct through JS_Object_DefaultValue; anything else fails.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
// The object's "valueOf" and "toString" (in the hint's order) until one returns a primitive.
int JS_Object_DefaultValue(HbObjectBase* obj, RValue* out, int hint);

// out := the value as a number (an int64 value where a hexadecimal text needs one or
// `int64_allowed`). Arrays, pointers and the other non-scalar kinds give kJSConverted and leave
// out as it was.
int JS_ToNumber(RValue* out, const RValue* value, bool int64_allowed);
// Into [-2^31, 2^31 - 1] and [0, 2^32 - 1] as number values; NaN, zeros, infinities and magnitudes
// of 2^63 or more give 0.
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
double JS_ToInteger(const RValue* value);

// out := the value's text as a new string value.
int JS_ToString(RValue* out, const RValue* value);
bool JS_ToBoolean(const RValue* value);
// True for a struct holding a function object.
bool JS_IsCallable(const RValue* value);

inline bool JS_IsNotFinite(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
// 0 when the kinds are equal or both in the number group (number, int32, int64, bool), else 1.
int JS_TypesComparable(uint32_t a, uint32_t b);

// out := x < y as the number 1 or 0, or undefined when either is NaN.
int JS_AbstractRelationalCompare(RValue* out, const RValue* x, const RValue* y, bool left_first);
// out := a bool: x == y with conversions.
int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y);
bool JS_StrictEquals(const RValue* x, const RValue* y);
