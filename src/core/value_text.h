// The text form of a value, as scripts see it when a value becomes a string: whole numbers
// without decimals, others with two, bools as 1 or 0.
// Interim, until the value text form lands: scalars, strings, pointers and undefined; structs and
// arrays (which need toString calls and the cycle check) append nothing.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Appends the value's text at cursor in a growable block (start `buffer`, `capacity` bytes,
// always zero-terminated), reallocating it through the memory manager when it is too small.
void RValue_FormatText(char*& cursor, char*& buffer, int32_t& capacity, const RValue* value);
