/*
 * Tests the typed stream access of buffers: writing and reading each data type, seeking, peeking,
 * resizing and raw copies. Four kinds appear: fixed buffers refuse what does not fit, grow buffers
 * enlarge, wrap buffers fold round to their start, and fast buffers take bytes. Much of the
 * checking is about position, used size, alignment and wrap offset, because these together decide
 * where the next value goes. Most tests write, seek back and read, and compare the raw bytes as
 * well, which makes the little-endian layout part of what is expected.
 */
#include "core/buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/memory_manager.h"

namespace {

// Sets the fields by hand to get a 64-bit integer value, so that the 64-bit case is written from
// an integer and not from a double.
RValue Int(int64_t v) {
    RValue value;
    value.v64 = v;
    value.flags = 0;
    value.kind = kValueInt64;
    return value;
}

// A string value freed at the end of the scope.
struct Text {
    explicit Text(const char* text) { RValue_InitString(&value, text); }
    ~Text() { RValue_Free(&value); }
    // A copy would free the same string a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    RValue value;
};

// The value read, freed at the end of the scope.
struct Out {
    Out() = default;
    ~Out() { RValue_Free(&value); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    double Real() const { return value.real; }
    // Reads come back as 32-bit or 64-bit integers depending on the type, and this picks the
    // matching field. It means nothing for a value that holds a real number.
    int64_t Integer() const { return value.Kind() == kValueInt32 ? value.v32 : value.v64; }
    std::string Str() const { return RValue_StringText(&value); }
    // Starts at 0 so that the -3 stored by a failed read is a visible change.
    RValue value = RValue_Real(0);
};

// The range is not checked: from and count must stay inside the block.
std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from, int32_t count) {
    return std::vector<uint8_t>(b.data + from, b.data + from + count);
}

// Goes through Write so that the conversion used by real streams is the one tested; memcpy then
// takes out the raw bits.
uint16_t HalfOf(double v) {
    Buffer_Standard b(2, kBufferKindFixed, 1);
    EXPECT_EQ(b.Write(kBufferF16, RValue_Real(v)), 0);
    uint16_t half;
    std::memcpy(&half, b.data, 2);
    return half;
}

TEST(Buffer, SizesOfTheDataTypes) {
    // The index is the type number, and 0 stands for the numbers that have no fixed size.
    const int32_t expected[15] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int32_t type = 0; type <= 14; ++type) EXPECT_EQ(Buffer_SizeOf(type), expected[type]) << type;
}

