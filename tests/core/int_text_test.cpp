/*
 * Converts 32-bit integers to text in bases 2 to 36 through Common_IntToText and IntToText, which
 * must agree. A base outside that range gives empty text, and the longest result must fit the
 * buffer exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/int_text.h"

namespace {

TEST(IntText, ValuesInEveryBase) {
    struct Case {
        int32_t value;
        int base;
        const char* text;
    };
    // INT32_MIN is tried in three bases because its magnitude, 2147483648, does not fit a positive
    // int32_t.
    const Case cases[] = {
        {-255, 16, "-ff"},
        {0, 10, "0"},
        {0, 2, "0"},
        {255, 2, "11111111"},
        {35, 36, "z"},
        {-35, 36, "-z"},
        {36, 36, "10"},
        {1234567, 10, "1234567"},
        {-7, 8, "-7"},
        {2147483647, 16, "7fffffff"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 16, "-80000000"},
        {INT32_MIN, 2, "-10000000000000000000000000000000"},
        {255, 1, ""},
        {255, 37, ""},
        {255, 0, ""},
        {255, -16, ""},
    };
    for (const Case& c : cases) {
        char buffer[kIntTextSize];
        // The filler makes a missing terminator show up as stray '#' characters.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(Common_IntToText(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " in base " << c.base;
        char forwarded[kIntTextSize];
        EXPECT_STREQ(IntToText(c.value, forwarded, c.base), c.text);
    }
}

TEST(IntText, LongestTextFillsTheBufferExactly) {
    // Guard bytes on both sides show the 33 characters and terminator stay inside 34 bytes.
    char guarded[kIntTextSize + 2];
    std::memset(guarded, '#', sizeof guarded);
    char* buffer = guarded + 1;
    Common_IntToText(INT32_MIN, buffer, 2);
    // A minus sign, a 1 and 31 zeros make 33 characters.
    EXPECT_EQ(std::strlen(buffer), kIntTextSize - 1);
    EXPECT_EQ(std::string(buffer), "-1" + std::string(31, '0'));
    EXPECT_EQ(guarded[0], '#');
    EXPECT_EQ(guarded[kIntTextSize + 1], '#');
}

}  // namespace
