// Conversions of the script-object runtime: values to numbers and texts with their scripting
// rules (white-space trimming, the shortest round-trip number text).
// Interim, until the script-object runtime lands: JS_ToNumber parses plain decimal texts
// (leading white space skipped, anything but white space after the number gives NaN) and refuses
// structs; JS_ToString prints the primitive kinds and refuses structs.
#pragma once

#include "core/rvalue.h"

// Results of the fallible conversions.
constexpr int kJSConverted = 0;
constexpr int kJSFailed = 1;
constexpr int kJSUnwinding = 2;

// out := the value as a number (an int64 value where a text asks for one and `int64_allowed`).
// Arrays, pointers and the other non-scalar kinds give kJSConverted and leave out as it was.
int JS_ToNumber(RValue* out, const RValue* value, bool int64_allowed);

// out := the value's text as a new string value.
int JS_ToString(RValue* out, const RValue* value);
