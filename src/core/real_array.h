// New script arrays of reals, the form in which built-ins hand back vectors, matrices and lists of
// numbers.
#pragma once

#include "core/rvalue.h"

// Releases what `result` held and makes it a new array of the `count` doubles that follow, in
// order (pass 5.0, not 5).
void RValue_CreateRealArray(RValue* result, int count, ...);
// The same from `count` values in memory.
void RValue_CreateRealArrayFrom(RValue* result, int count, const double* values);
// A new array of `count` elements from the (double, const char*) pairs that follow: a string where
// the text is given (not null), else the number.
void RValue_CreateRealOrStringArray(RValue* result, int count, ...);