TEST(Buffer, EveryTypeRoundTripsInFixedGrowAndWrapBuffers) {
    struct Case {
        int32_t type;
        double written;
        double read;
    };
    // Values too large for a type lose their upper bits: 0x1FF becomes 0xFF, 200 becomes 200 - 256
    // = -56, and 70000 becomes 70000 - 65536 = 4464. A boolean is not cut down but becomes 1 for
    // 5.
    const Case cases[] = {{kBufferU8, 0x1FF, 0xFF},
                          {kBufferS8, 200, -56},
                          {kBufferU16, 70000, 4464},
                          {kBufferS16, 40000, -25536},
                          {kBufferU32, 4294967295.0, 4294967295.0},
                          {kBufferS32, -7, -7},
                          {kBufferF16, 0.5, 0.5},
                          {kBufferF32, 1.25, 1.25},
                          {kBufferF64, 0.1, 0.1},
                          {kBufferBool, 5, 1},
                          {kBufferU64, 1e15, 1e15}};
    for (int32_t kind : {kBufferKindFixed, kBufferKindGrow, kBufferKindWrap}) {
        for (const Case& c : cases) {
            Buffer_Standard b(16, kind, 1);
            const RValue value =
                c.type == kBufferU64 ? Int(static_cast<int64_t>(c.written)) : RValue_Real(c.written);
            ASSERT_EQ(b.Write(c.type, value), 0) << c.type;
            b.Seek(0, 0);
            Out out;
            ASSERT_EQ(b.Read(c.type, &out.value), 0) << c.type;
            const bool real = c.type == kBufferF16 || c.type == kBufferF32 || c.type == kBufferF64;
            // Exact comparison is fine: 0.5 and 1.25 have exact short binary forms, and 0.1 is
            // stored in its full 64 bits.
            if (real) {
                EXPECT_EQ(out.value.Kind(), kValueNumber);
                EXPECT_EQ(out.Real(), c.read) << c.type;
            } else {
                EXPECT_EQ(out.Integer(), static_cast<int64_t>(c.read)) << c.type << " kind " << kind;
            }
            // 4294967295 is beyond the range of a signed 32-bit integer, so this type has to come
            // back as a 64-bit one.
            if (c.type == kBufferU32) {
                EXPECT_EQ(out.value.Kind(), kValueInt64);
            }
        }
        Buffer_Standard b(16, kind, 1);
        Text hello("hi");
        // A string takes its zero byte along, 3 bytes for "hi", while text writes just the 2
        // characters. The sixth byte compared below is one that was never written.
        ASSERT_EQ(b.Write(kBufferString, hello.value), 0);
        EXPECT_EQ(b.position, 3);
        ASSERT_EQ(b.Write(kBufferText, hello.value), 0);
        EXPECT_EQ(b.position, 5);
        EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{'h', 'i', 0, 'h', 'i', 0}));
        b.Seek(0, 0);
        Out out;
        ASSERT_EQ(b.Read(kBufferString, &out.value), 0);
        EXPECT_EQ(out.Str(), "hi");
        // A number is not accepted for a string type, and type 14 cannot be written; both give -1.
        EXPECT_EQ(b.Write(kBufferString, RValue_Real(1)), -1);
        EXPECT_EQ(b.Write(14, RValue_Real(1)), -1);
    }
}

// The inline paths: a number read over a string releases the string (the sanitizer build sees a
// leak otherwise), and an aligned negative position never reaches the block.
TEST(Buffer, TypedAccessReplacesHeldValuesAndRefusesNegativePositions) {
    Buffer_Standard b(16, kBufferKindFixed, 4);
    ASSERT_EQ(b.Write(kBufferS32, RValue_Real(-9)), 0);
    // Alignment 4 puts the 8-byte value at offset 4, so the data ends at 12.
    ASSERT_EQ(b.Write(kBufferF64, RValue_Real(2.5)), 0);
    b.Seek(0, 0);
    Out out;
    RValue_AssignString(&out.value, "held");
    ASSERT_EQ(b.Read(kBufferS32, &out.value), 0);
    EXPECT_EQ(out.value.Kind(), kValueInt32);
    EXPECT_EQ(out.Integer(), -9);
    RValue_AssignString(&out.value, "held");
    ASSERT_EQ(b.Read(kBufferF64, &out.value), 0);
    EXPECT_EQ(out.value.Kind(), kValueNumber);
    EXPECT_EQ(out.Real(), 2.5);
    // These are multiples of the alignment, so rounding up leaves them negative; the smallest
    // integer also tries the arithmetic at its limit. The position is set directly because Seek
    // would clamp it.
    for (int32_t position : {-4, -8, std::numeric_limits<int32_t>::min()}) {
        b.position = position;
        EXPECT_EQ(b.Write(kBufferU8, RValue_Real(1)), -2) << position;
        // Set again so that the read does not depend on where the refused write left the position.
        b.position = position;
        EXPECT_EQ(b.Read(kBufferS32, &out.value), -1) << position;
        EXPECT_EQ(out.Real(), -3.0) << position;
    }
    EXPECT_EQ(b.used_size, 12);
    // -9 is 0xFFFFFFF7 with the low byte first. The refused calls changed neither these bytes nor
    // the used size.
    EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{0xF7, 0xFF, 0xFF, 0xFF}));
}

