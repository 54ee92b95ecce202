// Zero-terminated UTF-8 text, read and written code point by code point. The length of a sequence
// comes from its lead byte alone and continuation bytes are not checked, but no routine ever reads
// or steps past the terminator: a sequence cut short by it decodes to U+FFFD.
#pragma once

#include <cstdint>

// Bytes of the sequence that a lead byte starts: 1 below 0x80, 4 for 0xF0-0xF7, else 3 when bit 5
// is set and 2 otherwise (stray continuation bytes and 0xF8-0xFF lead 2- or 3-byte sequences).
inline int UTF8_SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return (lead & 0x20) ? 3 : 2;
}

// Decodes the sequence at the cursor and moves the cursor past it. At the terminator it returns 0
// and leaves the cursor there.
uint32_t UTF8_Decode(const char** cursor);
inline uint32_t UTF8_Decode(char** cursor) {
    return UTF8_Decode(const_cast<const char**>(cursor));
}

// Writes the sequence of a code point (1 to 4 bytes, no terminator) and moves the cursor past it.
void UTF8_Encode(char** cursor, uint32_t code_point);

// Number of code points before the terminator.
int UTF8_Length(const char* text);

// Compares code point by code point, folding A-Z to a-z only; the difference of the first unequal
// pair (the terminator counts as 0), or 0.
int UTF8_CompareNoCase(const char* a, const char* b);

// Compares the first n code points; 0 when all n are equal (or both texts end together).
int UTF8_CompareN(const char* a, const char* b, int n);

// The position of the last code point equal to x or y, or null; used for the last path separator.
const char* UTF8_FindLastOf(const char* text, uint32_t x, uint32_t y);
inline char* UTF8_FindLastOf(char* text, uint32_t x, uint32_t y) {
    return const_cast<char*>(UTF8_FindLastOf(static_cast<const char*>(text), x, y));
}
