// Conversions of a value to a scalar, used by the operators, arrays and the runtime; the parsing
// of texts as numbers and booleans; the allocation wrappers handed to native extensions.
// Unlike the argument readers, these parse any string and their messages name no function.
// Every message goes through Runtime_Error; the results shown apply while errors are suppressed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// A double truncated toward zero as a 64-bit integer. NaN, the infinities and magnitudes of 2^63
// or more have no such integer: they give the processor's answer, the most negative int64 (whose
// low 32 bits are 0), instead of an undefined cast.
inline int64_t Real_ToInt64(double x) {
#if defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(x));  // the instruction gives exactly that answer
#else
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
    return INT64_MIN;
#endif
}
// The low 32 bits of that truncation.
inline int32_t Real_ToInt32(double x) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(x))));
}

double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);
void* RValue_ToPtr(const RValue* value);
// A 32-bit key for native extensions: numbers truncated, strings their CRC-32, arrays the address
// of their elements, undefined 1, anything else the low 32 bits of the payload.
uint32_t RValue_ToHash(const RValue* value);

// strtod; true when at least one character was consumed (trailing characters are ignored).
bool String_ParseReal(const char* text, double* out);
// strtol in base 10 kept as 32 bits; the same success rule.
bool String_ParseInt32(const char* text, int32_t* out);
// strtoll in base 10; sets *failed when nothing was consumed and, with `report`, raises
// "unable to convert string \"%s\" to int64".
int64_t String_ParseInt64(const char* text, bool* failed, bool report);
// A number gives (value > 0.5); otherwise "true" and "false" in any case; anything else fails.
bool String_ParseBoolText(const char* text, bool* out);
// String_ParseBoolText with a failure flag and the report "unable to convert string \"%s\" to bool".
bool String_ParseBool(const char* text, bool* failed, bool report);
// strtod with a failure flag and the report "unable to convert string \"%s\" to float".
double String_ParseFloat(const char* text, bool* failed, bool report);

// Memory for native extensions and compiled code, through the memory manager.
void* Runtime_Alloc(size_t size);
void* Runtime_Realloc(void* block, size_t size);
void Runtime_Free(void* block);
