/*
 * Computes SHA-1 over input that arrives in pieces. SHA1Reset must come first; SHA1Input then
 * gathers bytes in a 64-byte block and hands each full one to ProcessBlock, which folds it into
 * the five hash words. SHA1Result adds the padding and the bit length and leaves the digest in
 * those words. The computed and corrupted flags in the context guard this order of calls.
 */
#include "core/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Assembling the word byte by byte gives the same value on hosts of either byte order and needs no
// alignment.
uint32_t ReadBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void WriteBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Expects a full block of 64 bytes and empties it by setting block_index to 0, which both the
// input loop and the padding rely on.
void ProcessBlock(SHA1Context& context) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = ReadBE32(context.block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context.hash[0], b = context.hash[1], c = context.hash[2], d = context.hash[3],
             e = context.hash[4];
    // One round: the five working words move down one place, and b is rotated on its way to c. The
    // new a must be computed first, from the old values.
    auto step = [&](int t, uint32_t f, uint32_t k) {
        const uint32_t temp = std::rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    };
    for (int t = 0; t < 20; ++t) step(t, (b & c) | (~b & d), 0x5A827999);
    for (int t = 20; t < 40; ++t) step(t, b ^ c ^ d, 0x6ED9EBA1);
    for (int t = 40; t < 60; ++t) step(t, (b & c) | (b & d) | (c & d), 0x8F1BBCDC);
    for (int t = 60; t < 80; ++t) step(t, b ^ c ^ d, 0xCA62C1D6);

    context.hash[0] += a;
    context.hash[1] += b;
    context.hash[2] += c;
    context.hash[3] += d;
    context.hash[4] += e;
    context.block_index = 0;
}

}  // namespace

// The block's bytes need no clearing, because they are overwritten by input or padding before they
// are processed.
void SHA1Reset(SHA1Context& context) {
    context.length_low = 0;
    context.length_high = 0;
    context.block_index = 0;
    context.hash[0] = 0x67452301;
    context.hash[1] = 0xEFCDAB89;
    context.hash[2] = 0x98BADCFE;
    context.hash[3] = 0x10325476;
    context.hash[4] = 0xC3D2E1F0;
    context.computed = 0;
    context.corrupted = 0;
}

void SHA1Input(SHA1Context& context, const void* bytes, int length) {
    if (length <= 0) return;
    if (context.computed || context.corrupted) {
        context.corrupted = 1;
        return;
    }
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t left = static_cast<size_t>(length);
    while (left > 0) {
        // Fill the current block at most. With 60 bytes waiting and 10 arriving, 4 complete the
        // block, which is processed, and the other 6 start the next.
        const size_t take = std::min(left, static_cast<size_t>(64 - context.block_index));
        // The length counts bits modulo 2^64; running past that corrupts the context.
        const uint64_t before = (static_cast<uint64_t>(context.length_high) << 32) | context.length_low;
        const uint64_t after = before + take * 8;
        if (after < before) {
            context.corrupted = 1;
            return;
        }
        context.length_low = static_cast<uint32_t>(after);
        context.length_high = static_cast<uint32_t>(after >> 32);

        std::memcpy(context.block + context.block_index, in, take);
        context.block_index += static_cast<int>(take);
        in += take;
        left -= take;
        if (context.block_index == 64) ProcessBlock(context);
    }
}

int SHA1Result(SHA1Context& context) {
    if (context.corrupted) return 0;
    if (context.computed) return 1;

    // 0x80, zeros up to 56 bytes modulo 64 (a block of its own when the last one is too full), then
    // the bit length most significant byte first.
    context.block[context.block_index++] = 0x80;
    // There is always room for the 0x80, as full blocks are processed at once. With 55 bytes
    // waiting the index becomes 56 and the length still fits; with 56 it becomes 57, so this block
    // is zero-filled and processed and the length goes into another.
    if (context.block_index > 56) {
        std::memset(context.block + context.block_index, 0, 64 - context.block_index);
        ProcessBlock(context);
    }
    std::memset(context.block + context.block_index, 0, 56 - context.block_index);
    WriteBE32(context.block + 56, context.length_high);
    WriteBE32(context.block + 60, context.length_low);
    ProcessBlock(context);

    context.computed = 1;
    return 1;
}
