// SHA-1 digests, computed incrementally.
#pragma once

#include <cstdint>

struct SHA1Context {
    uint32_t hash[5];     // after SHA1Result the digest: each word most significant byte first
    uint32_t length_low;  // the input length in bits, low and high words
    uint32_t length_high;
    uint8_t block[64];
    int block_index;
    int computed;   // 1 after SHA1Result
    int corrupted;  // 1 after input following SHA1Result, or more than 2^64 bits of input
};

void SHA1Reset(SHA1Context& context);
// Appends the bytes. A length of 0 or less does nothing; input into a computed or corrupted
// context marks it corrupted.
void SHA1Input(SHA1Context& context, const void* bytes, int length);
// Pads the input and processes the last block, once: later calls keep the digest. 0 when the
// context is corrupted, else 1.
int SHA1Result(SHA1Context& context);
