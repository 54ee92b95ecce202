// The Unicode character table (general category and simple case mappings of every code point,
// generated at build time from the Unicode data), the radix digit alphabets and UTF-16 encoding,
// as the script-object conversions use them.
#pragma once

#include <cstdint>

enum UnicodeCategory : int16_t {
    kUnicodeCn = 0,
    kUnicodeLu,
    kUnicodeLl,
    kUnicodeLt,
    kUnicodeLm,
    kUnicodeLo,
    kUnicodeMn,
    kUnicodeMc,
    kUnicodeMe,
    kUnicodeNd,
    kUnicodeNl,
    kUnicodeNo,
    kUnicodePc,
    kUnicodePd,
    kUnicodePs,
    kUnicodePe,
    kUnicodePi,
    kUnicodePf,
    kUnicodePo,
    kUnicodeSm,
    kUnicodeSc,
    kUnicodeSk,
    kUnicodeSo,
    kUnicodeZs,
    kUnicodeZl,
    kUnicodeZp,
    kUnicodeCc,
    kUnicodeCf,
    kUnicodeCs,
    kUnicodeCo,
};

// One 48-byte record; a case mapping of -1 means the code point maps to itself.
struct UnicodeCharInfo {
    int16_t category;
    int16_t reserved0;
    int32_t upper;
    int32_t lower;
    int32_t reserved[9];
};
static_assert(sizeof(UnicodeCharInfo) == 48);

// The generated table: records, first level (block offsets per 256 code points) and second level.
extern const UnicodeCharInfo g_UnicodeRecords[];
extern const int32_t g_UnicodeRecordCount;
extern const uint16_t g_UnicodeBlockOffsets[];
extern const uint16_t g_UnicodeRecordIndex[];

// The record of a code point; record 0 (unassigned) above U+10FFFF and for negative values.
inline const UnicodeCharInfo& Unicode_GetCharInfo(int64_t code_point) {
    if (code_point < 0 || code_point > 0x10FFFF) return g_UnicodeRecords[0];
    return g_UnicodeRecords[g_UnicodeRecordIndex[g_UnicodeBlockOffsets[code_point >> 8] +
                                                 (code_point & 0xFF)]];
}
int64_t Unicode_ToLower(int64_t code_point);
int64_t Unicode_ToUpper(int64_t code_point);

// White space of number text: 9 to 13, 32, U+00A0, U+2028, and above U+00A0 the categories Zs,
// Zl, Zp, Cc, Cf, Cs, Co and Mc.
inline bool Unicode_IsNumberSpace(int64_t code_point) {
    if (code_point < 0xA0) return code_point == ' ' || (code_point >= 9 && code_point <= 13);
    if (code_point == 0xA0 || code_point == 0x2028) return true;
    switch (Unicode_GetCharInfo(code_point).category) {
        case kUnicodeZs:
        case kUnicodeZl:
        case kUnicodeZp:
        case kUnicodeCc:
        case kUnicodeCf:
        case kUnicodeCs:
        case kUnicodeCo:
        case kUnicodeMc:
            return true;
        default:
            return false;
    }
}

// The character's value in the radix (its position among the first `radix` digits of either
// alphabet), -1 when it is not one of them.
int Radix_DigitValue(int64_t character, int radix);
inline bool Radix_IsDigit(int64_t character, int radix) {
    return Radix_DigitValue(character, radix) >= 0;
}

// One unit below U+10000, else a surrogate pair; the number of units written.
int UTF16_EncodeCodePoint(uint32_t code_point, uint16_t* first, uint16_t* second);
