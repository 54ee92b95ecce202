// The one ordering and equality test of dynamic values. It belongs to the data-structure module,
// which installs it; the core's comparison operators call it through this hook.
// Interim, until the data module installs its own: numbers and bools within the tolerance (both
// infinite of one sign equal, another NaN difference unequal), int32 and int64 with numbers and
// each other, -2 when either side is undefined, "Illegal array use" for an array when reporting,
// and -2 for every other pair.
#pragma once

#include "core/rvalue.h"

// -1, 0 or 1 as a orders before, equal to or after b; -2 when the two cannot be compared.
extern int (*RValue_Compare)(const RValue* a, const RValue* b, bool report_array_use, double tolerance);
