/*
 * Holds small independent helpers for paths, text, rounding and sleeping; they share only the two
 * globals below, of which GameDataV2 switches the newline rewrite off.
 */
#include "core/path_text.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/timing.h"
#include "core/utf8.h"

bool GameDataV2 = false;
double DsPrecision = 1e-08;

namespace {

char* CopyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy && length) std::memcpy(copy, text, length);
    return copy;
}

inline bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

char* Path_ExtractDirectory(const char* path, bool keep_separator) {
    if (!path) return CopyText("", 0);
    const char* separator = UTF8_FindLastOf(path, '/', '\\');
    // A separator at the very start, as in "/name", leaves nothing before it and gives "" even
    // with keep_separator.
    if (!separator || separator == path) return CopyText("", 0);
    size_t length = static_cast<size_t>(separator - path) + (keep_separator ? 1 : 0);
    return CopyText(path, length);
}

int String_ConvertHashNewlines(char* text) {
    if (!text) return 0;
    if (GameDataV2) return UTF8_Length(text);
    int count = 0;
    // '#' and '\' are ASCII and the result is never longer than the text, so the rewrite works
    // byte by byte; a code point starts at every byte that is not a continuation byte.
    char* out = text;
    char previous = '\0';
    for (const char* in = text; *in; ++in) {
        char c = *in;
        if (c == '#') {
            if (previous == '\\') {
                // The backslash is already written and counted, so '#' takes its place: a\#b
                // becomes a#b with count 3.
                out[-1] = '#';
            } else {
                *out++ = '\n';
                ++count;
            }
        } else {
            *out++ = c;
            if (!IsContinuation(static_cast<unsigned char>(c))) ++count;
        }
        previous = c;
    }
    *out = '\0';
    return count;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    // Lets exact powers map to themselves: 8 becomes 7, the shifts keep 7, and the result is 8.
    // From 5, 4 spreads to 7 and gives 8.
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

void DS_SetPrecision(double x) {
    DsPrecision = std::fabs(x);
}

void Support_Sleep(int64_t microseconds, bool precise) {
    Timing_Sleep(microseconds, precise);
}
