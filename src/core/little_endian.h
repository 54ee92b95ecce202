// Little-endian reads and writes of unaligned memory. Files hold little-endian integers; read
// them through these, never by casting pointers into a file image.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LE_ReadU16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    // Both bytes promote to int before the shift, so nothing is lost: the bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t LE_ReadU32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    // The casts come first because a byte promotes to signed int, and one of 0x80 or more shifted
    // by 24 would reach its sign bit.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline uint64_t LE_ReadU64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint64_t>(LE_ReadU32(b)) | (static_cast<uint64_t>(LE_ReadU32(b + 4)) << 32);
}

inline int32_t LE_ReadI32(const void* p) {
    return static_cast<int32_t>(LE_ReadU32(p));
}
inline int64_t LE_ReadI64(const void* p) {
    return static_cast<int64_t>(LE_ReadU64(p));
}

inline float LE_ReadF32(const void* p) {
    uint32_t bits = LE_ReadU32(p);
    float v;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline double LE_ReadF64(const void* p) {
    uint64_t bits = LE_ReadU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void LE_WriteU32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    // Byte i takes bits 8i to 8i + 7, so 0x11223344 is stored as 44 33 22 11 on any host.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
