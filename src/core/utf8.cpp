/*
 * Decodes and encodes one code point at a time through a cursor that the caller owns, and builds
 * counting, comparing and backward searching on top of that decoder. The loops end on the 0 that
 * UTF8_Decode returns at the terminator, or test for the terminator themselves. Malformed input is
 * not rejected, so two different byte sequences can decode to the same code point.
 */
#include "core/utf8.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

uint32_t FoldAscii(uint32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

uint32_t UTF8_Decode(const char** cursor) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*cursor);
    const uint8_t lead = p[0];
    // Returns before the cursor is written, so repeated calls at the end of a text keep giving 0.
    if (lead == 0) return 0;
    const int length = UTF8_SequenceLength(lead);
    uint32_t c;
    switch (length) {
        case 1:
            c = lead;
            break;
        case 2:
            c = lead & 0x1Fu;
            break;
        case 3:
            c = lead & 0x0Fu;
            break;
        default:
            c = lead & 0x07u;
            break;
    }
    for (int i = 1; i < length; ++i) {
        // The cursor stops on the terminator itself, not past it, so the next call returns 0. The
        // bytes E2 82 00 thus read as one U+FFFD and then the end.
        if (p[i] == 0) {
            *cursor = reinterpret_cast<const char*>(p + i);
            return kReplacement;
        }
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    *cursor = reinterpret_cast<const char*>(p + length);
    return c;
}

void UTF8_Encode(char** cursor, uint32_t c) {
    // There is no bounds check; the caller must have room for up to 4 bytes, and for a terminator
    // if it wants one.
    uint8_t* p = reinterpret_cast<uint8_t*>(*cursor);
    if (c < 0x80) {
        *p++ = static_cast<uint8_t>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<uint8_t>(0xC0 | (c >> 6));
        *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<uint8_t>(0xE0 | (c >> 12));
        *p++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<uint8_t>(0xF0 | ((c >> 18) & 0x07));
        *p++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

int UTF8_Length(const char* text) {
    int count = 0;
    while (*text) {
        UTF8_Decode(&text);
        ++count;
    }
    return count;
}

int UTF8_CompareNoCase(const char* a, const char* b) {
    for (;;) {
        const uint32_t ca = FoldAscii(UTF8_Decode(&a));
        const uint32_t cb = FoldAscii(UTF8_Decode(&b));
        // A text that ends first yields 0 against a nonzero code point and returns here, so
        // neither cursor is read beyond its end.
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0) return 0;
    }
}

int UTF8_CompareN(const char* a, const char* b, int n) {
    // An n of 0 or less compares nothing and returns 0.
    for (int i = 0; i < n; ++i) {
        const uint32_t ca = UTF8_Decode(&a);
        const uint32_t cb = UTF8_Decode(&b);
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0) return 0;
    }
    return 0;
}

const char* UTF8_FindLastOf(const char* text, uint32_t x, uint32_t y) {
    const char* p = text;
    while (*p) ++p;
    // Walks back from the terminator, passing over continuation bytes to reach the lead byte of
    // each sequence. An empty text never enters the loop and gives null.
    while (p > text) {
        --p;
        while (p > text && IsContinuation(static_cast<uint8_t>(*p))) --p;
        // Decoding advances a copy, because p must stay on the lead byte both as the result and as
        // the start of the next step back.
        const char* cursor = p;
        // Whole code points are compared: a letter such as U+015C must not pass for a backslash.
        const uint32_t c = UTF8_Decode(&cursor);
        if (c == x || c == y) return p;
    }
    return nullptr;
}
