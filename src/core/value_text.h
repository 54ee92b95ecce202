// The text form of values: whole numbers without decimals, others with two; strings quoted inside
// containers; arrays as "[ a,b ]"; structs by what their "toString" returns; cycles on the current
// path cut off with a warning. The output is a growable buffer given as cursor, start and
// capacity, kept zero-terminated; it grows to the larger of twice its capacity and used + n + 2.
// Interim, until the default struct prototype lands: a struct whose chain has no "toString" at all
// prints its members (Struct_AppendText), the text that default gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

// Appends the text form of the value.
void RValue_FormatText(char*& cursor, char*& buffer, int32_t& capacity, const RValue* value);
// Appends `length` bytes of the text.
void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text, size_t length);
void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text);
// True when the array or struct is on the current printing path.
bool RecursionGuard_Contains(const void* container);
// Puts the container on the path of an outside conversion (the JSON encoder); its position, or -1
// when the path cannot grow. While it is on, a text-form call inside keeps the path.
int32_t RecursionGuard_Add(const void* container);
// Takes off what RecursionGuard_Add put on (the position may have moved since; the address
// decides).
void RecursionGuard_Remove(int32_t index, const void* container);
// Arrays and structs being written; while above 0, strings are quoted.
extern int32_t g_ValueTextContainerDepth;
