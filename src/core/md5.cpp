/*
 * Hashes input of any length in 64-byte blocks. MD5Init must come first, then any number of
 * MD5Update calls, then MD5Final, which feeds its padding through MD5Update as well. Between calls
 * the context carries the chaining state, the bit count and the bytes of an unfinished block.
 */
#include "core/md5.h"

#include <bit>
#include <cstring>

#include "core/little_endian.h"

namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = LE_ReadU32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Captures by reference, so each call sees the roles the previous one rotated. The order
    // matters: c must take the old b before b changes.
    auto step = [&](int i, uint32_t f, int word, int round) {
        const uint32_t rotated = std::rotl(a + f + kSine[i] + m[word], kShift[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    };
    for (int i = 0; i < 16; ++i) step(i, (b & c) | (~b & d), i, 0);
    // Each later round visits all 16 words in another order: here i = 16, 17, 18 read words 1, 6,
    // 11.
    for (int i = 16; i < 32; ++i) step(i, (d & b) | (~d & c), (5 * i + 1) & 15, 1);
    for (int i = 32; i < 48; ++i) step(i, b ^ c ^ d, (3 * i + 5) & 15, 2);
    for (int i = 48; i < 64; ++i) step(i, c ^ (b | ~d), (7 * i) & 15, 3);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(MD5Context& context) {
    context.bit_count[0] = 0;
    context.bit_count[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void MD5Update(MD5Context& context, const void* bytes, uint32_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    // The bytes waiting in the block follow from the bit count: after 100 bytes, 800 >> 3 is 100,
    // and 100 & 63 is 36.
    uint32_t used = (context.bit_count[0] >> 3) & 63;

    const uint32_t low_bits = length << 3;
    context.bit_count[0] += low_bits;
    // A sum smaller than what was added has wrapped, so it carries. The next line adds the top
    // three bits that length << 3 dropped.
    if (context.bit_count[0] < low_bits) ++context.bit_count[1];
    context.bit_count[1] += length >> 29;

    uint32_t i = 0;
    const uint32_t free = 64 - used;
    if (length >= free) {
        std::memcpy(context.block + used, in, free);
        Transform(context.state, context.block);
        // With 36 bytes waiting and 100 new ones, 28 complete the block, 64 are transformed
        // straight from the input and 8 are kept.
        for (i = free; length - i >= 64; i += 64) Transform(context.state, in + i);
        used = 0;
    }
    if (length > i) std::memcpy(context.block + used, in + i, length - i);
}

void MD5Final(MD5Context& context) {
    uint8_t length_bytes[8];
    // Saved before padding, because MD5Update counts the padding too.
    LE_WriteU32(length_bytes, context.bit_count[0]);
    LE_WriteU32(length_bytes + 4, context.bit_count[1]);

    // 0x80, then zeros up to 56 bytes modulo 64, then the bit count.
    static constexpr uint8_t kPadding[64] = {0x80};
    const uint32_t used = (context.bit_count[0] >> 3) & 63;
    // Adds at least one byte, so 0x80 always fits: 55 used adds 1, 56 used adds 64. The 8 length
    // bytes then complete the last block.
    MD5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, length_bytes, 8);

    for (int i = 0; i < 4; ++i) LE_WriteU32(context.digest + 4 * i, context.state[i]);
}
