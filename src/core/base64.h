// Base64 (standard alphabet, '=' padding), the text form of binary data, and percent-encoding of
// URL components. The base64 routines work on buffers the caller sizes.
#pragma once

#include <cstddef>

// Writes 4 * ceil(length / 3) characters and a zero byte into `out`, which holds at least that many.
void Base64_Encode(const void* bytes, size_t length, char* out);

// Decodes the text up to its end, a '=' or the first character outside the alphabet (a blank, a
// newline, any byte from 0x80 up), writing nothing past out[size - 1]. With `terminate` the last
// byte is kept for a zero byte, which is always written when size > 0. Returns the data bytes written.
size_t Base64_Decode(const char* text, size_t size, void* out, bool terminate);

// The number of bytes Base64_Decode produces for a text that is all base64 (padding included);
// for any other text it is an upper bound.
size_t Base64_DecodedLength(const char* text);

// The 6-bit value of an alphabet character, -1 for every other character.
int Base64_CharValue(unsigned char c);

// Copies ASCII letters, digits, '-', '.', '_' and '~' and writes every other byte as '%' and two
// upper-case hex digits. The result comes from the memory manager (MemoryManager::Free), null when
// it cannot be allocated.
char* Url_PercentEncode(const char* text);
