/*
 * Applies the character table's case mappings, reads digits in a radix and splits code points into
 * UTF-16 units, each without any state.
 */
#include "core/unicode_table.h"

namespace {

constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

int64_t Unicode_ToLower(int64_t code_point) {
    const int32_t lower = Unicode_GetCharInfo(code_point).lower;
    return lower < 0 ? code_point : lower;
}

int64_t Unicode_ToUpper(int64_t code_point) {
    const int32_t upper = Unicode_GetCharInfo(code_point).upper;
    return upper < 0 ? code_point : upper;
}

int Radix_DigitValue(int64_t character, int radix) {
    // The alphabets hold 36 digits, so a larger radix would index past them. A radix of 0 or less
    // skips the loop and gives -1. In radix 16 'f' and 'F' give 15, while 'g' gives -1.
    if (radix > 36) radix = 36;
    for (int i = 0; i < radix; ++i)
        if (character == kLowerDigits[i] || character == kUpperDigits[i]) return i;
    return -1;
}

int UTF16_EncodeCodePoint(uint32_t code_point, uint16_t* first, uint16_t* second) {
    if (code_point < 0x10000) {
        *first = static_cast<uint16_t>(code_point);
        // The second unit is left unwritten, so callers must go by the returned count.
        return 1;
    }
    // U+1F600 leaves the offset 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits 0x200
    // give 0xDE00.
    const uint32_t offset = code_point - 0x10000;
    *first = static_cast<uint16_t>(0xD800 + (offset >> 10));
    *second = static_cast<uint16_t>(0xDC00 + (offset & 0x3FF));
    return 2;
}
