/*
 * Turns bytes into base64 text and back, and escapes bytes for URLs. Encoding cuts 24-bit groups
 * into four 6-bit indexes into the alphabet; decoding shifts character values back into such a
 * group and puts out its bytes. Base64_CharValue is the inverse of the alphabet table, so the two
 * have to change together. No state is kept between calls.
 */
#include "core/base64.h"

#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ASCII only, on unsigned bytes: the C library's classification depends on the locale.
bool IsBase64Char(unsigned char c) {
    return IsAsciiLetterOrDigit(c) || c == '+' || c == '/';
}

}  // namespace

int Base64_CharValue(unsigned char c) {
    // Each added number is the index where that run starts in kAlphabet: 'c' gives 2 + 26 = 28.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void Base64_Encode(const void* bytes, size_t length, char* out) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // "Man" makes 0x4D616E, which splits into the indexes 19, 22, 5 and 46 and so becomes
        // "TWFu".
        const uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const size_t left = length - i;
    if (left > 0) {
        // Missing bytes count as zero bits and their characters become '=': a lone 'M' makes
        // 0x4D0000, indexes 19 and 16, written as "TQ==".
        const uint32_t group = (in[i] << 16) | (left == 2 ? in[i + 1] << 8 : 0);
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

size_t Base64_Decode(const char* text, size_t size, void* out, bool terminate) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    auto* dest = static_cast<uint8_t*>(out);
    // With `terminate` the last byte stays free for the zero byte, so the result is always a
    // terminated text, even when it had to be cut short.
    const size_t room = terminate && size > 0 ? size - 1 : size;
    size_t written = 0;
    // Bytes beyond the room are dropped while decoding runs on, so `written` never passes `room`
    // and the closing zero always has its place.
    auto put = [&](uint32_t byte) {
        if (written < room) dest[written++] = static_cast<uint8_t>(byte);
    };

    uint32_t group = 0;
    int collected = 0;
    for (; IsBase64Char(*in); ++in) {
        group = (group << 6) | static_cast<uint32_t>(Base64_CharValue(*in));
        if (++collected == 4) {
            put(group >> 16);
            put(group >> 8);
            put(group);
            group = 0;
            collected = 0;
        }
    }
    if (collected > 0) {
        // The missing characters count as 0; n characters carry n - 1 whole bytes.
        group <<= 6 * (4 - collected);
        // "TQ" leaves two characters and yields the single byte 0x4D; one leftover character holds
        // only 6 bits and yields nothing.
        for (int k = 0; k < collected - 1; ++k) put(group >> (16 - 8 * k));
    }
    if (terminate && size > 0) dest[written] = 0;
    return written;
}

size_t Base64_DecodedLength(const char* text) {
    const size_t length = std::strlen(text);
    if (length == 0) return 0;
    // Whole groups before the last one, then the bytes its characters after the first carry.
    const size_t groups = (length - 1) / 4;
    // For "TWFuTQ==" there is one whole group before the last, and only 'Q' counts in the last
    // one: 3 + 1 = 4.
    size_t count = 0;
    for (size_t i = groups * 4 + 1; i < length; ++i) {
        if (IsBase64Char(static_cast<unsigned char>(text[i]))) ++count;
    }
    return groups * 3 + count;
}

char* Url_PercentEncode(const char* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const size_t length = std::strlen(text);
    // Sized for the worst case, in which every byte becomes three characters, plus the zero byte.
    auto* out = static_cast<char*>(MemoryManager::Alloc(length * 3 + 1, __FILE__, __LINE__, false));
    if (out == nullptr) return nullptr;
    char* p = out;
    for (const auto* in = reinterpret_cast<const unsigned char*>(text); *in != 0; ++in) {
        const unsigned char c = *in;
        if (IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            *p++ = static_cast<char>(c);
        } else {
            *p++ = '%';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
        }
    }
    *p = '\0';
    return out;
}
