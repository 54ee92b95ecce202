/*
 * Drives CStream through its write, read, seek, hex and inflate calls and compares the results
 * with bytes worked out by hand. The tests share one position per stream: a write leaves it behind
 * the new bytes, so a test rewinds with Seek before it reads back. GetSize is the size of the
 * whole block, spare room included, and not the amount written. Text and streams handed out by the
 * class belong to the test, which frees text through Take and deletes streams itself. The
 * compressed tests add a fixture that builds blocks with real zlib data and a length word of the
 * test's choosing.
 */
#include "core/stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies from the start of the block whatever the position is, so count must not exceed GetSize.
Bytes Contents(const CStream& s, int64_t count) {
    return Bytes(s.GetData(), s.GetData() + count);
}

// Takes ownership of text: it is copied, then freed through MemoryManager, so the pointer is dead
// afterwards. A null becomes "<null>", which keeps it distinct from an empty string in a
// comparison.
std::string Take(char* text) {
    if (!text) return "<null>";
    std::string copy = text;
    MemoryManager::Free(text);
    return copy;
}

TEST(Stream, ItemsAreLittleEndian) {
    CStream s;
    s.WriteInteger(1);
    EXPECT_EQ(Take(s.ConvertToString()), "01000000");
    s.WriteString("abc");
    s.WriteString(nullptr);
    s.WriteInteger64(-2);
    s.WriteDouble(1.5);
    // A string costs its four-byte length plus its characters with no terminator, so "abc" takes 7
    // bytes, and a null string is just a zero length word of 4.
    EXPECT_EQ(s.GetPosition(), 4 + 7 + 4 + 8 + 8);
    EXPECT_EQ(Contents(s, 15), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));

    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(Take(s.ReadString()), "abc");
    EXPECT_EQ(s.ReadString(), nullptr);  // stored length 0
    EXPECT_EQ(s.ReadInteger64(), -2);
    EXPECT_EQ(s.ReadDouble(), 1.5);
}

TEST(Stream, GrowthDoublesOrFitsTheWrite) {
    CStream s(4);
    s.WriteInteger(7);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInteger(8);
    EXPECT_EQ(s.GetSize(), 8);  // 2 x 4
    const Bytes big(100, 9);
    s.WriteBuffer(big.data(), 100);
    EXPECT_EQ(s.GetSize(), 108);  // position + n beats 2 x 8
    EXPECT_EQ(s.GetPosition(), 108);
    EXPECT_EQ(s.WriteBuffer(nullptr, 4), 0);
    EXPECT_EQ(s.WriteBuffer(big.data(), 0), 0);

    // Past 2^31 - 1 bytes nothing is written.
    s.Seek(INT32_MAX - 2, 0);
    // The write would end at 2^31 + 1, over the limit, so it is refused before the block grows.
    EXPECT_EQ(s.WriteBuffer(big.data(), 4), 0);
    EXPECT_EQ(s.GetSize(), 108);
    // Before the start there is nowhere to write or read.
    s.Seek(-8, 0);
    EXPECT_EQ(s.WriteBuffer(big.data(), 4), 0);
    EXPECT_EQ(s.ReadInteger(), 0);
    // Seek does not clamp a negative target, and the refused calls leave the position where it
    // was.
    EXPECT_EQ(s.GetPosition(), -8);
}

TEST(Stream, ReadsAtTheEnd) {
    CStream s;
    s.WriteInteger(5);
    EXPECT_EQ(s.ReadInteger(), 0);  // exactly at the end
    EXPECT_EQ(s.GetPosition(), 4);
    // At the end there is no length word to read and the result is an empty string, unlike a
    // stored length of 0, which gives null.
    EXPECT_EQ(Take(s.ReadString()), "");
    EXPECT_EQ(s.GetPosition(), 4);

    s.Seek(2, 0);  // an item wider than what is left
    // Two bytes are left. A typed read is all or nothing: it returns zero and does not move, so
    // each of the three starts at position 2.
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadInteger64(), 0);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    EXPECT_EQ(s.GetPosition(), 2);

    uint8_t out[8] = {};
    // ReadBuffer, by contrast, hands over the part that is there and moves past it.
    EXPECT_EQ(s.ReadBuffer(out, 8), 2);
    EXPECT_EQ(s.ReadBuffer(out, 8), 0);
    EXPECT_EQ(s.ReadBuffer(nullptr, 8), 0);
}

