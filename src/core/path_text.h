// Small shared routines: the directory of a path, the legacy newline convention of older game
// data, a power-of-two helper, the comparison precision of the data-structure containers and the
// sleep wrapper.
#pragma once

#include <cstdint>

// Set by the header reader when the game data's major format version is above 1.
extern bool GameDataV2;

// The precision with which the data-structure containers compare numbers (1e-08 at start).
extern double DsPrecision;

// The part of the path before its last '/' or '\', with that separator when keep_separator is
// set; "" when there is no separator or the part is empty. The caller frees the text
// (MemoryManager::Free).
char* Path_ExtractDirectory(const char* path, bool keep_separator);

// Without GameDataV2 rewrites the text in place: '#' becomes a line feed and "\#" a single '#'.
// Returns the number of code points in the result (with GameDataV2 the text is left as it is);
// 0 for null.
int String_ConvertHashNewlines(char* text);

constexpr bool Support_IsBigEndian() {
    return false;
}

// The smallest power of two >= n (1 gives 1, 5 gives 8, 0 gives 0).
uint32_t NextPowerOfTwo(uint32_t n);

// Stores abs(x) in DsPrecision.
void DS_SetPrecision(double x);

void Support_Sleep(int64_t microseconds, bool precise);