TEST(Buffer, HalfFloats) {
    EXPECT_EQ(HalfOf(0.5), 0x3800);
    EXPECT_EQ(HalfOf(1.0), 0x3C00);
    EXPECT_EQ(HalfOf(-2.0), 0xC000);
    // 65504 is the largest finite half. The next step would be 65536, so 65520 lies halfway and
    // already becomes infinity.
    EXPECT_EQ(HalfOf(65504), 0x7BFF);
    EXPECT_EQ(HalfOf(65520), 0x7C00);
    EXPECT_EQ(HalfOf(100000), 0x7C00);
    // This lies exactly between 0x3C00 and 0x3C01 and goes up; rounding ties to even would give
    // 0x3C00.
    EXPECT_EQ(HalfOf(1 + std::ldexp(1.0, -11)), 0x3C01);
    // The smallest half above zero has just the lowest bit set. Far smaller values become zero,
    // and a negative zero keeps its sign bit.
    EXPECT_EQ(HalfOf(std::ldexp(1.0, -24)), 0x0001);
    EXPECT_EQ(HalfOf(1e-30), 0x0000);
    EXPECT_EQ(HalfOf(-0.0), 0x8000);
    EXPECT_EQ(HalfOf(std::nan("")), 0x7E00);
    // The way back must handle the same special cases: values below the normal range, infinity,
    // and the first step above 1.
    EXPECT_EQ(Buffer_HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(Buffer_HalfToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Buffer_HalfToFloat(0x3C01), 1 + std::ldexp(1.0f, -10));
}

TEST(Buffer, AlignmentRoundsUpAndPlacesTypedValues) {
    // An alignment goes up to the next power of two, and one that already is a power of two stays.
    EXPECT_EQ(Buffer_RoundAlignment(3), 4);
    EXPECT_EQ(Buffer_RoundAlignment(257), 512);
    EXPECT_EQ(Buffer_RoundAlignment(1000), 1024);
    EXPECT_EQ(Buffer_RoundAlignment(1), 1);
    Buffer_Standard aligned(16, kBufferKindFixed, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.data) % 4, 0u);
    // Position 1 is rounded up to 4 before the write, so the value fills 4 to 7 and the position
    // ends at 8.
    aligned.Seek(0, 1);
    ASSERT_EQ(aligned.Write(kBufferS32, RValue_Real(0x01020304)), 0);
    EXPECT_EQ(aligned.position, 8);
    EXPECT_EQ(Bytes(aligned, 4, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    Buffer_Standard packed(16, kBufferKindFixed, 1);
    // With alignment 1 the same write starts right at position 1.
    packed.Seek(0, 1);
    ASSERT_EQ(packed.Write(kBufferS32, RValue_Real(0x01020304)), 0);
    EXPECT_EQ(Bytes(packed, 1, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(Buffer, WrapOffsetKeepsTheStreamAligned) {
    Buffer_Standard b(10, kBufferKindWrap, 4);
    // The third value starts at 8 and has two bytes left before the end, so its other two go to 0
    // and 1.
    for (int32_t v : {0x11111111, 0x22222222, 0x33333333}) ASSERT_EQ(b.Write(kBufferS32, RValue_Real(v)), 0);
    EXPECT_EQ(Bytes(b, 8, 2), (std::vector<uint8_t>{0x33, 0x33}));
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0x33, 0x33}));
    // The stream has gone 12 bytes, which is position 2 in a block of 10. The offset 2 is added
    // when aligning: 2 + 2 = 4 is aligned, so the next value starts at 2. Without the offset it
    // would skip to 4 and leave a gap in the stream.
    EXPECT_EQ(b.wrap_offset, 2);
    EXPECT_EQ(b.position, 2);
    ASSERT_EQ(b.Write(kBufferS32, RValue_Real(0x44444444)), 0);
    EXPECT_EQ(Bytes(b, 2, 4), (std::vector<uint8_t>{0x44, 0x44, 0x44, 0x44}));

    Buffer_Standard w(4, kBufferKindWrap, 1);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    w.WriteBytes(bytes, 1, 4);
    // The low byte comes from index 3 and the high byte from index 0, giving 0x0104.
    w.Seek(0, 3);
    Out out;
    ASSERT_EQ(w.Read(kBufferU16, &out.value), 0);
    EXPECT_EQ(out.Integer(), 0x0104);
}

TEST(Buffer, EndsOfBuffers) {
    Buffer_Standard grow(4, kBufferKindGrow, 1);
    // The position sits exactly at the end, so one more byte makes the buffer double from 4 to 8.
    grow.Seek(0, 4);
    ASSERT_EQ(grow.Write(kBufferU8, RValue_Real(9)), 0);
    EXPECT_EQ(grow.size, 8);
    Buffer_Standard empty(0, kBufferKindGrow, 1);
    Text ten("0123456789");
    ASSERT_EQ(empty.Write(kBufferText, ten.value), 0);
    // Growth also has to work from size 0, where doubling alone would never get anywhere.
    EXPECT_EQ(empty.size, 16);
    EXPECT_EQ(empty.used_size, 10);

    Buffer_Standard fixed(4, kBufferKindFixed, 1);
    fixed.Write(kBufferU16, RValue_Real(0x0201));
    fixed.Seek(0, 2);
    // A write that does not fit is refused as a whole: position, used size and bytes stay as they
    // were.
    EXPECT_EQ(fixed.Write(kBufferF64, RValue_Real(1)), -2);
    EXPECT_EQ(fixed.position, 2);
    EXPECT_EQ(fixed.used_size, 2);
    EXPECT_EQ(Bytes(fixed, 0, 4), (std::vector<uint8_t>{1, 2, 0, 0}));
    fixed.Seek(0, 3);
    Out out;
    // One byte is left where two are needed. A failed read returns -1 and also stores -3 as the
    // value.
    EXPECT_EQ(fixed.Read(kBufferU16, &out.value), -1);
    EXPECT_EQ(out.Real(), -3.0);
    fixed.Seek(0, 4);
    EXPECT_EQ(fixed.Read(kBufferU8, &out.value), -1);
    EXPECT_EQ(out.Real(), -3.0);

    Buffer_Standard text(3, kBufferKindFixed, 1);
    std::memcpy(text.data, "abc", 3);
    // With no zero byte in the block, the string ends at the end of the buffer. The position still
    // steps over the zero byte that is not there, so it ends at 4 in a block of 3, and the next
    // read has to refuse that position.
    ASSERT_EQ(text.Read(kBufferString, &out.value), 0);
    EXPECT_EQ(out.Str(), "abc");
    EXPECT_EQ(text.position, 4);
    EXPECT_EQ(text.Read(kBufferString, &out.value), -1);
}

TEST(Buffer, ZeroSizedWrapBufferNeverLoops) {
    // Folding by a size of 0 would loop or divide by zero, so each call needs a way out before it.
    // For Peek and Poke the test asks just that they return.
    Buffer_Standard b(0, kBufferKindWrap, 4);
    Out out;
    EXPECT_EQ(b.Write(kBufferS32, RValue_Real(1)), -2);
    EXPECT_EQ(b.Read(kBufferS32, &out.value), -1);
    EXPECT_EQ(out.Real(), -3.0);
    b.Peek(3, kBufferS32, &out.value);
    b.Poke(3, kBufferS32, RValue_Real(1));
    EXPECT_EQ(b.Seek(1, -7), 0);
    EXPECT_EQ(b.Seek(1, 9), 0);
    const uint8_t bytes[2] = {1, 2};
    EXPECT_EQ(b.WriteBytes(bytes, 1, 2), 0);
    // No byte is read, so the value serves merely as an address to pass.
    EXPECT_EQ(b.ReadBytes(&out.value, 1, 2), 0);
}

TEST(Buffer, SeekPeekAndPoke) {
    Buffer_Standard wrap(10, kBufferKindWrap, 1);
    wrap.Seek(0, 1);
    // Origin 1 counts from the current position: 1 - 3 = -2 folds to 8 in a wrap buffer of 10,
    // while a fixed buffer stops at 0.
    EXPECT_EQ(wrap.Seek(1, -3), 8);
    Buffer_Standard fixed(10, kBufferKindFixed, 1);
    fixed.Seek(0, 1);
    EXPECT_EQ(fixed.Seek(1, -3), 0);
    Buffer_Standard four(4, kBufferKindFixed, 1);
    // Origin 2 counts from the end: 4 - 5 = -1, clamped to 0.
    EXPECT_EQ(four.Seek(2, 5), 0);
    four.Seek(0, 2);
    // An unknown origin leaves the position at 2.
    EXPECT_EQ(four.Seek(7, 1), 2);

    four.Poke(2, kBufferU16, RValue_Real(0x0201));
    EXPECT_EQ(four.used_size, 4);
    // One byte would hang over the end, and the next call starts before the block. Both are
    // dropped whole, as the bytes below show.
    four.Poke(3, kBufferU16, RValue_Real(0xFFFF));
    four.Poke(-1, kBufferU8, RValue_Real(0xFF));
    EXPECT_EQ(Bytes(four, 0, 4), (std::vector<uint8_t>{0, 0, 1, 2}));
    Out out;
    // Undefined beforehand shows that a refused Peek leaves the value alone, unlike a failed Read,
    // which stores -3.
    out.value = RValue_Undefined();
    four.Peek(3, kBufferU16, &out.value);
    EXPECT_EQ(out.value.Kind(), kValueUndefined);
    four.Peek(2, kBufferU16, &out.value);
    EXPECT_EQ(out.Integer(), 0x0201);
    EXPECT_EQ(four.position, 2);
    // Offset 19 folds to 9, and the second byte of the value folds on to 0.
    wrap.Poke(19, kBufferU16, RValue_Real(0x0201));
    EXPECT_EQ(wrap.data[9], 1);
    EXPECT_EQ(wrap.data[0], 2);
}

TEST(Buffer, Resize) {
    Buffer_Standard b(8, kBufferKindFixed, 4);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.WriteBytes(bytes, 1, 8);
    // Position 6 will lie outside the smaller block, which sends it back to 0, not to the new end.
    b.Seek(0, 6);
    EXPECT_EQ(b.Resize(4), 4);
    EXPECT_EQ(b.used_size, 4);
    EXPECT_EQ(b.position, 0);
    // The regained bytes are zero; the old 5 and 6 must not come back.
    EXPECT_EQ(b.Resize(6), 6);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 4, 0u);
    // A negative size and one too large to provide are refused: the current size is returned and
    // the data stays.
    EXPECT_EQ(b.Resize(-1), 6);
    EXPECT_EQ(b.Resize(std::numeric_limits<int32_t>::max()), 6);
    EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Typed reads keep limits worked out from the size, alignment and wrap offset: after each way those
// change, every position of every fixed-size type reads exactly where the alignment rule puts it,
// and in a fixed or growing buffer a value that no longer fits is refused.
TEST(Buffer, TypedReadsFollowEveryChangeOfSizeAlignmentAndWrapOffset) {
    // The change runs on a new 13-byte buffer with alignment 4; the three numbers after it are the
    // state expected afterwards.
    struct Case {
        const char* name;
        int32_t kind;
        std::function<void(Buffer_Standard&)> change;
        int32_t size;
        int32_t alignment;
        int32_t wrap_offset;
    };
    // Static, so that lambdas without captures can use them. InitFromMemory is told not to take
    // over the memory, which therefore must outlive the buffers.
    static uint8_t outside[10];
    static const uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    const int32_t grow = kBufferKindGrow;
    const int32_t wrap = kBufferKindWrap;
    // The value read is thrown away; these reads are made for their effect on the position and the
    // wrap offset.
    const auto read = [](Buffer_Standard& b, int32_t type) {
        Out out;
        b.Read(type, &out.value);
    };
    // A forward fold gives the offset 13 % 4 = 1 and a fold backwards gives 3, which is -1 modulo
    // 4. Typed and block writes double the size to 26, whereas byte writes and copies grow to just
    // what they need: 10 + 7 = 17 and 12 + 7 = 19.
    const Case cases[] = {
        {"built", grow, [](Buffer_Standard&) {}, 13, 4, 0},
        {"shrunk", grow, [](Buffer_Standard& b) { b.Resize(11); }, 11, 4, 0},
        {"enlarged", grow, [](Buffer_Standard& b) { b.Resize(19); }, 19, 4, 0},
        {"refused resize", grow, [](Buffer_Standard& b) { b.Resize(-1); }, 13, 4, 0},
        {"over other memory", grow,
         [](Buffer_Standard& b) { b.InitFromMemory(outside, 10, kBufferKindFixed, 8, false); }, 10, 8, 0},
        {"over no memory", grow,
         [](Buffer_Standard& b) { b.InitFromMemory(nullptr, 10, kBufferKindFixed, 2, false); }, 0, 2, 0},
        {"grown by a write", grow,
         [](Buffer_Standard& b) { b.Seek(0, 13), b.Write(kBufferU8, RValue_Real(1)); }, 26, 4, 0},
        {"grown by a block", grow,
         [](Buffer_Standard& b) { b.Seek(0, 10), b.WriteBlock(kBufferU8, bytes, 7); }, 26, 4, 0},
        {"grown by bytes", grow, [](Buffer_Standard& b) { b.Seek(0, 10), b.WriteBytes(bytes, 1, 7); }, 17, 4,
         0},
        {"grown by a copy", grow,
         [](Buffer_Standard& b) { Buffer_CopyFromMemory(&b, bytes, 7, 0, 7, 12, true, false, false); }, 19, 4,
         0},
        {"folded by writes", wrap,
         [](Buffer_Standard& b) {
             // The values start at 0, 4, 8 and 12, so the fourth one crosses the end of the 13
             // bytes.
             for (int i = 0; i < 4; ++i) b.Write(kBufferS32, RValue_Real(i));
         },
         13, 4, 1},
        {"folded by a read", wrap, [&](Buffer_Standard& b) { b.Seek(0, 12), read(b, kBufferS32); }, 13, 4, 1},
        {"folded by a seek", wrap, [](Buffer_Standard& b) { b.Seek(1, 20); }, 13, 4, 1},
        {"folded back by a seek", wrap, [](Buffer_Standard& b) { b.Seek(1, -3); }, 13, 4, 3},
        {"folded by aligning", wrap,
         [](Buffer_Standard& b) { b.position = 13, b.Write(kBufferU8, RValue_Real(1)); }, 13, 4, 1},
        {"folded then shrunk", wrap, [](Buffer_Standard& b) { b.Seek(1, 20), b.Resize(5); }, 5, 4, 0},
    };
    const int32_t types[] = {kBufferU8, kBufferU16, kBufferS32, kBufferF64};
    for (const Case& c : cases) {
        Buffer_Standard b(13, c.kind, 4);
        c.change(b);
        // These stop the test at once, because the loops below work out their expected places from
        // the same numbers.
        ASSERT_EQ(b.size, c.size) << c.name;
        ASSERT_EQ(b.alignment, c.alignment) << c.name;
        ASSERT_EQ(b.wrap_offset, c.wrap_offset) << c.name;
        // Each byte differs from the others, so a read from a wrong place gives a wrong value.
        for (int32_t i = 0; i < b.size; ++i) b.data[i] = static_cast<uint8_t>(0x10 + i);
        for (int32_t type : types) {
            const int32_t length = Buffer_SizeOf(type);
            // Goes one past the end, so that positions at and behind the end are tried too.
            for (int32_t p = 0; p <= b.size + 1; ++p) {
                const int32_t a = c.alignment;
                // Rounds the stream position up to the alignment and then takes the offset off
                // again. For p = 2, offset 1 and alignment 4: (2 + 1 + 3) / 4 * 4 - 1 = 3.
                const int32_t place = (p + c.wrap_offset + a - 1) / a * a - c.wrap_offset;
                const bool fits = place + length <= b.size;
                // A value that does not fit folds a wrap buffer's stream: the rule there is another test's.
                if (!fits && c.kind == wrap) continue;
                // Set directly, because a Seek may fold and change the wrap offset under test.
                b.position = p;
                Out out, expected;
                const int32_t result = b.Read(type, &out.value);
                if (!fits) {
                    EXPECT_EQ(result, -1) << c.name << " type " << type << " at " << p;
                    EXPECT_EQ(out.Real(), -3.0) << c.name << " type " << type << " at " << p;
                    continue;
                }
                ASSERT_EQ(result, 0) << c.name << " type " << type << " at " << p;
                EXPECT_EQ(b.position, place + length) << c.name << " type " << type << " at " << p;
                // Peek gets the computed place, so the typed read is checked against a separate
                // way to the same bytes.
                b.Peek(place, type, &expected.value);
                EXPECT_EQ(out.value.Kind(), expected.value.Kind())
                    << c.name << " type " << type << " at " << p;
                // Comparing doubles with == works because the top byte stays far below the 0x7F
                // that a NaN needs.
                if (type == kBufferF64) {
                    EXPECT_EQ(out.Real(), expected.Real()) << c.name << " at " << p;
                } else {
                    EXPECT_EQ(out.Integer(), expected.Integer()) << c.name << " type " << type << " at " << p;
                }
            }
        }
    }
}

TEST(Buffer, StringsBlocksAndFastBuffers) {
    Buffer_Standard b(0, kBufferKindGrow, 1);
    // A null text is stored as the one-character string "\x04", so it reads back as that string
    // and not as null.
    ASSERT_EQ(b.WriteString(nullptr), 0);
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{4, 0}));
    b.Seek(0, 0);
    char* text = b.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\x04");
    // ReadString gives a block of its own, which the caller frees.
    MemoryManager::Free(text);
    b.Seek(2, 0);
    // Null tells that the end was reached, as opposed to an empty string.
    EXPECT_EQ(b.ReadString(), nullptr);

    // Signed bytes are not a type that WriteBlock takes, hence -4 even though the buffer could
    // grow.
    EXPECT_EQ(b.WriteBlock(kBufferS8, "x", 1), -4);
    b.Seek(0, 2);
    ASSERT_EQ(b.WriteBlock(kBufferU8, "xyz", 3), 0);
    EXPECT_EQ(b.size, 8);
    Buffer_Standard wrap(4, kBufferKindWrap, 1);
    wrap.Seek(0, 2);
    // Blocks are not folded: three bytes from position 2 of 4 are refused, although WriteBytes
    // would wrap them.
    EXPECT_EQ(wrap.WriteBlock(kBufferU8, "xyz", 3), -2);

    Buffer_Fast fast(2, kBufferKindFast, 1);
    EXPECT_EQ(fast.Write(kBufferS8, RValue_Real(1)), -4);
    // 258 keeps its low byte, 2. The read below returns it as a real number, where standard
    // buffers give an integer.
    EXPECT_EQ(fast.Write(kBufferU8, RValue_Real(258)), 0);
    EXPECT_EQ(fast.used_size, 1);
    fast.Seek(0, 0);
    Out out;
    ASSERT_EQ(fast.Read(kBufferU8, &out.value), 0);
    EXPECT_EQ(out.value.Kind(), kValueNumber);
    EXPECT_EQ(out.Real(), 2.0);
    fast.Seek(0, 2);
    EXPECT_EQ(fast.Write(kBufferU8, RValue_Real(1)), -2);
    // Reading past the end of a fast buffer gives -2, while a standard buffer gives -1.
    EXPECT_EQ(fast.Read(kBufferU8, &out.value), -2);
}

