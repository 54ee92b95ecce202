// New script arrays of reals, the form in which built-ins hand back vectors, matrices and lists of
// numbers.
#pragma once

#include "core/rvalue.h"

// Releases what `result` held and makes it a new array of the `count` doubles that follow, in
// order (pass 5.0, not 5).
void RValue_CreateRealArray(RValue* result, int count, ...);
// The same from `count` values in memory.
void RValue_CreateRealArrayFrom(RValue* result, int count, const double* values);
