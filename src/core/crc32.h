// CRC-32 with the reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF and no final
// inversion: the checksum of byte blocks and the hash of data-structure map keys.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the 256-entry table once; later calls do nothing. Every CRC32_ call also builds it on
// first use, so callers that run before InitGame get the right result.
void CRC32_InitTable();
// 0xFFFFFFFF when length < 1.
uint32_t CRC32_Buffer(const void* data, ptrdiff_t length);
// Continues a checksum over more bytes, so a range in pieces gives the checksum of the whole.
uint32_t CRC32_Continue(uint32_t crc, const void* data, ptrdiff_t length);
// 0xFFFFFFFF for a null text; otherwise the bytes up to the terminator.
uint32_t CRC32_String(const char* text);
// How many times the table has been built (1 after any use); lets tests see that a second
// CRC32_InitTable does no work.
int CRC32_TableBuildCount();
