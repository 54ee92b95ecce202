#include "core/hash.h"

#include <gtest/gtest.h>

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

TEST(KeyHashes, IntAndPointerFormulasIn32Bits) {
    EXPECT_EQ(Hash_Int(0), 1u);
    EXPECT_EQ(Hash_Int(1), 0x9E3779B2u);
    EXPECT_EQ(Hash_Int(-1), static_cast<uint32_t>(0xFFFFFFFFu * 0x9E3779B1u + 1u));
    EXPECT_EQ(Hash_Int(123456789), static_cast<uint32_t>(123456789u * 0x9E3779B1u + 1u));

    EXPECT_EQ(Hash_Ptr(nullptr), 1u);
    EXPECT_EQ(Hash_Ptr(reinterpret_cast<void*>(0x40)), 8u);
    const uintptr_t high = 0x00007F12345678C0ull;
    EXPECT_EQ(Hash_Ptr(reinterpret_cast<void*>(high)), static_cast<uint32_t>(high >> 6) * 7u + 1u);

    const char a[] = "name";
    std::string b = "name";
    EXPECT_TRUE(StringEquals(a, b.c_str()));
    EXPECT_FALSE(StringEquals(a, "names"));
}

}  // namespace
