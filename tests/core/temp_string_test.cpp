#include "core/temp_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(TempStringTest, ReservationsStayInPlaceUntilTheReset) {
    TempString_Reset();
    std::vector<char*> texts;
    // Far more than one chunk holds, in sizes small and large.
    for (size_t i = 0; i < 200; ++i) {
        const size_t n = i % 10 == 9 ? 70000 : 17 + i;
        char* text = TempString_Reserve(n);
        ASSERT_NE(text, nullptr);
        std::memset(text, static_cast<int>('a' + i % 26), n);
        texts.push_back(text);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t n = i % 10 == 9 ? 70000 : 17 + i;
        EXPECT_EQ(texts[i][0], static_cast<char>('a' + i % 26)) << i;
        EXPECT_EQ(texts[i][n - 1], static_cast<char>('a' + i % 26)) << i;
    }

    // After the reset the whole frame's worth fits in the one merged chunk.
    TempString_Reset();
    char* first = TempString_Reserve(16);
    char* big = TempString_Reserve(900000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big, first + 16);
    TempString_Reset();
    EXPECT_EQ(TempString_Reserve(16), first);
    TempString_Reset();
}

}  // namespace
