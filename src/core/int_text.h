// Integers as text in any base from 2 to 36.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest text is the most negative integer in base 2: a '-', 32 digits and the terminator.
inline constexpr size_t kIntTextSize = 34;

// Writes the value's text in the base (lower-case digits, a leading '-' when negative) and
// returns the buffer. A base outside 2 to 36 gives the empty text.
char* Common_IntToText(int32_t value, char buffer[kIntTextSize], int base);

// The same, under the name handed to native extensions.
char* IntToText(int32_t value, char buffer[kIntTextSize], int base);
