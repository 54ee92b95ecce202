/*
 * Checks how a path is cut to its directory, how number signs become line feeds, and a few numeric
 * helpers. The newline conversion depends on the global GameDataV2, and the precision is global
 * too, so tests put both back after changing them.
 */
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"

namespace {

// Copies the result so the allocated text can be freed here. A null result becomes "<null>" to
// keep it distinct from an empty directory.
std::string Directory(const char* path, bool keep) {
    char* text = Path_ExtractDirectory(path, keep);
    std::string result = text ? text : "<null>";
    MemoryManager::Free(text);
    return result;
}

TEST(PathExtractDirectory, CutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        bool keep;
        const char* expected;
    };
    // Both slash kinds separate, and keep decides whether the last one stays. A path whose only
    // separator is its first character gives an empty directory, even with keep set.
    const Case cases[] = {
        {"a/b/c.txt", true, "a/b/"},
        {"a/b/c.txt", false, "a/b"},
        {"c.txt", true, ""},
        {"c.txt", false, ""},
        {"a\\b/c\\d.txt", true, "a\\b/c\\"},
        {"/c.txt", true, ""},
        {"dir/", false, "dir"},
        {"", true, ""},
        {nullptr, true, ""},
        {"caf\xc3\xa9/men\xc3\xba.txt", false, "caf\xc3\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Directory(c.path, c.keep), c.expected) << (c.path ? c.path : "null") << " keep " << c.keep;
}

class HashNewlines : public ::testing::Test {
protected:
    // Runs after every test of the fixture, so one that switches to newer data cannot affect the
    // next.
    void TearDown() override { GameDataV2 = false; }
    static int Convert(std::string& text) {
        int n = String_ConvertHashNewlines(text.data());
        // The conversion works in place and can shorten the text, so the string is cut at the new
        // terminator.
        text.resize(std::char_traits<char>::length(text.c_str()));
        return n;
    }
};

TEST_F(HashNewlines, LegacyDataTurnsNumberSignsIntoLineFeeds) {
    struct Case {
        const char* in;
        const char* out;
        int count;
    };
    // A backslash protects only the number sign right after it: \## becomes # and a line feed,
    // count 2. Before anything else it stays. Counts are code points after conversion, so the
    // two-byte é counts once.
    const Case cases[] = {
        {"A#B", "A\nB", 3},    {"A\\#B", "A#B", 3},   {"##", "\n\n", 2}, {"\\##", "#\n", 2},
        {"a\\\\#", "a\\#", 3}, {"plain", "plain", 5}, {"", "", 0},       {"\xc3\xa9#", "\xc3\xa9\n", 2},
        {"\\", "\\", 1},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(Convert(text), c.count) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    EXPECT_EQ(String_ConvertHashNewlines(nullptr), 0);
}

TEST_F(HashNewlines, NewerDataKeepsTheTextAndCountsCodePoints) {
    GameDataV2 = true;
    std::string text = "A#B\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    // Three ASCII characters plus three of two, three and four bytes: 12 bytes, 6 code points.
    EXPECT_EQ(Convert(text), 6);
    EXPECT_EQ(text, "A#B\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(String_ConvertHashNewlines(nullptr), 0);
}

TEST(SupportVarious, PowersOfTwoPrecisionAndByteOrder) {
    // Exact powers stay as they are, 5 rounds up to 8, and 0 stays 0. The last entry is the
    // largest power of two that fits 32 bits.
    const uint32_t in[] = {1, 5, 0, 2, 3, 64, 65, 0x80000000u};
    const uint32_t out[] = {1, 8, 0, 2, 4, 64, 128, 0x80000000u};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(NextPowerOfTwo(in[i]), out[i]) << in[i];

    EXPECT_EQ(DsPrecision, 1e-08);
    // The sign is dropped: -0.25 is stored as 0.25.
    DS_SetPrecision(-0.25);
    EXPECT_EQ(DsPrecision, 0.25);
    DS_SetPrecision(1e-08);

    // Holds only on a little-endian host.
    EXPECT_FALSE(Support_IsBigEndian());
}

}  // namespace
