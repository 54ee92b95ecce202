/*
 * Checks the CRC-32 functions against fixed values and against zlib on pseudo-random blocks. The
 * buffer and string forms must agree, and input without bytes gives the start value 0xFFFFFFFF,
 * since no final inversion is applied.
 */
#include "core/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(Crc32, KnownValuesAndEmptyInputs) {
    EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
    // A negative length counts as empty, so the pointer's bytes do not affect the result.
    EXPECT_EQ(CRC32_Buffer("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
}

TEST(Crc32, TableIsBuiltOnce) {
    CRC32_InitTable();
    const int builds = CRC32_TableBuildCount();
    const uint32_t before = CRC32_String("The quick brown fox");
    CRC32_InitTable();
    EXPECT_EQ(CRC32_TableBuildCount(), builds);
    // The count covers the whole process, so it must be 1 even if other tests have already
    // computed checksums.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(CRC32_String("The quick brown fox"), before);
}

// zlib's crc32 applies the final inversion that this CRC leaves out.
TEST(Crc32, MatchesTheComplementOfZlibOnRandomBlocks) {
    std::mt19937 rng(1234);
    std::vector<size_t> lengths = {1, 2, 3, 4, 7, 8, 15, 16, 17, 255, 256, 4095, 65535, 65536};
    for (int i = 0; i < 40; ++i) lengths.push_back(1 + rng() % 65536);
    for (size_t length : lengths) {
        std::vector<uint8_t> block(length + 1);
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        // Start one byte in, so unaligned starts are covered too.
        const uint8_t* data = block.data() + 1;
        // For "abc" zlib gives 0x352441C2, whose complement is the 0xCADBBE3D expected above.
        const uint32_t expected = ~static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
        ASSERT_EQ(CRC32_Buffer(data, static_cast<ptrdiff_t>(length)), expected) << "length " << length;
    }
}

}  // namespace
