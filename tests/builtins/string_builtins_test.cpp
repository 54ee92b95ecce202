/*
 * Checks the string built-ins mostly through tables of name, arguments and expected result, which
 * ExpectCalls runs one row at a time. Script positions count code points from 1, while the byte
 * functions count bytes from 1 and the C++ helpers called directly count from 0. Input that is out
 * of range is mostly clamped or gives an empty or unchanged text; string_set_byte_at raises an
 * error instead. The tests do not build on one another, but the case mapping test changes the
 * process environment while it runs.
 */
#include "builtins/string_builtins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "builtin_test_values.h"
#include "core/memory_manager.h"
#include "support/script_error_catch.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The four code points take 1, 2, 3 and 4 bytes, 10 in all, so they start at bytes 1, 2, 4 and 7.
// Mixing up byte and code point positions therefore shows at once.
const char* const kMixed = "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, n with tilde, euro, a face

using StringBuiltinsTest = MathFamilyTest;

TEST_F(StringBuiltinsTest, TextOfValues) {
    // Ties round to the even digit: -1.5 gives -2 and 2.5 gives 2. The width covers only the part
    // before the point, so 3.14159 with width 5 gets four spaces before the 3. For chr, -191 keeps
    // its low 7 bits, 65, while 0x110041 is past the Unicode range but is still encoded in four
    // bytes. ansi_char keeps the low 8 bits: 321 - 256 = 65.
    ExpectCalls({
        {"string", {3.0}, "3"},
        {"string", {-0.0}, "0"},
        {"string", {1.0 / 3}, "0.33"},
        {"string", {0.1 + 0.2}, "0.30"},
        {"string", {1e20}, "100000000000000000000.00"},
        {"string", {10}, "10"},
        {"string", {kNaN}, "NaN"},
        {"string", {-std::numeric_limits<double>::infinity()}, "-inf"},
        {"string", {V::Undefined()}, "undefined"},
        {"string", {"text"}, "text"},
        {"string_format", {3.14159, 5, 2}, "    3.14"},
        {"string_format", {-1.5, 0, 0}, "-2"},
        {"string_format", {2.5, 0, 0}, "2"},
        {"string_format", {"x", 10, 2}, "x"},
        {"string_format", {1, 3, 0}, "  1"},
        {"string_format", {1, -4, -2}, "1"},
        {"string_format", {1e22, 0, 0}, std::string("1") + std::string(22, '0')},
        {"chr", {0}, ""},
        {"chr", {65}, "A"},
        {"chr", {0x20AC}, "\xE2\x82\xAC"},
        {"chr", {-191}, "A"},      // below 128: the low 7 bits
        {"chr", {0x200041}, "A"},  // above 0x10FFFF: the low 21 bits
        {"chr", {0x110041}, "\xF4\x90\x81\x81"},
        {"ansi_char", {200}, "\xC8"},
        {"ansi_char", {0}, ""},
        {"ansi_char", {321}, "A"},
        {"ord", {""}, 0},
        {"ord", {"\xE2\x82\xAC!"}, 0x20AC},
        {"string_length", {kMixed}, 4},
        {"string_byte_length", {kMixed}, 10},
        {"string_length", {123}, 3},
    });
    // One raw byte, not the two-byte UTF-8 form of code point 200.
    EXPECT_EQ(Call("ansi_char", {200}).Raw().str->m_length, 1);
}

TEST_F(StringBuiltinsTest, FormatWidthsOfAnySize) {
    // The padded text comes whole, however wide, up to the cap.
    const V wide = Call("string_format", {1, 100000, 2});
    // 99999 spaces and the digit 1 fill the width, then ".00" adds three: 100003. Fatal, because
    // substr below throws if the text is shorter than 99999.
    ASSERT_EQ(wide.Text().size(), 100003u);
    EXPECT_EQ(wide.Text().substr(99999), "1.00");
    EXPECT_EQ(wide.Text().find_first_not_of(' '), 99999u);
    // At the cap the limit holds for the complete text, so here ".00" adds nothing to the size.
    EXPECT_EQ(Call("string_format", {1, 2000000000, 2}).Text().size(),
              static_cast<size_t>(kStringFormatMaxWidth));
    // Decimals are capped the same way: "1." and the capped count of digits.
    EXPECT_EQ(Call("string_format", {1, 0, 2000000000}).Text().size(),
              static_cast<size_t>(kStringFormatMaxWidth) + 2);
}

