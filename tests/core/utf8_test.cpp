/*
 * Checks encoding, decoding, counting, comparing and backward searching of UTF-8 text. Decoding
 * moves a caller's cursor, so the tests look at where the cursor stops as well as at the code
 * point returned. Input that is cut short or starts with continuation bytes sits in an exact-size
 * heap block, where one byte read too many is out of bounds.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A heap copy of exactly the text and its terminator, so the sanitizer build sees any read past it.
class ExactText {
public:
    explicit ExactText(const std::string& text) : m_text(static_cast<char*>(std::malloc(text.size() + 1))) {
        std::memcpy(m_text, text.c_str(), text.size() + 1);
    }
    ~ExactText() { std::free(m_text); }
    // The destructor frees the block, so a copy would free it twice.
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;
    const char* get() const { return m_text; }

private:
    char* m_text;
};

TEST(Utf8Test, EncodesAndDecodesEachSequenceLength) {
    struct Case {
        uint32_t code_point;
        std::string bytes;
    };
    // Besides one sample per length, 0x7FF and 0xFFFF are the last code points that fit in two and
    // three bytes.
    const Case cases[] = {
        {0x41, "A"},         {0xE9, "\xC3\xA9"},      {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
        {0x7FF, "\xDF\xBF"}, {0xFFFF, "\xEF\xBF\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_point);
        char buffer[8] = {};
        char* cursor = buffer;
        UTF8_Encode(&cursor, c.code_point);
        // The encoded length is taken from how far the cursor moved, not from a terminator.
        EXPECT_EQ(std::string(buffer, cursor), c.bytes);

        ExactText text(c.bytes);
        const char* in = text.get();
        EXPECT_EQ(UTF8_Decode(&in), c.code_point);
        EXPECT_EQ(in, text.get() + c.bytes.size());
    }
}

TEST(Utf8Test, StrayLeadBytesDecodeByTheirLeadByteLength) {
    // 0x80-0xBF and 0xF8-0xFF as lead bytes still lead 2- or 3-byte sequences.
    ExactText two("\x81\x81x");
    const char* cursor = two.get();
    UTF8_Decode(&cursor);
    EXPECT_EQ(cursor, two.get() + 2);
    // 0xF8 takes three bytes where 0x81 took two; the x behind each must stay unread.
    ExactText three("\xF8\x80\x80x");
    cursor = three.get();
    UTF8_Decode(&cursor);
    EXPECT_EQ(cursor, three.get() + 3);
}

TEST(Utf8Test, ASequenceCutByTheTerminatorStopsOnIt) {
    for (const std::string& bytes :
         {std::string("\xC3"), std::string("\xE2\x82"), std::string("\xF0\x9F\x98")}) {
        SCOPED_TRACE(bytes.size());
        ExactText text(bytes);
        const char* cursor = text.get();
        // A cut sequence gives U+FFFD and leaves the cursor on the terminator. The next call then
        // returns 0 without moving, which lets a decoding loop end there.
        EXPECT_EQ(UTF8_Decode(&cursor), 0xFFFDu);
        EXPECT_EQ(cursor, text.get() + bytes.size());
        EXPECT_EQ(UTF8_Decode(&cursor), 0u);
        EXPECT_EQ(cursor, text.get() + bytes.size());
    }
    ExactText cut("ab\xF0\x9F");
    // a, b and one U+FFFD for the two bytes of the cut sequence.
    EXPECT_EQ(UTF8_Length(cut.get()), 3);
}

TEST(Utf8Test, Length) {
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length("abc"), 3);
    EXPECT_EQ(UTF8_Length("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 3);
}

TEST(Utf8Test, CompareN) {
    // The limit counts characters, not bytes: three cover h, é and l, which take four bytes. With
    // five, the comparison reaches o against t.
    EXPECT_EQ(UTF8_CompareN("h\xC3\xA9l-one", "h\xC3\xA9l-two", 3), 0);
    EXPECT_LT(UTF8_CompareN("h\xC3\xA9l-one", "h\xC3\xA9l-two", 5), 0);
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 5), 0);
    // The ended text counts as 0, so the result is 0 - 'c'.
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -'c');
    // The difference is between code points, 233 - 101 = 132, not between the first bytes.
    EXPECT_EQ(UTF8_CompareN("\xC3\xA9", "e", 1), 0xE9 - 'e');
}

TEST(Utf8Test, CompareNoCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(UTF8_CompareNoCase("Hello World", "hELLO wORLD"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("A", "a"), 0);
    EXPECT_NE(UTF8_CompareNoCase("\xC3\x84", "\xC3\xA4"), 0);              // Ä, ä
    EXPECT_EQ(UTF8_CompareNoCase("\xC4\x80", "\xC4\x81"), 0x100 - 0x101);  // Ā, ā: above 255
    EXPECT_LT(UTF8_CompareNoCase("abc", "abd"), 0);
    EXPECT_GT(UTF8_CompareNoCase("abcd", "ABC"), 0);
    // These two differ by 0x20, just as the two cases of a letter do, so folding by that bit alone
    // would make them equal.
    EXPECT_EQ(UTF8_CompareNoCase("[", "{"), '[' - '{');  // not letters: unchanged
}

TEST(Utf8Test, FindLastOfReturnsTheSeparatorNearestTheEnd) {
    ExactText path("C:\\games/tessel\\saves/slot1.ini");
    const char* found = UTF8_FindLastOf(path.get(), '/', '\\');
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "/slot1.ini");
    ExactText backslash("a/b\\c");
    // The order of the two separator arguments gives no priority; position alone decides.
    EXPECT_STREQ(UTF8_FindLastOf(backslash.get(), '/', '\\'), "\\c");

    ExactText none("no separators \xC3\xA9");
    EXPECT_EQ(UTF8_FindLastOf(none.get(), '/', '\\'), nullptr);
    EXPECT_EQ(UTF8_FindLastOf("", '/', '\\'), nullptr);

    // U+015C and U+012F end in the bytes of a backslash and a slash; they are letters, not separators.
    ExactText letters("dir/\xC5\x9C\xC4\xAF");
    // The low bytes of these code points are 0x5C and 0x2F, so a comparison cut to one byte would
    // stop on a letter.
    EXPECT_STREQ(UTF8_FindLastOf(letters.get(), '/', '\\'), "/\xC5\x9C\xC4\xAF");

    // Continuation bytes at the very start: the scan stops on the first byte.
    ExactText stray("\x80\x80\xC3\xA9");
    EXPECT_EQ(UTF8_FindLastOf(stray.get(), '/', '\\'), nullptr);
    ExactText multibyte("\xE2\x82\xAC/\xE2\x82\xAC");
    // The result points into the caller's text, here past the three bytes of the first euro sign.
    EXPECT_EQ(UTF8_FindLastOf(multibyte.get(), '/', '\\'), multibyte.get() + 3);
}

}  // namespace
