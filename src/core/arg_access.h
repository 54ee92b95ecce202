// How built-in functions read their arguments: each reader takes the argument array and an index,
// accepts the kinds it can convert, and otherwise raises "%s argument %d incorrect type (%s)
// expecting ..." with the running built-in's name, the 1-based position and the kind. The default
// results apply only while errors are suppressed (otherwise the error unwinds).
// Numbers (and strings) take the inline path; everything else the out-of-line one.
#pragma once

#include <cstdint>

#include "core/conversions.h"
#include "core/rvalue.h"

// The name of the built-in function that is running; Builtin_Call points it at the table entry's
// name and restores it afterwards.
extern const char* CurrentBuiltinName;

[[gnu::cold]] double Arg_GetRealSlow(const RValue* args, int index);
[[gnu::cold]] float Arg_GetFloatSlow(const RValue* args, int index);
[[gnu::cold]] int32_t Arg_GetInt32Slow(const RValue* args, int index);
[[gnu::cold]] uint32_t Arg_GetUint32Slow(const RValue* args, int index);
[[gnu::cold]] int64_t Arg_GetInt64Slow(const RValue* args, int index);
[[gnu::cold]] bool Arg_GetBoolSlow(const RValue* args, int index);
[[gnu::cold]] const char* Arg_GetStringSlow(const RValue* args, int index);

// number, bool; int32, int64; a string whose first character is a digit, a struct (as numbers).
// Default 0.
inline double Arg_GetReal(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1)) return args[index].real;
    return Arg_GetRealSlow(args, index);
}
// As Arg_GetReal, and also a string of a '-' and a digit. Default 0.
inline float Arg_GetFloat(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1)) return static_cast<float>(args[index].real);
    return Arg_GetFloatSlow(args, index);
}
// Numbers truncated toward zero, keeping the low 32 bits. Default 0.
inline int32_t Arg_GetInt32(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1)) return Real_ToInt32(args[index].real);
    return Arg_GetInt32Slow(args, index);
}
// As Arg_GetInt32, read as unsigned. Default 0.
inline uint32_t Arg_GetUint32(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1))
        return static_cast<uint32_t>(Real_ToInt32(args[index].real));
    return Arg_GetUint32Slow(args, index);
}
// Numbers truncated; int64; int32 sign-extended; digit strings and structs. Default 0.
inline int64_t Arg_GetInt64(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1)) return Real_ToInt64(args[index].real);
    return Arg_GetInt64Slow(args, index);
}
// number > 0.5; bool; int32, int64 > 0; ptr, struct not null; undefined false (no message).
// Default false.
inline bool Arg_GetBool(const RValue* args, int index) {
    if (__builtin_expect(args[index].Kind() == kValueNumber, 1)) return args[index].real > 0.5;
    return Arg_GetBoolSlow(args, index);
}
// The text of a string ("" for a null record or text); numbers, bools, int32, int64 and structs
// in their text form, in the frame's text arena (valid until TempString_Reset). Default "".
inline const char* Arg_GetString(const RValue* args, int index) {
    const RValue& value = args[index];
    // A string with its text; the slow path gives "" for a null record or text.
    if (__builtin_expect(value.Kind() == kValueString && value.str, 1)) {
        if (const char* text = value.str->m_text; __builtin_expect(text != nullptr, 1)) return text;
    }
    return Arg_GetStringSlow(args, index);
}
// ptr values only. Default null.
void* Arg_GetPtr(const RValue* args, int index);
// Numbers truncated, ptr and int64 raw, int32 sign-extended. Default -1.
int64_t Arg_GetPtrOrInt(const RValue* args, int index);