TEST_F(StringBuiltinsTest, Positions) {
    // A result of 0 means not found. string_pos_ext searches after its start: from 2 in "banana"
    // it skips the a at 2 and finds the one at 4. string_last_pos_ext accepts matches that begin
    // at or before its start, so "nan" is found from 3 but not from 2. A start of 0 counts as 1
    // for string_copy and string_insert, but makes string_delete return the text unchanged.
    // string_byte_at clamps to the first or last byte and gives 0 for an empty text.
    ExpectCalls({
        {"string_char_at", {kMixed, 4}, "\xF0\x9F\x98\x80"},
        {"string_char_at", {kMixed, 2}, "\xC3\xB1"},
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"a", ""}, 0},
        {"string_pos", {"na", "banana"}, 3},
        {"string_pos", {"x", "banana"}, 0},
        {"string_pos",
         {"\xE2\x82\xAC",
          "a\xE2\x82\xAC"
          "b\xE2\x82\xAC"},
         2},
        {"string_pos", {"\xF0\x9F\x98\x80", kMixed}, 4},
        {"string_pos_ext", {"", "abc", 0}, 1},
        {"string_pos_ext", {"", "abc", 3}, 0},
        {"string_pos_ext", {"a", "banana", 2}, 4},
        {"string_pos_ext", {"a", "banana", -1}, 0},
        {"string_pos_ext", {"a", "banana", 10}, 0},
        {"string_last_pos", {"", "abc"}, 3},
        {"string_last_pos", {"a", ""}, 0},
        {"string_last_pos",
         {"\xE2\x82\xAC",
          "a\xE2\x82\xAC"
          "b\xE2\x82\xAC"},
         4},
        {"string_last_pos", {"an", "banana"}, 4},
        {"string_last_pos_ext", {"a", "banana", 5}, 4},
        {"string_last_pos_ext", {"a", "banana", 100}, 6},
        {"string_last_pos_ext", {"b", "banana", 0}, 0},  // a start of 0 searches nothing
        {"string_last_pos_ext", {"x", "banana", 0}, 0},
        {"string_last_pos_ext", {"a", "banana", -3}, 0},
        {"string_last_pos_ext", {"nan", "banana", 2}, 0},
        {"string_last_pos_ext", {"nan", "banana", 3}, 3},
        {"string_last_pos_ext", {"bananas", "banana", 9}, 0},
        {"string_copy", {"hello", 0, 2}, "he"},
        {"string_copy", {"hello", 4, 10}, "lo"},
        {"string_copy", {"hello", 9, 1}, ""},
        {"string_copy", {"hello", 2, -1}, ""},
        {"string_copy", {kMixed, 2, 2}, "\xC3\xB1\xE2\x82\xAC"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"", 1}, ""},
        {"string_ord_at", {"abc", 4}, -1},
        {"string_ord_at", {"abc", 2}, 98},
        {"string_ord_at", {"", 1}, -1},
        {"string_ord_at", {kMixed, 3}, 0x20AC},
        {"string_byte_at", {"abc", 10}, 99},
        {"string_byte_at", {"abc", 0}, 97},
        {"string_byte_at", {"", 1}, 0},
        {"string_byte_at", {kMixed, 2}, 0xC3},
        {"string_delete", {"abcdef", 2, 3}, "aef"},
        {"string_delete", {"abc", 5, 1}, "abc"},
        {"string_delete", {"abc", 4, 1}, "abc"},
        {"string_delete", {"abc", 0, 1}, "abc"},
        {"string_delete", {"abc", 2, 0}, "abc"},
        {"string_delete", {"abc", 2, 100}, "a"},
        {"string_delete", {kMixed, 2, 2}, "a\xF0\x9F\x98\x80"},
        {"string_insert", {"XY", "abc", 2}, "aXYbc"},
        {"string_insert", {"XY", "abc", 99}, "abcXY"},
        {"string_insert", {"XY", "abc", 0}, "XYabc"},
        {"string_insert", {"XY", kMixed, 3}, "a\xC3\xB1XY\xE2\x82\xAC\xF0\x9F\x98\x80"},
    });
    // Zero-based, with -1 for not found: 2 here against 3 from string_pos for the same texts.
    EXPECT_EQ(String_FindPos("na", "banana"), 2);
    EXPECT_EQ(String_FindPos("", "banana"), -1);
    EXPECT_EQ(String_FindPos("q", "banana"), -1);
    EXPECT_EQ(String_ByteAt("abc", 99), 'c');
}

