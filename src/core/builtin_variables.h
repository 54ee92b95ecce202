// The built-in variable registry: engine state that scripts read and write like variables (x,
// room_speed, view_xview[1], ...). Each is a name with a getter and, unless read-only, a setter;
// its id is its registration position, below 100000. Compiled code reads by the id bound at link
// time: a bounds check and one indirect call. Also the value conventions every getter and setter
// shares.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/conversions.h"
#include "core/object_base.h"
#include "core/rvalue.h"

// Array index is kArrayNoIndex for a plain access of the whole variable.
using BuiltinVarGetter = bool (*)(CInstance* self, int32_t index, RValue* out);
using BuiltinVarSetter = bool (*)(CInstance* self, int32_t index, RValue* value);

struct BuiltinVariable {
    char* name;  // owned copy
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;  // null: read-only
    bool settable;
};

constexpr int32_t kBuiltinVariableMax = 500;

struct BuiltinVariableRegistry {
    BuiltinVariable entries[kBuiltinVariableMax];
    int32_t count;
    // Ids below it are instance variables, read and written on an instance; the rest are global.
    int32_t instanceVarCount;
};
extern BuiltinVariableRegistry g_BuiltinVariables;

// Fills entry `count` and enters its name. The 501st and every later registration only shows
// "INTERNAL ERROR: Adding too many variables". A name registered twice keeps the first id.
void BuiltinVar_Register(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter);
// The id of exactly that name, -1 when none.
int32_t BuiltinVar_Find(const char* name);
// "<unknown built-in variable>" for an id outside the registry.
const char* BuiltinVar_GetName(int32_t id);

// out (which must hold a value: it is released) is set to unset, then, for a registered id,
// filled by the getter; false (out unset) for any other id.
inline bool BuiltinVar_Get(CInstance* self, int32_t id, int32_t index, RValue* out) {
    RValue_Free(out);
    out->v64 = 0;
    out->flags = 0;
    out->kind = kValueUnset;
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(g_BuiltinVariables.count)) return false;
    return g_BuiltinVariables.entries[id].getter(self, index, out);
}
// The setter's result for a registered settable id; otherwise nothing changes and the answer is
// false.
bool BuiltinVar_Set(CInstance* self, int32_t id, int32_t index, RValue* value);

// Creates the name map, clears the registry, registers the instance family, records the count
// as the instance-variable count, then registers the global family (the two hooks of the run
// loop, hooks.h).
void BuiltinVar_Init();
// Frees every name and the global-variable flags; the registry is empty afterwards.
void BuiltinVar_Clear();
// Writes "vnames.txt" in the current directory: one line per variable in id order, the name
// alone for a settable one and the name with "*" for a read-only one. Nothing when the file
// cannot be opened.
void BuiltinVar_WriteNames();

// Value conventions of the getters and setters.

// A setter's value as a double: the real itself, else the general conversion (with its errors).
inline double BuiltinVar_ReadReal(const RValue* value) {
    if (value->Kind() == kValueNumber) return value->real;
    return RValue_ToReal(value);
}
// Integer fields: rounded to the nearest integer, ties to even (2.5 -> 2, -2.5 -> -2).
inline int32_t BuiltinVar_RoundToInt(double x) {
    return Real_ToInt32(std::nearbyint(x));
}
inline int32_t BuiltinVar_ReadInt(const RValue* value) {
    return BuiltinVar_RoundToInt(BuiltinVar_ReadReal(value));
}
// Truth fields: whether the rounded value is above 0 (0.5 rounds to 0: false).
inline bool BuiltinVar_ReadTruth(const RValue* value) {
    return std::nearbyint(BuiltinVar_ReadReal(value)) > 0.0;
}
// Float fields: the double narrowed to single precision.
inline float BuiltinVar_ReadFloat(const RValue* value) {
    return static_cast<float>(BuiltinVar_ReadReal(value));
}
// The element a variable of `size` elements uses: the index read as unsigned, and element 0 for
// one not below the size (negative indices and kArrayNoIndex included).
inline uint32_t BuiltinVar_FixedIndex(int32_t index, uint32_t size) {
    const uint32_t element = static_cast<uint32_t>(index);
    return element < size ? element : 0;
}
// A numeric getter's result: a real (integer fields as the real of the same value).
inline void BuiltinVar_OutReal(RValue* out, double value) {
    RValue_Free(out);
    out->real = value;
    out->flags = 0;
    out->kind = kValueNumber;
}
// A truth getter's result: the real 1 or 0.
inline void BuiltinVar_OutTruth(RValue* out, bool value) {
    BuiltinVar_OutReal(out, value ? 1.0 : 0.0);
}
