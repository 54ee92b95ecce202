// The key hashes and key equalities of the engine's hash maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// MurmurHash3, x86 32-bit variant: 4-byte little-endian blocks, a tail of 1 to 3 bytes, the
// length mixed in, then the final avalanche.
uint32_t Hash_Murmur3(const void* data, size_t length, uint32_t seed);

// The string hash of every name-keyed map: MurmurHash3 of the text's bytes with seed 0.
inline uint32_t HashString(const char* text) {
    return Hash_Murmur3(text, std::strlen(text), 0);
}
inline bool StringEquals(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
}

inline uint32_t Hash_Int(int32_t key) {
    return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u;
}
inline bool Hash_IntEquals(int32_t a, int32_t b) {
    return a == b;
}

inline uint32_t Hash_Ptr(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 6) * 7u + 1u;
}
inline bool Hash_PtrEquals(const void* a, const void* b) {
    return a == b;
}