// Sequences cut short by the end end the text; continuation bytes are taken as they stand, so
// a text may spell a code point in more than one way; nothing reads past the text.
TEST_F(StringBuiltinsTest, IrregularUtf8) {
    // E2 announces three bytes and only two are there, so the text counts as just "a".
    const char* cut = "a\xE2\x82";
    // The value is (3 << 6) | (0x41 & 0x3F) = 0xC1. The byte 41 is used up as a continuation,
    // which leaves three code points: x, the pair and y.
    const char* loose = "x\xC3\x41y";  // C3 41 reads as U+00C1
    // Searching and counting decode both texts, so C3 41 and C3 81 match each other. Replacing
    // compares bytes and leaves the same text alone. A match must also start at a code point
    // boundary, which is why the tail 82 AC is not found inside E2 82 AC.
    ExpectCalls({
        {"string_length", {cut}, 1},
        {"string_copy", {cut, 1, 5}, "a"},
        {"string_char_at", {cut, 2}, ""},
        {"string_ord_at", {cut, 2}, -1},
        {"string_last_pos", {"", cut}, 1},
        {"string_upper", {cut}, "A"},
        {"string_repeat", {cut, 2}, "aa"},
        {"string_length", {loose}, 3},
        {"string_ord_at", {loose, 2}, 0xC1},
        {"string_pos", {"\xC3\x81", loose}, 2},  // code points compared
        {"string_count", {"\xC3\x81", "\xC3\x81\xC3\x41"}, 2},
        {"string_last_pos", {"\xC3\x81", "\xC3\x41\xC3\x81z"}, 2},
        {"string_pos", {"\xC3\x41", "y\xC3\x81"}, 2},                               // an irregular needle
        {"string_replace_all", {loose, "\xC3\x81", "-"}, loose},                    // bytes compared
        {"string_replace_all", {"\xE2\x82\xAC", "\x82\xAC", "-"}, "\xE2\x82\xAC"},  // only at boundaries
        {"string_pos", {"\x82\xAC", "\xE2\x82\xAC"}, 0},
        {"string_copy",
         {"ab\xC0\x80"
          "cd",
          1, 10},
         "ab"},  // a sequence that reads as 0 ends the copy
        {"chr", {0x200000}, ""},
    });
}

TEST_F(StringBuiltinsTest, Editing) {
    // string_replace_all goes on after the inserted text, so replacing "xy" by "xyxy" ends after
    // two rounds. Its matches do not overlap, but those of string_count do: "aa" occurs three
    // times in "aaaa". An empty needle replaces nothing, yet counts once per character. A
    // backslash protects only a # directly after it, and stays in the text. 0x161 is stored as its
    // low byte 0x61, an a. The letter and digit filters keep ASCII only.
    ExpectCalls({
        {"string_replace", {"aaa", "a", "b"}, "baa"},
        {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
        {"string_replace", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"abc", "d", "x"}, "abc"},
        {"string_replace",
         {"a\xE2\x82\xAC"
          "b\xE2\x82\xAC",
          "\xE2\x82\xAC", "e"},
         "aeb\xE2\x82\xAC"},
        {"string_replace_all",
         {"a\xE2\x82\xAC"
          "b\xE2\x82\xAC",
          "\xE2\x82\xAC", ""},
         "ab"},
        {"string_replace_all", {"xyxy", "xy", "xyxy"}, "xyxyxyxy"},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"\xC3\xA9", "\xC3\xA9\xC3\xA9"}, 2},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"a", ""}, 0},
        {"string_count", {"ana", "banana"}, 2},
        {"string_hash_to_newline", {"a#b\\#c"}, "a\r\nb\\#c"},
        {"string_hash_to_newline", {"#\\x#"}, "\r\n\\x\r\n"},
        {"string_hash_to_newline", {5}, "5"},
        {"string_set_byte_at", {"abc", 2, 65}, "aAc"},
        {"string_set_byte_at", {"abc", 3, 0x161}, "aba"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -2}, ""},
        {"string_letters",
         {"a1b\xE2\x82\xAC"
          "2\xC3\x89Z"},
         "abZ"},
        {"string_digits",
         {"a1b\xE2\x82\xAC"
          "2\xD9\xA3"},
         "12"},
        {"string_lettersdigits",
         {"a1b\xE2\x82\xAC"
          "2_"},
         "a1b2"},
    });
    // The valid positions for "abc" are 1 to 3. These lie just outside or are negative, and they
    // raise an error where string_byte_at would clamp.
    for (int index : {0, 4, -1})
        EXPECT_EQ(ScriptErrorOf([&] {
                      Call("string_set_byte_at", {"abc", index, 65});
                  }),
                  "string_set_byte_at : index beyond end of string")
            << index;
}

