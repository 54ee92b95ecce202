// The shortest decimal text that reads back to the same double, in the layout scripts see when a
// number becomes a string: fixed notation for decimal exponents from -5 up to 20 digits past the
// last significant one, exponential notation beyond.
#pragma once

// Writes the text of *value into buffer and returns the address of its terminating zero byte.
// ndigits <= 0 asks for the shortest round-trip digits, ndigits > 0 for that many significant
// digits (trailing zeros dropped). Null, with nothing written, when the buffer is smaller than
// max(ndigits, 0) + 10 bytes or the laid-out text does not fit.
char* Number_FormatShortest(char* buffer, const double* value, int ndigits, int buffer_size);
