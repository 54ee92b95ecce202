#include "core/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct MurmurCase {
    std::string bytes;
    uint32_t seed;
    uint32_t expected;
};

// Published MurmurHash3 x86_32 vectors: every tail length, seeds, and bytes above 0x7F.
const std::vector<MurmurCase> kMurmurCases = {
    {"", 0, 0},
    {"", 1, 0x514E28B7u},
    {"", 0xFFFFFFFFu, 0x81F16F39u},
    {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
    {"\xff\xff\xff\xff", 0, 0x76293B50u},
    {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
    {"\x21\x43\x65", 0, 0x7E4A8634u},
    {"\x21\x43", 0, 0xA0F7B07Au},
    {"\x21", 0, 0x72661CF4u},
    {"a", 0x9747B28Cu, 0x7FA09EA6u},
    {"aa", 0x9747B28Cu, 0x5D211726u},
    {"aaa", 0x9747B28Cu, 0x283E0130u},
    {"aaaa", 0x9747B28Cu, 0x5A97808Au},
    {"abc", 0x9747B28Cu, 0xC84A62DDu},
    {"abcd", 0x9747B28Cu, 0xF0478627u},
    {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
    {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
    {"hello", 0, 0x248BFA47u},
};

TEST(Murmur3, PublishedVectorsAtEveryAlignment) {
    for (const MurmurCase& c : kMurmurCases) {
        for (size_t offset = 0; offset < 4; ++offset) {
            std::vector<char> buffer(offset + c.bytes.size() + 1);
            std::memcpy(buffer.data() + offset, c.bytes.data(), c.bytes.size());
            EXPECT_EQ(Hash_Murmur3(buffer.data() + offset, c.bytes.size(), c.seed), c.expected)
                << "length " << c.bytes.size() << " seed " << c.seed << " offset " << offset;
        }
    }
    EXPECT_EQ(HashString("hello"), 0x248BFA47u);
    EXPECT_EQ(HashString(""), 0u);
}

// Worked out by hand in 32-bit arithmetic: ints are multiplied by 0x9E3779B1 (2654435761,
// Knuth's multiplicative constant) and pointers lose their low 6 bits and are multiplied by 7,
// both plus 1.
TEST(KeyHashes, IntAndPointerValuesIn32Bits) {
    struct IntCase {
        int32_t key;
        uint32_t hash;
    };
    // 2 gives 0x13C6EF362 less its carry; -1 gives 2^32 - 0x9E3779B1 = 0x61C8864F; INT32_MIN is
    // 0x80000000 times an odd number.
    const IntCase ints[] = {{0, 0x00000001u},  {1, 0x9E3779B2u},         {2, 0x3C6EF363u},
                            {-1, 0x61C88650u}, {INT32_MIN, 0x80000001u}, {123456789, 0x7FEAB886u}};
    for (const IntCase& c : ints) EXPECT_EQ(Hash_Int(c.key), c.hash) << c.key;

    struct PtrCase {
        uintptr_t address;
        uint32_t hash;
    };
    const PtrCase pointers[] = {
        {0, 1u},
        {0x3F, 1u},  // below 64: the same slot as null
        {0x40, 8u},
        // >> 6 is 0x1FC48D159E3, whose low 32 bits 0x48D159E3 times 7 are 0x1FDB97535.
        {0x00007F12345678C0ull, 0xFDB97536u},
    };
    for (const PtrCase& c : pointers)
        EXPECT_EQ(Hash_Ptr(reinterpret_cast<void*>(c.address)), c.hash) << std::hex << c.address;

    const char a[] = "name";
    std::string b = "name";
    EXPECT_TRUE(StringEquals(a, b.c_str()));
    EXPECT_FALSE(StringEquals(a, "names"));
}

}  // namespace