TEST(Stream, StringLengthFromTheDataNeverReadsPastTheEnd) {
    CStream s;
    s.WriteInteger(1000000);
    // Four bytes are full and two more are needed, so the block doubles to 8 and leaves two spare
    // bytes behind "xy". The read is cut to those 4 remaining bytes and ends at position 8.
    s.WriteBuffer("xy", 2);
    s.Seek(0, 0);
    EXPECT_EQ(Take(s.ReadString()), "xy");  // the block's spare bytes read as zero
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(Stream, SeekOrigins) {
    CStream s(10);
    EXPECT_EQ(s.Seek(3, 0), 3);
    EXPECT_EQ(s.Seek(2, 1), 5);
    EXPECT_EQ(s.Seek(-1, 2), 9);
    // An origin other than 0 (start), 1 (current) or 2 (end) leaves the position unchanged and
    // returns it.
    EXPECT_EQ(s.Seek(0, 3), 9);
    EXPECT_EQ(s.Seek(4, -1), 9);
}

TEST(Stream, HexText) {
    CStream s;
    s.WriteInteger(0x0A0B0C0D);
    s.Seek(0, 0);
    EXPECT_EQ(s.ConvertToString(), nullptr);  // position 0, bytes or not
    s.Seek(100, 0);                           // past the block: only what it holds
    EXPECT_EQ(Take(s.ConvertToString()), "0D0C0B0A");

    struct Case {
        const char* text;
        Bytes bytes;
    };
    // Digits are taken in pairs up to the first character that is not hex: "ABC" loses its odd C,
    // and "12g4" stops after 0x12 without resuming at the 4.
    const Case cases[] = {
        {"0aFf", {0x0A, 0xFF}},
        {"ABC", {0xAB}},
        {"zz12", {}},
        {"12g4", {0x12}},
    };
    for (const Case& c : cases) {
        CStream t(3);
        // Old content and a moved position, so that anything left over from before the conversion
        // would show in the checks.
        t.WriteInteger(-1);
        t.ConvertFromString(c.text);
        EXPECT_EQ(t.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(t.GetPosition(), 0) << c.text;
        EXPECT_EQ(Contents(t, t.GetSize()), c.bytes) << c.text;
    }
    CStream u;
    u.WriteInteger(7);
    u.ConvertFromString("");
    EXPECT_EQ(u.GetSize(), 4);
    EXPECT_EQ(u.GetPosition(), 4);
}

TEST(Stream, AViewNeverFreesTheBytesItShows) {
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
    bytes[0] = 42;
    CStream* view = CStream::MakeView(bytes, 8);
    EXPECT_EQ(view->ReadInteger(), 42);
    // Four bytes at position 6 would end at 10, beyond the 8 borrowed ones. The view must move to
    // its own block before it writes, or bytes[6] would turn into 1.
    view->Seek(6, 0);
    view->WriteInteger(1);  // grows into a block of its own
    EXPECT_EQ(bytes[6], 0);
    delete view;
    EXPECT_EQ(bytes[0], 42);  // still ours (the sanitizer build catches a free)
    MemoryManager::Free(bytes);
}

// A compressed block: the length word, then zlib data of the payload.
class CompressedBlock : public ::testing::Test {
protected:
    static Bytes Compress(const Bytes& payload) {
        uLongf length = compressBound(payload.size());
        Bytes out(length);
        // length goes in as the worst-case room from compressBound and comes back as the real
        // size, to which the buffer is then cut.
        EXPECT_EQ(compress2(out.data(), &length, payload.data(), payload.size(), 6), Z_OK);
        out.resize(length);
        return out;
    }
    // The stored length is separate from the data so that a test can make the two disagree. The
    // stream is left rewound, ready for ZDecompressStream.
    static void WriteBlock(CStream& s, const Bytes& zlib_data, int32_t stored_length) {
        s.WriteInteger(stored_length);
        if (!zlib_data.empty()) s.WriteBuffer(zlib_data.data(), static_cast<int64_t>(zlib_data.size()));
        s.Seek(0, 0);
    }
    static Bytes Payload(size_t n) {
        Bytes payload(n);
        // A fixed seed makes the payload the same on each run.
        uint32_t x = 12345;
        for (auto& b : payload) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>((x >> 16) % 7);  // compressible, never one long run
        }
        return payload;
    }
};

TEST_F(CompressedBlock, InflatesIntoANewStreamAtPositionZero) {
    for (size_t n : {size_t{1}, size_t{16384}, size_t{100000}}) {
        const Bytes payload = Payload(n);
        const Bytes zlib_data = Compress(payload);
        CStream s;
        WriteBlock(s, zlib_data, static_cast<int32_t>(zlib_data.size()));
        ::testing::internal::CaptureStdout();
        CStream* out = s.ZDecompressStream();
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(out, nullptr) << n;
        EXPECT_EQ(out->GetPosition(), 0);
        EXPECT_EQ(out->GetSize(), static_cast<int64_t>(n));
        EXPECT_EQ(Contents(*out, out->GetSize()), payload) << n;
        // The source ends up just behind the block: the four-byte length word plus the compressed
        // bytes.
        EXPECT_EQ(s.GetPosition(), 4 + static_cast<int64_t>(zlib_data.size()));
        EXPECT_EQ(log,
                  "ZDecompressStream " + std::to_string(zlib_data.size()) + "\nDone ZDecompressStream\n");
        delete out;
    }
}

TEST_F(CompressedBlock, BadBlocksGiveNull) {
    const Bytes zlib_data = Compress(Payload(50000));
    Bytes corrupt = zlib_data;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0xAA;
    // The cut block stores its own shortened length, so the length check passes and only the
    // unfinished zlib data can make it fail.
    const Bytes cut(zlib_data.begin(), zlib_data.begin() + static_cast<long>(zlib_data.size() / 2));

    // zlib data that needs a preset dictionary.
    const char dictionary[] = "tessel dictionary words";
    // Zero initialisation matters: null allocator fields tell zlib to use its default ones.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    // The dictionary has to be set before the first deflate call.
    ASSERT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary), sizeof dictionary), Z_OK);
    Bytes with_dictionary(256);
    const char text[] = "tessel words";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    z.avail_in = sizeof text;
    z.next_out = with_dictionary.data();
    z.avail_out = static_cast<uInt>(with_dictionary.size());
    // A single call with Z_FINISH returns Z_STREAM_END only if all the output fitted into the 256
    // bytes.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    with_dictionary.resize(z.total_out);
    deflateEnd(&z);

    struct Case {
        const char* what;
        Bytes data;
        int32_t stored_length;
    };
    const Case cases[] = {
        {"corrupt", corrupt, static_cast<int32_t>(corrupt.size())},
        {"cut short", cut, static_cast<int32_t>(cut.size())},
        {"dictionary", with_dictionary, static_cast<int32_t>(with_dictionary.size())},
        {"length zero", zlib_data, 0},
        {"negative length", zlib_data, -5},
        {"length beyond the data", zlib_data, static_cast<int32_t>(zlib_data.size()) + 1},
    };
    for (const Case& c : cases) {
        CStream s;
        WriteBlock(s, c.data, c.stored_length);
        ::testing::internal::CaptureStdout();
        CStream* out = s.ZDecompressStream();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, nullptr) << c.what;
        // Does nothing on the expected null, and avoids a leak if a stream came back after all.
        delete out;
    }
    CStream empty;
    EXPECT_EQ(empty.ZDecompressStream(), nullptr);
}

}  // namespace