TEST_F(StringBuiltinsTest, CaseMappingUnderTheUsersLocale) {
    const char* saved = std::getenv("LANG");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved_lang = saved ? saved : "";
    // LC_ALL and LC_CTYPE take precedence over LANG, so the setting below would have no effect if
    // either were present.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
    // Mapping can change the byte count: dotless i goes from two bytes to one and the Kelvin sign
    // from three to one, so a result cannot be assumed to be as long as its input.
    ExpectCalls({
        {"string_upper", {"\xC3\xA9"}, "\xC3\x89"},
        {"string_lower",
         {"\xC3\x89"
          "A"},
         "\xC3\xA9"
         "a"},
        {"string_upper", {"abc"}, "ABC"},
        {"string_upper", {"\xC4\xB1"}, "I"},  // dotless i: the text gets shorter
        {"string_lower", {"\xE2\x84\xAA"}, "k"},
        {"string_upper", {"1-2"}, "1-2"},
    });
    // The process locale is never switched: a thread that watches it while the main thread maps
    // texts sees "C" throughout.
    std::atomic<bool> stop{false};
    std::atomic<int> switched{0};
    // With a null locale setlocale only queries, so the watcher itself changes nothing.
    std::thread watcher([&] {
        while (!stop.load()) {
            if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") != 0) switched.fetch_add(1);
        }
    });
    // Alternates between upper and lower case, 1000 calls each, to give the watcher many chances
    // to catch a switch.
    for (int i = 0; i < 2000; ++i) Call(i % 2 ? "string_upper" : "string_lower", {"\xC3\xA9t\xC3\xA9"});
    stop.store(true);
    // Joined before the counter is read and before the environment is changed again.
    watcher.join();
    EXPECT_EQ(switched.load(), 0);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    if (saved)
        setenv("LANG", saved_lang.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST_F(StringBuiltinsTest, RoutinesForCompiledCode) {
    // Code points outside ASCII are dropped, not replaced. The caller owns the returned buffer and
    // releases it with MemoryManager::Free.
    char* ascii = String_ToAscii(kMixed);
    EXPECT_STREQ(ascii, "a");
    MemoryManager::Free(ascii);
    // Empty and null input both give null, so there is nothing to free.
    EXPECT_EQ(String_ToAscii(""), nullptr);
    EXPECT_EQ(String_ToAscii(nullptr), nullptr);

    V third = 1.0 / 3;
    // Formats like the string built-in, with two decimals, but into a new buffer that the caller
    // frees.
    char* text = RValue_ToNewText(&third.Raw());
    EXPECT_STREQ(text, "0.33");
    MemoryManager::Free(text);

    char* heap = nullptr;
    // The start is zero-based and counted in code points: 1 and 2 select what string_copy selects
    // with 2 and 2. The routines take the address of the pointer, so heap may point to another
    // buffer after each call.
    String_SubstringCopy(&heap, kMixed, 1, 2);
    EXPECT_STREQ(heap, "\xC3\xB1\xE2\x82\xAC");
    String_Append(&heap, "!");
    EXPECT_STREQ(heap, "\xC3\xB1\xE2\x82\xAC!");
    // A start past the end leaves an empty text rather than null, and heap still has to be freed.
    String_SubstringCopy(&heap, "abc", 7, 2);
    EXPECT_STREQ(heap, "");
    MemoryManager::Free(heap);
}

}  // namespace
