// The fixed-signature calls: one call shape per signature code, made by templates. A shape reads
// a double from `reals` for each real position and a text pointer from `texts` for each string
// position, calls the function and stores a real result, or copies a text result into a new
// string (a null text leaves a string value without text).
#pragma once

#include "core/rvalue.h"

using NativeCallShape = void (*)(void* function, const double* reals, const char* const* texts,
                                 RValue* result);

// The shape of 0 to 4 arguments whose string positions are the set bits of `string_mask`, or of
// 5 to 16 doubles (no string positions); null for any other count.
NativeCallShape NativeCall_Shape(int argc, unsigned string_mask, bool returns_string);
