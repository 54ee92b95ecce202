/*
 * Checks the MD5 and SHA-1 contexts against known digests and against OpenSSL. A context is
 * initialised, fed in one or more pieces and then finished, and the helpers turn the result into
 * lower-case hex for comparison. Splitting the input must not change the digest. The later tests
 * set or read context fields directly to reach length carries and SHA-1's computed and corrupted
 * flags, which ordinary input would hardly reach.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/md5.h"
#include "core/sha1.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    // Two hex digits and the terminator that snprintf writes.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

std::string Md5Hex(const MD5Context& context) {
    return Hex(context.digest, sizeof context.digest);
}

std::string Sha1Hex(const SHA1Context& context) {
    uint8_t digest[20];
    // SHA-1 keeps its result as five 32-bit words, read here with the highest byte first. For i =
    // 5 this takes hash[1] >> 16, the second byte of the second word.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(context.hash[i / 4] >> (24 - 8 * (i % 4)));
    return Hex(digest, sizeof digest);
}

std::string Md5Of(const std::string& bytes) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    MD5Final(context);
    return Md5Hex(context);
}

std::string Sha1Of(const std::string& bytes) {
    SHA1Context context;
    SHA1Reset(context);
    SHA1Input(context, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(SHA1Result(context), 1);
    return Sha1Hex(context);
}

std::string Reference(const EVP_MD* type, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr), 1);
    return Hex(digest, length);
}

struct KnownDigest {
    std::string input;
    const char* md5;
    const char* sha1;
};

// Later tests pick entries by index: 0 is the empty input, 1 is "abc" and 2 is the 56-byte text,
// so new entries belong at the end.
const KnownDigest kKnown[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    // 56 bytes: the padding needs a second block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
};

TEST(Digest, KnownValues) {
    for (const KnownDigest& known : kKnown) {
        EXPECT_EQ(Md5Of(known.input), known.md5) << '"' << known.input << '"';
        EXPECT_EQ(Sha1Of(known.input), known.sha1) << '"' << known.input << '"';
    }
}

TEST(Digest, ByteByByteMatchesOneCall) {
    std::string input;
    // The cast keeps the low byte of i * 7. As 7 is odd, 256 steps in a row pass through all byte
    // values, including zero.
    for (int i = 0; i < 1000; ++i) input += static_cast<char>(i * 7);
    for (const std::string& bytes : {kKnown[2].input, input}) {
        MD5Context md5;
        MD5Init(md5);
        SHA1Context sha1;
        SHA1Reset(sha1);
        for (char c : bytes) {
            MD5Update(md5, &c, 1);
            SHA1Input(sha1, &c, 1);
        }
        MD5Final(md5);
        ASSERT_EQ(SHA1Result(sha1), 1);
        EXPECT_EQ(Md5Hex(md5), Md5Of(bytes));
        EXPECT_EQ(Sha1Hex(sha1), Sha1Of(bytes));
    }
}

TEST(Digest, RandomBlocksMatchTheReference) {
    std::mt19937 rng(160);
    // The lengths sit around the padding limits. The marker byte and the 8-byte length fit behind
    // 55 bytes (55 + 1 + 8 = 64), while 56 bytes need another block; 119 and 120 repeat this one
    // block later.
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 100000};
    std::uniform_int_distribution<size_t> any_length(0, 100000);
    for (int i = 0; i < 40; ++i) lengths.push_back(any_length(rng));
    for (size_t n : lengths) {
        std::string bytes(n, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        ASSERT_EQ(Md5Of(bytes), Reference(EVP_md5(), bytes)) << n << " bytes";
        ASSERT_EQ(Sha1Of(bytes), Reference(EVP_sha1(), bytes)) << n << " bytes";

        // Uneven pieces cross block boundaries at every offset.
        MD5Context md5;
        MD5Init(md5);
        SHA1Context sha1;
        SHA1Reset(sha1);
        // The piece sizes run 1, 14, 27 and so on up to 105, then 105 % 97 + 13 = 21. Some pieces
        // therefore stay inside a block and others span more than a whole one.
        for (size_t at = 0, piece = 1; at < n; at += piece, piece = piece % 97 + 13) {
            // The last piece is shortened to the bytes that remain, so reading stops at the end of
            // the input.
            const size_t take = std::min(piece, n - at);
            MD5Update(md5, bytes.data() + at, static_cast<uint32_t>(take));
            SHA1Input(sha1, bytes.data() + at, static_cast<int>(take));
        }
        MD5Final(md5);
        ASSERT_EQ(SHA1Result(sha1), 1);
        ASSERT_EQ(Md5Hex(md5), Reference(EVP_md5(), bytes)) << n << " bytes in pieces";
        ASSERT_EQ(Sha1Hex(sha1), Reference(EVP_sha1(), bytes)) << n << " bytes in pieces";
    }
}

TEST(Md5, BitCountCarriesIntoTheHighWord) {
    MD5Context context;
    MD5Init(context);
    context.bit_count[0] = 0xFFFFFE00;  // 512 bits short of 2^32, at a block boundary
    const std::string block(64, 'x');
    // 64 bytes add 512 bits, and 0xFFFFFE00 + 512 wraps the low word to 0 and carries 1 into the
    // high word. The next single byte adds only 8 to the low word.
    MD5Update(context, block.data(), 64);
    EXPECT_EQ(context.bit_count[0], 0u);
    EXPECT_EQ(context.bit_count[1], 1u);
    MD5Update(context, block.data(), 1);
    EXPECT_EQ(context.bit_count[0], 8u);
    EXPECT_EQ(context.bit_count[1], 1u);
}

TEST(Md5, DigestIsTheStateWordsLittleEndian) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, "abc", 3);
    MD5Final(context);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(LE_ReadU32(context.digest + 4 * i), context.state[i]);
    // The digest of "abc" begins with the bytes 90 01 50 98, which read as a little-endian word
    // give 0x98500190.
    EXPECT_EQ(context.state[0], 0x98500190u);
}

TEST(Sha1, InputAfterResultCorruptsTheContext) {
    SHA1Context context;
    SHA1Reset(context);
    SHA1Input(context, "abc", 3);
    ASSERT_EQ(SHA1Result(context), 1);
    EXPECT_EQ(context.computed, 1);

    // A second result pads nothing again: the digest stays.
    ASSERT_EQ(SHA1Result(context), 1);
    EXPECT_EQ(Sha1Hex(context), kKnown[1].sha1);

    // Nothing to add is no misuse.
    SHA1Input(context, "d", 0);
    EXPECT_EQ(context.corrupted, 0);

    // Once the result has been computed the padding is part of the state, so a further byte cannot
    // be added. The context is marked corrupted and SHA1Result returns 0 until SHA1Reset clears
    // both flags.
    SHA1Input(context, "d", 1);
    EXPECT_EQ(context.corrupted, 1);
    EXPECT_EQ(SHA1Result(context), 0);

    SHA1Reset(context);
    EXPECT_EQ(context.computed, 0);
    EXPECT_EQ(context.corrupted, 0);
    EXPECT_EQ(Sha1Of("abc"), kKnown[1].sha1);
}

TEST(Sha1, NegativeLengthAddsNothing) {
    SHA1Context context;
    SHA1Reset(context);
    SHA1Input(context, "abc", -3);
    EXPECT_EQ(context.corrupted, 0);
    EXPECT_EQ(context.length_low, 0u);
    ASSERT_EQ(SHA1Result(context), 1);
    // With nothing added, the digest is that of the empty input.
    EXPECT_EQ(Sha1Hex(context), kKnown[0].sha1);
}

TEST(Sha1, LengthPastTwoToThe64BitsCorrupts) {
    SHA1Context context;
    SHA1Reset(context);
    context.length_low = 0xFFFFFFF8;
    context.length_high = 0xFFFFFFFF;
    // One byte adds 8 bits: the low word wraps to 0, the carry wraps the high word too, and the
    // length no longer fits in 64 bits.
    SHA1Input(context, "a", 1);
    EXPECT_EQ(context.corrupted, 1);
    EXPECT_EQ(SHA1Result(context), 0);

    SHA1Reset(context);
    // Here the high word is 0 after the reset, so the same carry just makes it 1 and the context
    // stays usable.
    context.length_low = 0xFFFFFFF8;
    SHA1Input(context, "a", 1);
    EXPECT_EQ(context.corrupted, 0);
    EXPECT_EQ(context.length_low, 0u);
    EXPECT_EQ(context.length_high, 1u);
}

}  // namespace