TEST(Buffer, CopyFromMemory) {
    const uint8_t source[4] = {1, 2, 3, 4};
    Buffer_Standard b(8, kBufferKindFixed, 1);
    // The numbers are source size, source offset, count and destination offset; the flags let the
    // destination grow, the destination fold and the source fold. The result is the position after
    // the last byte written, or -1 when nothing can be placed.
    EXPECT_EQ(Buffer_CopyFromMemory(&b, source, 4, 2, 4, 0, false, false, true), 4);
    EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{3, 4, 1, 2}));
    EXPECT_EQ(b.used_size, 4);
    EXPECT_EQ(Buffer_CopyFromMemory(&b, source, 4, 0, 4, 9, false, false, false), -1);
    // Without growing or folding, the copy is cut to the two bytes left and ends at 8.
    EXPECT_EQ(Buffer_CopyFromMemory(&b, source, 4, 0, 4, 6, false, false, false), 8);
    EXPECT_EQ(Bytes(b, 6, 2), (std::vector<uint8_t>{1, 2}));
    // A count of -1 takes the whole source. Two bytes go to 6 and 7 and two fold to the start, so
    // the copy ends at 2.
    EXPECT_EQ(Buffer_CopyFromMemory(&b, source, 4, 0, -1, 6, false, true, false), 2);
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{3, 4}));

    Buffer_Standard grow(2, kBufferKindGrow, 1);
    EXPECT_EQ(Buffer_CopyFromMemory(&grow, source, 4, 0, 4, 3, true, false, false), 7);
    EXPECT_EQ(grow.size, 7);
    EXPECT_EQ(Bytes(grow, 3, 4), (std::vector<uint8_t>{1, 2, 3, 4}));

    uint8_t plain[3] = {};
    // The count 5 is cut to the three bytes after source offset 1. They go to 1, 2 and 0, so the
    // result is 1.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(plain, 3, source, 4, 1, 5, 1, true, false), 1);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 3), (std::vector<uint8_t>{4, 2, 3}));
    EXPECT_EQ(Buffer_CopyMemoryToMemory(plain, 0, source, 4, 0, 1, 0, false, false), -1);
}

TEST(Buffer, WriteBytesAndReadBytesFoldAndClip) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard wrap(4, kBufferKindWrap, 1);
    wrap.Seek(0, 2);
    // The bytes go round more than once: 1 and 2 are written at the end, 3 and 4 at the start,
    // then 5 and 6 replace the first two.
    EXPECT_EQ(wrap.WriteBytes(bytes, 1, 6), 6);
    EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_EQ(wrap.used_size, 4);
    Buffer_Standard fixed(4, kBufferKindFixed, 1);
    fixed.Seek(0, 2);
    // The result counts the bytes that fitted. The position then stands at the end, so the second
    // call writes none.
    EXPECT_EQ(fixed.WriteBytes(bytes, 1, 6), 2);
    EXPECT_EQ(fixed.WriteBytes(bytes, 1, 6), 0);
    uint8_t back[6] = {};
    fixed.Seek(0, 1);
    // Reading is clipped in the same way: three bytes from position 1, then none.
    EXPECT_EQ(fixed.ReadBytes(back, 1, 6), 3);
    EXPECT_EQ(fixed.ReadBytes(back, 1, 6), 0);
}

}  // namespace
