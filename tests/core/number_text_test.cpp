/*
 * Checks how doubles become text. Most tests call Number_FormatShortest and compare exact
 * characters, refusals of short buffers, or the double that strtod reads back. The last test goes
 * through JS_ToString instead, where negative zero prints as "0" although the formatter itself
 * writes "-0".
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/js_conversions.h"

namespace {

// Filling the buffer with 'x' first means a terminator found at the returned end was written by
// the formatter. The size argument may be smaller than the real array but must not exceed 256. A
// refusal comes back as "<null>", so a comparison fails with readable text.
std::string Shortest(double value, int ndigits = 0, int size = 256) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    char* end = Number_FormatShortest(buffer, &value, ndigits, size);
    if (!end) return "<null>";
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(static_cast<size_t>(end - buffer), std::strlen(buffer));
    return buffer;
}

struct ShortestCase {
    double value;
    const char* text;
};

TEST(NumberTextTest, ShortestRoundTripLayout) {
    // Magnitude alone does not choose the layout. 1.5e21 needs 20 padding zeros and is written
    // out, 1e21 and 1.5e22 would need 21 and take an exponent, and 1.2345678901234568e22 needs
    // just 6.
    const ShortestCase cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.5, "0.5"},
        {123.456, "123.456"},
        {100, "100"},
        {-2.5, "-2.5"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1.5e22, "1.5e+22"},
        {9007199254740992.0, "9007199254740992"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {1.2345678901234568e22, "12345678901234568000000"},
        {-0.0, "-0"},
        {0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const ShortestCase& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(NumberTextTest, SignificantDigitsDropTrailingZeros) {
    EXPECT_EQ(Shortest(1.0 / 3.0, 3), "0.333");
    EXPECT_EQ(Shortest(2.5, 5), "2.5");
    // Rounding to two digits gives 12, and zeros then restore the magnitude.
    EXPECT_EQ(Shortest(123456.0, 2), "120000");
    EXPECT_EQ(Shortest(0.1, 20), "0.10000000000000000555");
    // The 22 characters are "0." plus 20 digits.
    EXPECT_EQ(Shortest(0.1, 200).substr(0, 22), "0.10000000000000000555");
}

TEST(NumberTextTest, SmallBuffersAreRefusedNeverOverrun) {
    const double values[] = {0.0, 1.0, -2.5, std::nan(""), -INFINITY, 1.5e21, 1e-6, 5e-324};
    for (double value : values) {
        // "0" would fit in two bytes, yet nine are refused: the size check does not go by the
        // length of the text alone.
        char buffer[9];
        EXPECT_EQ(Number_FormatShortest(buffer, &value, 0, sizeof buffer), nullptr) << value;
    }
    // "1500000000000000000000" needs 23 bytes; "-0.000001" needs 10.
    char exact[32];
    std::memset(exact, 'x', sizeof exact);
    const double wide = 1.5e21;
    EXPECT_EQ(Number_FormatShortest(exact, &wide, 0, 22), nullptr);
    // A refusal must leave the caller's buffer untouched.
    EXPECT_EQ(exact[0], 'x');
    EXPECT_NE(Number_FormatShortest(exact, &wide, 0, 23), nullptr);
    EXPECT_STREQ(exact, "1500000000000000000000");
    const double small = -1e-6;
    EXPECT_NE(Number_FormatShortest(exact, &small, 0, 10), nullptr);
    EXPECT_STREQ(exact, "-0.000001");
    // A fixed digit count needs room for itself.
    const double third = 1.0 / 3.0;
    EXPECT_EQ(Number_FormatShortest(exact, &third, 25, 32), nullptr);
}

TEST(NumberTextTest, RandomDoublesReadBackExactly) {
    std::mt19937_64 random(12345);
    char buffer[256];
    int checked = 0;
    for (int i = 0; i < 1000000; ++i) {
        const uint64_t bits = random();
        double value;
        // Copying raw bits also yields subnormals and both signs.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        ASSERT_NE(Number_FormatShortest(buffer, &value, 0, sizeof buffer), nullptr);
        const double back = std::strtod(buffer, nullptr);
        // Comparing bytes tells -0.0 from 0.0, which == would not.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << buffer;
        ++checked;
    }
    // One exponent pattern in 2048 is not finite, so about 488 values are skipped.
    EXPECT_GT(checked, 990000);
}

TEST(NumberTextTest, ScriptTextOfNumbersPrintsZeroWithoutSign) {
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {RValue_Real(-0.0), "0"},
        {RValue_Real(1e21), "1e+21"},
        {RValue_Real(123.456), "123.456"},
        {RValue_Real(std::nan("")), "NaN"},
        {RValue_Real(-INFINITY), "-Infinity"},
    };
    for (const auto& c : cases) {
        RValue text = RValue_Unset();
        EXPECT_EQ(JS_ToString(&text, &c.value), kJSConverted);
        EXPECT_STREQ(RValue_StringText(&text), c.text);
        RValue_Free(&text);
    }
    // An integer kind takes the same call as the reals above.
    RValue seven;
    seven.v64 = 0;
    seven.v32 = 7;
    seven.flags = 0;
    seven.kind = kValueInt32;
    RValue text = RValue_Unset();
    JS_ToString(&text, &seven);
    EXPECT_STREQ(RValue_StringText(&text), "7");
    RValue_Free(&text);
}

}  // namespace
