/*
 * Exercises the buffer operations that work on a range given by offset and count: digests, fill,
 * copy, Base64, compression, and saving to or loading from files. The tests prepare bytes with
 * SetBytes, run one operation and compare the whole block or the returned value. They show how a
 * range is clamped, folded round in a wrap buffer, or extended in a grow buffer. Two pieces of
 * global state are changed along the way, the console hook and the decompress limit, and both are
 * set back before the test ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "save_area_fixture.h"

namespace {

// A value that frees what it holds at the end of the scope.
struct Out {
    // Starts as undefined, so a call that stores nothing can be told from one that stores a
    // string, and the destructor has a defined value to free.
    Out() = default;
    ~Out() { RValue_Free(&value); }
    // Copying is off so that two objects cannot both free one string.
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    bool IsText() const { return value.Kind() == kValueString; }
    std::string Str() const { return RValue_StringText(&value); }
    RValue value = RValue_Undefined();
};

// There is no bounds check: the bytes must fit in b.size. The used size can only go up here, and
// the position is left alone.
void SetBytes(IBuffer& b, const std::string& bytes) {
    std::memcpy(b.data, bytes.data(), bytes.size());
    b.used_size = std::max<int32_t>(b.used_size, static_cast<int32_t>(bytes.size()));
}

// Takes the full size rather than the used size, so untouched bytes behind the data are compared
// as well.
std::vector<uint8_t> Bytes(const IBuffer& b) {
    return std::vector<uint8_t>(b.data, b.data + b.size);
}

std::string Md5(IBuffer& b, int32_t offset, int32_t count) {
    Out out;
    b.MD5(&out.value, offset, count);
    return out.IsText() ? out.Str() : "<none>";
}

std::string Sha1(IBuffer& b, int32_t offset, int32_t count) {
    Out out;
    b.SHA1(&out.value, offset, count);
    return out.Str();
}

// The checksum comes back as a double, which holds any 32-bit value exactly.
double Crc(IBuffer& b, int32_t offset, int32_t count) {
    Out out;
    b.CRC32(&out.value, offset, count);
    return out.value.real;
}

// Collects the debug console while it lives.
struct ConsoleCapture {
    // The hook takes a lambda without captures, so the text has to be static. Instances therefore
    // share it, and each new one clears it.
    ConsoleCapture() {
        text.clear();
        g_DebuggerConsoleOutput = [](const char* line) { text += line; };
    }
    // Installs the silent output instead of whatever hook was set before, so captures must not be
    // nested.
    ~ConsoleCapture() { g_DebuggerConsoleOutput = Debug_NoConsoleOutput; }
    static inline std::string text;
};

TEST(BufferDigests, CoverTheSizeAndFoldInWrapBuffers) {
    Buffer_Standard fixed(3, kBufferKindFixed, 1);
    SetBytes(fixed, "abc");
    fixed.used_size = 0;  // digests ignore the used size
    // A count of -1 runs to the end of the buffer.
    EXPECT_EQ(Md5(fixed, 0, -1), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Sha1(fixed, 0, -1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The offset -5 becomes 0 and the count 99 becomes 3.
    EXPECT_EQ(Md5(fixed, -5, 99), Md5(fixed, 0, 3));  // clamped

    Buffer_Standard wrap(4, kBufferKindWrap, 1);
    SetBytes(wrap, "wxyz");
    Buffer_Standard unfolded(6, kBufferKindFixed, 1);
    SetBytes(unfolded, "yzwxyz");
    // Six bytes from offset 2 of "wxyz" run y, z, then fold to w, x, y, z. The fixed buffer spells
    // out the same bytes so that the digests can be compared.
    EXPECT_EQ(Md5(wrap, 2, 6), Md5(unfolded, 0, -1));
    EXPECT_EQ(Md5(wrap, -2, 6), Md5(unfolded, 0, -1));  // negative offsets count back from the end
    EXPECT_EQ(Sha1(wrap, 2, 6), Sha1(unfolded, 0, -1));
    EXPECT_EQ(Crc(wrap, 2, 6), Crc(unfolded, 0, -1));
    // The buffer's checksum lacks the final inversion that zlib's crc32 applies, so the zlib
    // result is inverted back. The mask drops the upper bits where zlib's type is 64 bits wide.
    EXPECT_EQ(Crc(wrap, 2, 6), static_cast<double>(~crc32(0, unfolded.data, 6) & 0xFFFFFFFFu));
}

TEST(BufferDigests, EmptyBuffersGiveTheValuesOfNoData) {
    for (int32_t kind : {kBufferKindFixed, kBufferKindWrap}) {
        Buffer_Standard empty(0, kind, 4);
        // The three disagree on no data: MD5 leaves the output without text, SHA1 gives the digest
        // of an empty message, and the checksum is 0 inverted, 4294967295.
        EXPECT_EQ(Md5(empty, 0, -1), "<none>");
        EXPECT_EQ(Sha1(empty, 3, 100), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        EXPECT_EQ(Crc(empty, 0, 100), 4294967295.0);
    }
}

TEST(BufferFill, WritesOnAlignedPlacesAndZeroesTheGaps) {
    Buffer_Standard b(12, kBufferKindFixed, 4);
    // The 0xEE filling tells bytes that Fill zeroed from bytes it never touched.
    std::memset(b.data, 0xEE, 12);
    // With alignment 4 the 2-byte elements land at 0, 4 and 8, low byte first, and the two bytes
    // after each become zero. The stream position does not move.
    b.Fill(0, -1, kBufferU16, RValue_Real(0x0102));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0}));
    EXPECT_EQ(b.used_size, 12);
    EXPECT_EQ(b.position, 0);

    // An element that does not fit in the rest of the range is not written.
    Buffer_Standard odd(5, kBufferKindFixed, 1);
    std::memset(odd.data, 0xEE, 5);
    // Elements fit at 0 and 2; byte 4 is half an element, so it is zeroed and does not keep 0xEE.
    odd.Fill(0, 5, kBufferU16, RValue_Real(0x0102));
    EXPECT_EQ(Bytes(odd), (std::vector<uint8_t>{2, 1, 2, 1, 0}));

    // Arguments outside the buffer do nothing; a wrap buffer folds round to its start.
    odd.Fill(5, 1, kBufferU8, RValue_Real(9));
    // A negative offset makes Fill give up, where the digests clamp it on a fixed buffer.
    odd.Fill(-1, 1, kBufferU8, RValue_Real(9));
    // 99 is no data type, and the buffer stays as it was.
    odd.Fill(0, 1, 99, RValue_Real(9));
    EXPECT_EQ(Bytes(odd), (std::vector<uint8_t>{2, 1, 2, 1, 0}));
    Buffer_Standard wrap(5, kBufferKindWrap, 1);
    // The four bytes go to 3, 4, 0 and 1. Byte 2 is outside the range and stays zero.
    wrap.Fill(3, 4, kBufferU16, RValue_Real(0x0102));
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 1, 0, 2, 1}));
    Buffer_Standard empty(0, kBufferKindWrap, 1);
    // A wrap buffer of size 0 has no start to fold to; the call just has to return.
    empty.Fill(0, 100, kBufferU8, RValue_Real(1));

    Out text;
    RValue_AssignString(&text.value, "ab");
    Buffer_Standard texts(7, kBufferKindFixed, 1);
    // Each string takes 3 bytes with its zero byte, so two fit in 7 and the last byte is cleared.
    texts.Fill(0, -1, kBufferString, text.value);
    EXPECT_EQ(Bytes(texts), (std::vector<uint8_t>{'a', 'b', 0, 'a', 'b', 0, 0}));
    RValue_AssignString(&text.value, "");
    texts.Fill(0, -1, kBufferText, text.value);  // nothing to repeat, and no endless loop
}

TEST(BufferCopy, RunsPastTheEndOfAWrapSourceAndIntoAGrowDestination) {
    Buffer_Standard source(4, kBufferKindWrap, 1);
    SetBytes(source, "abcd");
    Buffer_Standard grow(0, kBufferKindGrow, 1);
    // Reads c, d, a, b, c, d and writes them from offset 1, so the destination grows to 1 + 6 = 7
    // and byte 0 stays zero.
    source.Copy(2, 6, &grow, 1);
    EXPECT_EQ(grow.size, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.data), 7), std::string("\0cdabcd", 7));
    EXPECT_EQ(grow.used_size, 7);
    Buffer_Standard fixed(4, kBufferKindFixed, 1);
    // Offset 9 lies past a fixed buffer of 4, so nothing is written and the used size stays 0.
    source.Copy(0, -1, &fixed, 9);
    EXPECT_EQ(fixed.used_size, 0);
    source.Copy(0, -1, nullptr, 0);
}

TEST(BufferBase64, EncodesTheUsedRangeAndDecodesInPlace) {
    Buffer_Standard b(16, kBufferKindFixed, 1);
    SetBytes(b, "foobar");
    Out text;
    // Here -1 means up to the used size: 6 bytes are encoded, not 16. The digests go by the full
    // size instead.
    b.Base64Encode(&text.value, 0, -1);
    EXPECT_EQ(text.Str(), "Zm9vYmFy");
    b.Base64Encode(&text.value, 1, 4);
    EXPECT_EQ(text.Str(), "b29iYQ==");
    // Offset 50 becomes 5 and only one byte is left for the count, so just 'r' is encoded.
    b.Base64Encode(&text.value, 50, 2);
    EXPECT_EQ(text.Str(), "cg==");  // the offset is clamped to the last used byte

    Buffer_Standard grow(0, kBufferKindGrow, 1);
    // The decoded bytes start at offset 2, so the buffer grows to 2 + 6 = 8.
    EXPECT_TRUE(grow.Base64Decode("Zm9vYmFy", 2, -1));
    EXPECT_EQ(grow.size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.data), 8), std::string("\0\0foobar", 8));
    // Empty text, text with no decodable character and a null pointer all report failure.
    EXPECT_FALSE(grow.Base64Decode("", 0, -1));
    EXPECT_FALSE(grow.Base64Decode("!!!!", 0, -1));
    EXPECT_FALSE(grow.Base64Decode(nullptr, 0, -1));

    // A fixed buffer takes only what fits after the offset.
    Buffer_Standard small(4, kBufferKindFixed, 1);
    // Three of the six bytes fit behind offset 1, which still counts as success. No zero byte is
    // added, or the last 'o' would be lost.
    EXPECT_TRUE(small.Base64Decode("Zm9vYmFy", 1, -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.data), 4), std::string("\0foo", 4));
}

TEST(BufferCompression, RoundTripsAndRefusesDamagedStreams) {
    Buffer_Standard b(4096, kBufferKindFixed, 1);
    for (int i = 0; i < 3000; ++i) b.data[i] = static_cast<uint8_t>(i * i % 7);
    b.used_size = 3000;
    int32_t packed_length = 0;
    uint8_t* packed = b.Compress(0, -1, &packed_length);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard stream;
    // The last argument hands the block to the stream buffer, which is why packed is not freed
    // here while unpacked is.
    stream.InitFromMemory(packed, packed_length, kBufferKindFixed, 1, true);
    stream.used_size = packed_length;
    int32_t length = 0;
    uint8_t* unpacked = stream.Decompress(&length);
    ASSERT_NE(unpacked, nullptr);
    ASSERT_EQ(length, 3000);
    EXPECT_EQ(std::memcmp(unpacked, b.data, 3000), 0);
    MemoryManager::Free(unpacked);

    // Tiny inputs need zlib's own bound.
    Buffer_Standard one(1, kBufferKindFixed, 1);
    one.used_size = 1;
    // One byte grows when compressed, since zlib adds a header and a checksum, so an output block
    // of the input's size would be too small.
    uint8_t* tiny = one.Compress(0, -1, &length);
    EXPECT_NE(tiny, nullptr);
    MemoryManager::Free(tiny);

    // The size is 8 but the used size is 0, so there is nothing to pack or unpack and both calls
    // give null.
    Buffer_Standard empty(8, kBufferKindFixed, 1);
    EXPECT_EQ(empty.Compress(0, -1, &length), nullptr);
    EXPECT_EQ(empty.Decompress(&length), nullptr);

    ConsoleCapture console;
    Buffer_Standard junk(8, kBufferKindFixed, 1);
    SetBytes(junk, "notzlib!");
    // The text fails zlib's header check, which is Z_DATA_ERROR, -3. Only the start of the line is
    // compared because more text may follow the code.
    EXPECT_EQ(junk.Decompress(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(console.text.rfind("inflate failed with error:-3 ", 0), 0u) << console.text;

    // A stream cut short.
    console.text.clear();
    Buffer_Standard cut;
    // The buffer is told of just the first 10 bytes, so inflate runs out of input before the end
    // of the stream and reports Z_BUF_ERROR, -5.
    cut.InitFromMemory(b.Compress(0, -1, &packed_length), 10, kBufferKindFixed, 1, true);
    cut.used_size = 10;
    EXPECT_EQ(cut.Decompress(&length), nullptr);
    EXPECT_EQ(console.text, "inflate failed with error:-5 \n");
}

TEST(BufferCompression, OutputIsCappedAndGrowsByDoubling) {
    // 1 MiB of zeros inflates from about a kilobyte.
    Buffer_Standard zeros(1 << 20, kBufferKindFixed, 1);
    zeros.used_size = 1 << 20;
    int32_t packed_length = 0;
    Buffer_Standard stream;
    stream.InitFromMemory(zeros.Compress(0, -1, &packed_length), packed_length, kBufferKindFixed, 1, true);
    stream.used_size = packed_length;

    // The limit is shared by the whole program, so it is kept here and put back at the end for
    // later tests.
    const int32_t old_limit = Buffer_GetDecompressLimit();
    EXPECT_EQ(old_limit, 256 * 1024 * 1024);
    int32_t length = 0;
    Buffer_SetDecompressLimit(1 << 20);  // exactly the output: still fine
    uint8_t* whole = stream.Decompress(&length);
    EXPECT_EQ(length, 1 << 20);
    MemoryManager::Free(whole);

    ConsoleCapture console;
    Buffer_SetDecompressLimit(100000);
    EXPECT_EQ(stream.Decompress(&length), nullptr);
    EXPECT_EQ(length, 0);
    // The code is the same -5 as for a cut stream; the added words tell that the limit was the
    // cause.
    EXPECT_EQ(console.text, "inflate failed with error:-5 output larger than 100000 bytes\n");
    Buffer_SetDecompressLimit(old_limit);
}

class BufferFiles : public tessel_test::GameFilesTest {};

TEST_F(BufferFiles, SaveWritesExactlyTheUsedBytes) {
    Buffer_Standard b(8, kBufferKindFixed, 1);
    // Nothing has been used yet, and saving still succeeds and leaves a file of no bytes.
    EXPECT_TRUE(b.Save("empty.bin", 0, -1));
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("empty.bin")), "");
    SetBytes(b, "hello");
    // Saved under a name with capitals and read back by its lower-case form.
    EXPECT_TRUE(b.Save("Dir/Hello.bin", 0, -1));
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("dir/hello.bin")), "hello");
    EXPECT_TRUE(b.Save("part.bin", 1, 3));
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("part.bin")), "ell");
    // Both names climb out of the save area, the second one only after entering a folder. The last
    // check looks one level up to see that no file appeared there.
    EXPECT_FALSE(b.Save("../outside.bin", 0, -1));
    EXPECT_FALSE(b.Save("a/../../outside.bin", 0, -1));
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.config/outside.bin"));
}

TEST_F(BufferFiles, LoadReadsTheSaveAreaThenTheBundle) {
    Put(SaveFile("both.bin"), "saved");
    Put(BundleFile("both.bin"), "bundled");
    Put(BundleFile("bundle.bin"), "only");
    Buffer_Standard grow(0, kBufferKindGrow, 1);
    // The arguments after the name are the file offset, the count and the buffer offset. The saved
    // file wins over the bundled one, and the buffer grows to 10 + 5 bytes.
    ASSERT_TRUE(grow.Load("both.bin", 0, -1, 10));
    EXPECT_EQ(grow.size, 15);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.data), 15), std::string(10, '\0') + "saved");
    EXPECT_EQ(grow.used_size, 15);

    Buffer_Standard fixed(4, kBufferKindFixed, 1);
    // Two bytes from file offset 1 of "only" are "nl", placed at buffer offset 1.
    ASSERT_TRUE(fixed.Load("bundle.bin", 1, 2, 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.data), 4), std::string("\0nl\0", 4));
    // The name with "assets/" finds the same bundled file. Two bytes fit behind offset 2, and the
    // first two keep what the previous load left.
    ASSERT_TRUE(fixed.Load("assets/bundle.bin", 0, -1, 2));  // a fixed buffer takes what fits
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.data), 4), std::string("\0non", 4));

    EXPECT_FALSE(fixed.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(fixed.Load("http://example.invalid/both.bin", 0, -1, 0));
    EXPECT_FALSE(fixed.Load("https://example.invalid/both.bin", 0, -1, 0));
    // The file really exists, so the failure comes from the path leaving the save area and not
    // from a missing file.
    Put(Home() + "/.config/secret.bin", "secret");
    EXPECT_FALSE(fixed.Load("../secret.bin", 0, -1, 0));
}

}  // namespace
