// MD5 digests, computed incrementally.
#pragma once

#include <cstdint>

struct MD5Context {
    uint32_t bit_count[2];  // low, high: the input length in bits modulo 2^64
    uint32_t state[4];
    uint8_t block[64];   // input not yet transformed
    uint8_t digest[16];  // filled by MD5Final: the state words, each least significant byte first
};

void MD5Init(MD5Context& context);
// Appends the bytes; every full 64-byte block is transformed at once.
void MD5Update(MD5Context& context, const void* bytes, uint32_t length);
// Pads the input, transforms the rest and stores the digest in the context.
void MD5Final(MD5Context& context);
