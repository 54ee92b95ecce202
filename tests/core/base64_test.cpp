/*
 * Pins down the Base64 routines with small tables of known texts, then with random blocks compared
 * against OpenSSL, and ends with the percent encoder for URLs. Encode, DecodeInto and Decode own
 * the buffers, so each test handles plain strings and vectors. DecodeInto checks the memory after
 * the buffer, while Decode gives the decoder more room than it should need. The percent encoder
 * returns a block that the caller frees through MemoryManager.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/memory_manager.h"

namespace {

// Four characters go out for each started group of three bytes, plus one zero byte: 4 bytes make 2
// groups, so 8 characters and a buffer of 9. The '#' filling proves that the encoder itself wrote
// the final zero.
std::string Encode(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '#');
    Base64_Encode(bytes.data(), bytes.size(), out.data());
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// Decodes into a buffer of `size` bytes with guard bytes after it; fails when a guard is touched.
std::vector<uint8_t> DecodeInto(const char* text, size_t size, bool terminate) {
    // The filling also shows up in the returned bytes if the decoder reports success without
    // writing them.
    std::vector<uint8_t> buffer(size + 8, 0xEE);
    const size_t written = Base64_Decode(text, size, buffer.data(), terminate);
    EXPECT_LE(written, size);
    for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "wrote past the end at " << i;
    buffer.resize(size);
    return buffer;
}

// The 16 spare bytes matter: if Base64_DecodedLength came out too small, the decoder could still
// write its full output, and the length checks would notice the difference.
std::string Decode(const char* text) {
    std::string out(Base64_DecodedLength(text) + 16, '\0');
    const size_t written = Base64_Decode(text, out.size(), out.data(), false);
    out.resize(written);
    return out;
}

TEST(Base64, EncodesGroupsWithPadding) {
    // The inputs with a zero byte or high bytes carry an explicit length, because a string built
    // from a bare literal would stop at the zero.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string("\xfb\xff", 2), "+/8="},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Encode(bytes), text) << text;
}

TEST(Base64, DecodesAndCountsWholeAndPartialGroups) {
    // Padding is optional: "YWJjZA" decodes like "YWJjZA==". A lone "Y" carries 6 bits, less than
    // one byte, so it yields nothing.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YWJjZA==", "abcd"},
        {"YWJjZA", "abcd"},
        {"Y", ""},
        {"//4A", std::string("\xff\xfe\x00", 3)},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(Decode(text), bytes) << text;
        EXPECT_EQ(Base64_DecodedLength(text), bytes.size()) << text;
    }
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    // Bits gathered before the stop still count when they fill a byte. In the last case "YW" gives
    // 12 bits: 8 become 'a' and the other 4 are dropped.
    const std::pair<const char*, std::string> cases[] = {
        {"YWJj ZGVm", "abc"},
        {"YWJj\nZGVm", "abc"},
        {"YWI=ZGVm", "ab"},
        {"YWJj*ZGVm", "abc"},
        // Bytes from 0x80 up are outside the alphabet whatever the locale says.
        {"YWJj\xc3\xa9ZGVm", "abc"},
        {"YW\xffJj", "a"},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(Decode(text), bytes) << text;
}

TEST(Base64, DecodedLengthNeverUnderstatesTheOutput) {
    // With stray characters or early padding the predicted length may be larger than the output,
    // never smaller, since callers size their buffers by it.
    for (const char* text : {"YWJj\nZGVm", "YWJjZ=AB", "YW=JjZAB", "YWJj\n", "Y\xffWJj"}) {
        EXPECT_LE(Decode(text).size(), Base64_DecodedLength(text)) << text;
    }
}

TEST(Base64, DecodingNeverWritesPastTheBuffer) {
    // Two bytes with the terminate flag: one data byte and the zero byte.
    EXPECT_EQ(DecodeInto("YWI=", 2, true), (std::vector<uint8_t>{'a', 0}));
    // Without the flag no room is kept for a zero byte, so both bytes carry data.
    EXPECT_EQ(DecodeInto("YWI=", 2, false), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(DecodeInto("YWI=", 3, true), (std::vector<uint8_t>{'a', 'b', 0}));
    EXPECT_EQ(DecodeInto("YWJjZA==", 2, false), (std::vector<uint8_t>{'a', 'b'}));
    // A text cut short by the buffer still ends with its zero byte.
    EXPECT_EQ(DecodeInto("YWJjZA==", 3, true), (std::vector<uint8_t>{'a', 'b', 0}));
    // With room for one byte the zero byte takes it and no data is written.
    EXPECT_EQ(DecodeInto("YWJjZA==", 1, true), (std::vector<uint8_t>{0}));
    EXPECT_EQ(DecodeInto("YWJjZA==", 5, true), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0}));
    // At size 0 even the zero byte is left out; the guard bytes would show it.
    EXPECT_TRUE(DecodeInto("YWJjZA==", 0, true).empty());
    EXPECT_TRUE(DecodeInto("YWJjZA==", 0, false).empty());
}

TEST(Base64, CharValueCoversTheAlphabetAndNothingElse) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int c = 0; c < 256; ++c) {
        // The index in the alphabet is the expected value, so 'A' is 0 and '/' is 63. Codes from
        // 128 up match nothing and expect -1.
        const size_t at = alphabet.find(static_cast<char>(c));
        const int expected = c != 0 && at != std::string::npos ? static_cast<int>(at) : -1;
        EXPECT_EQ(Base64_CharValue(static_cast<unsigned char>(c)), expected) << "character " << c;
    }
}

TEST(Base64, RandomBlocksRoundTripAndMatchTheReferenceEncoder) {
    // The fixed seed gives the same blocks on each run, so a failing length can be reproduced.
    std::mt19937 rng(20240514);
    // The range takes in the empty block and reaches each remainder modulo 3 many times, which
    // covers the three padding forms.
    for (size_t n = 0; n <= 300; ++n) {
        std::string bytes(n, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());

        const std::string text = Encode(bytes);
        // EVP_EncodeBlock also writes a zero byte that its return value leaves out, hence the
        // extra place here and the resize afterwards.
        std::string reference(4 * ((n + 2) / 3) + 1, '\0');
        const int reference_length =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
        reference.resize(reference_length);
        ASSERT_EQ(text, reference) << n << " bytes";
        ASSERT_EQ(Base64_DecodedLength(text.c_str()), n);
        ASSERT_EQ(Decode(text.c_str()), bytes) << n << " bytes";
    }
}

TEST(UrlPercentEncode, CopiesUnreservedAndEscapesTheRest) {
    // Bytes are escaped one at a time with no check for valid UTF-8: the lone 0xC3 becomes %C3.
    char* encoded = Url_PercentEncode("a b\xc3z-._~/?=%");
    ASSERT_NE(encoded, nullptr);
    EXPECT_STREQ(encoded, "a%20b%C3z-._~%2F%3F%3D%25");
    MemoryManager::Free(encoded);

    // Empty text still gives a real block holding just the zero byte, and it has to be freed like
    // the others.
    encoded = Url_PercentEncode("");
    ASSERT_NE(encoded, nullptr);
    EXPECT_STREQ(encoded, "");
    MemoryManager::Free(encoded);
}

TEST(UrlPercentEncode, EveryByte) {
    std::string text;
    // Starts at 1 because a zero byte would end the C string.
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    char* encoded = Url_PercentEncode(text.c_str());
    ASSERT_NE(encoded, nullptr);
    std::string expected;
    for (int c = 1; c < 256; ++c) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        // Room for '%', two hex digits and the zero byte; c stays below 256, so two digits are
        // enough.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        expected += keep ? std::string(1, static_cast<char>(c)) : std::string(escaped);
    }
    EXPECT_EQ(std::string(encoded), expected);
    MemoryManager::Free(encoded);
}

}  // namespace
