/*
 * Pins the byte layout that WriteValue produces and ReadValue accepts, using hexadecimal text as
 * the common form. Writing tests put values into a new stream and compare its hex. Reading tests
 * load a hex text into a stream and check the value, the returned flag and, in places, the console
 * output. Tests that do both on one stream must seek back to 0 in between. A string or array that
 * was read is released with RValue_Free before the same variable is read into again.
 */
#include "data/value_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "core/memory_manager.h"
#include "core/stream.h"
#include "data_test_values.h"

namespace {

using namespace data_test;

// ConvertToString hands over a buffer that the caller must release through MemoryManager, so the
// text is copied into a std::string first. A null result becomes an empty string.
std::string HexOf(const CStream& stream) {
    char* text = stream.ConvertToString();
    std::string hex = text ? text : "";
    MemoryManager::Free(text);
    return hex;
}

// All values go into one stream, so the result is their encodings joined end to end, with no count
// or separator between them.
std::string Written(std::initializer_list<RValue> values) {
    CStream stream(0);
    for (const RValue& v : values) WriteValue(&stream, &v);
    return HexOf(stream);
}

// A stream positioned at the start of a hexadecimal text.
struct TextStream {
    // The initializer of stream runs before this body, so the stream already exists when the text
    // is converted into it.
    explicit TextStream(const std::string& hex) { stream.ConvertFromString(hex.c_str()); }
    CStream stream{0};
};

// Lowest byte first: 1000 is 0x3E8 and gives E8030000, and -1 gives FFFFFFFF. The cast to unsigned
// keeps the shifts from dragging in sign bits, and nine chars hold eight digits plus the
// terminator.
std::string Le32(int32_t x) {
    char text[9];
    const uint32_t u = static_cast<uint32_t>(x);
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF,
                  u >> 24);
    return text;
}

TEST(ValueCodec, WritesKindsAndPayloads) {
    // A value is its kind as a 4-byte little-endian word, then its payload: kind 7 with four
    // bytes, kind 5 with nothing, kind 13 with the double 1.0 for true.
    EXPECT_EQ(Written({Int32(7), Undefined(), Bool(true)}),
              "0700000007000000050000000D000000000000000000F03F");
    Held ab(String("ab"));
    // The string is kind 1, a length of 2 and the bytes 61 62, with no terminator stored or
    // counted.
    EXPECT_EQ(Written({Real(1.5), ab}), "00000000000000000000F83F01000000020000006162");
    // Null text is stored as length 0. The current format reads length 0 back as empty text, so
    // the difference between null and empty does not survive a round trip.
    Held no_text(String(nullptr));
    EXPECT_EQ(Written({no_text}), "0100000000000000");
    EXPECT_EQ(Written({Of(kValueArray, 0)}), "0200000000000000");
    // Elements follow the count inline, and an inner array is a complete value with its own kind
    // and count.
    Held nested(Array({Real(0), Array({Int32(1)})}));
    EXPECT_EQ(Written({nested}),
              "0200000002000000"
              "000000000000000000000000"
              "0200000001000000"
              "0700000001000000");
    EXPECT_EQ(Written({Int64(-2)}), "0A000000FEFFFFFFFFFFFFFF");
    // The nesting marks are never written.
    RValue marked = Real(0);
    // Sets the two top bits of the kind word. The output is still kind 0 and the double 0.0,
    // twelve zero bytes.
    marked.kind |= 3u << 30;
    EXPECT_EQ(Written({marked}), "000000000000000000000000");
}

// Leaving out the payload matches the reader, which consumes just the kind word of an unsupported
// kind and can go on with the next value.
TEST(ValueCodec, UnsupportedKindsWriteTheirKindAloneAndSaySo) {
    for (uint32_t kind :
         {kValueVec3, kValueStruct, kValueVec4, kValueVec44, kValueAccessor, kValueNull, kValueIterator}) {
        std::string hex;
        const std::string printed = ConsoleOf([&] { hex = Written({Of(kind, 0)}); });
        EXPECT_EQ(hex, Le32(static_cast<int32_t>(kind)));
        EXPECT_EQ(printed, "Attempting to WriteValue for unsupported type " + std::to_string(kind) + "\n");
    }
}

TEST(ValueCodec, AnArrayHoldingItselfIsWrittenAsUndefined) {
    Held outer(Array({Real(1), Real(2)}));
    // Puts the array into its own element 1. The real that was there owns nothing, so it can be
    // overwritten without being freed.
    RValue_CopyConstruct(outer.value.arr->ElementAt(1), &outer.value);
    std::string hex;
    const std::string printed = ConsoleOf([&] { hex = Written({outer}); });
    // The count stays 2 although one element is the array itself; the inner reference shrinks to
    // the bare kind word 5, so the text remains readable.
    EXPECT_EQ(hex,
              "0200000002000000"
              "00000000"
              "000000000000F03F"
              "05000000");
    EXPECT_NE(printed.find("Attempting to WriteValue for an array that holds itself"), std::string::npos);
    // Breaks the cycle by dropping the array's reference to itself, then clears the slot so that
    // nothing later follows or frees it again.
    RValue_Free(outer.value.arr->ElementAt(1));
    RValue_MakeUndefined(outer.value.arr->ElementAt(1));
}

TEST(ValueCodec, ReadsBackWhatItWrote) {
    Held ab(String("ab"));
    Held empty(String(""));
    Held nested(Array({Real(0.25), Array({Int32(3), Undefined()}), Int64(9)}));
    CStream stream(0);
    const RValue values[] = {Real(1.5),        ab,         empty,       Int32(-4),
                             Int64(INT64_MAX), Bool(true), Undefined(), nested};
    for (const RValue& v : values) WriteValue(&stream, &v);
    stream.Seek(0, 0);
    for (const RValue& expected : values) {
        RValue read = Undefined();
        ASSERT_TRUE(ReadValue(&read, &stream, kDsFormatCurrent));
        ASSERT_EQ(read.Kind(), expected.Kind());
        if (expected.Kind() == kValueString) {
            EXPECT_STREQ(RValue_StringText(&read), RValue_StringText(&expected));
            EXPECT_NE(read.str->m_text, nullptr);  // length 0 gives the empty text
        } else if (expected.Kind() == kValueArray) {
            RefDynamicArrayOfRValue* array = read.arr;
            ASSERT_EQ(array->Length(), 3);
            EXPECT_EQ(array->ElementAt(0)->real, 0.25);
            ASSERT_EQ(array->ElementAt(1)->Kind(), kValueArray);
            EXPECT_EQ(array->ElementAt(1)->arr->ElementAt(0)->v32, 3);
            EXPECT_EQ(array->ElementAt(1)->arr->ElementAt(1)->Kind(), kValueUndefined);
            EXPECT_EQ(array->ElementAt(2)->v64, 9);
        } else {
            // Compares the whole 8-byte payload, so reals must match bit for bit, and the payload
            // of undefined and the bytes beyond an int32 must match too.
            EXPECT_EQ(read.v64, expected.v64);
        }
        RValue_Free(&read);
    }
}

// The depth of the root stack must be the same after a read as before it, both on success and when
// the read fails inside an inner array with the outer one already begun.
TEST(ValueCodec, ReadingKeepsTheRootStackBalanced) {
    const int32_t depth = g_GCRootStack.count;
    TextStream ok(
        "0200000001000000"
        "0200000001000000"
        "0700000001000000");
    RValue read = Undefined();
    EXPECT_TRUE(ReadValue(&read, &ok.stream, kDsFormatCurrent));
    EXPECT_EQ(g_GCRootStack.count, depth);
    RValue_Free(&read);
    TextStream cut(
        "0200000001000000"
        "0200000005000000");  // claims 5 elements, has none
    EXPECT_FALSE(ReadValue(&read, &cut.stream, kDsFormatCurrent));
    EXPECT_EQ(read.Kind(), kValueUndefined);
    EXPECT_EQ(g_GCRootStack.count, depth);
}

TEST(ValueCodec, UnsupportedKindsReadAsUndefinedAndSaySo) {
    TextStream text(
        "06000000"
        "07000000"
        "05000000");
    // Starts as a real so that the check for undefined proves the read replaced the old value.
    RValue read = Real(3);
    std::string printed = ConsoleOf([&] { EXPECT_TRUE(ReadValue(&read, &text.stream, kDsFormatCurrent)); });
    EXPECT_EQ(read.Kind(), kValueUndefined);
    EXPECT_EQ(printed, "Attempting to ReadValue for unsupported type 6\n");
    // Succeeds only if the first read stopped right after the word 06000000; the stream then
    // stands at kind 7 with payload 5.
    EXPECT_TRUE(ReadValue(&read, &text.stream, kDsFormatCurrent));
    EXPECT_EQ(read.Kind(), kValueInt32);
    EXPECT_EQ(read.v32, 5);
    // A kind word carrying the marks is no kind: a text never creates a marked entry.
    TextStream marked(
        "00000040"
        "0000000000000000");
    printed = ConsoleOf([&] { EXPECT_TRUE(ReadValue(&read, &marked.stream, kDsFormatCurrent)); });
    // The word is 0x40000000, kind 0 with bit 30 set. Masking the bit would have given the real 0.
    // The raw field is compared, not Kind(), so a leftover mark would show.
    EXPECT_EQ(read.kind, kValueUndefined);
}

TEST(ValueCodec, AStoredPointerReadsBackAsAnInt64) {
    int target = 0;
    CStream stream(0);
    const RValue ptr = Ptr(&target);
    WriteValue(&stream, &ptr);
    // The address differs from run to run, so just the kind word is compared as text.
    EXPECT_EQ(HexOf(stream).substr(0, 8), "03000000");
    stream.Seek(0, 0);
    RValue read = Undefined();
    ASSERT_TRUE(ReadValue(&read, &stream, kDsFormatCurrent));
    EXPECT_EQ(read.Kind(), kValueInt64);
    EXPECT_EQ(read.v64, reinterpret_cast<int64_t>(&target));
}

TEST(ValueCodec, OlderVersionsReadArraysAsRows) {
    // Version 3: a count of 1 is a one-dimensional array of the length that follows.
    TextStream flat(
        "0200000001000000"
        "02000000"
        "0700000001000000"
        "0700000002000000");
    RValue read = Undefined();
    // Here 1 is followed by the length 2 and two int32 values, giving a flat array of 2.
    ASSERT_TRUE(ReadValue(&read, &flat.stream, kDsFormatV3));
    ASSERT_EQ(read.arr->Length(), 2);
    EXPECT_EQ(read.arr->ElementAt(1)->v32, 2);
    RValue_Free(&read);
    // Other counts are rows, each a length and its values.
    TextStream rows(
        "0200000002000000"
        "01000000"
        "0700000001000000"
        "00000000");
    ASSERT_TRUE(ReadValue(&read, &rows.stream, kDsFormatV3));
    ASSERT_EQ(read.arr->Length(), 2);
    EXPECT_EQ(read.arr->ElementAt(0)->arr->ElementAt(0)->v32, 1);
    EXPECT_EQ(read.arr->ElementAt(1)->arr->Length(), 0);
    RValue_Free(&read);
    // Version 2: a count of 1 is one row; only reals, strings and arrays have payloads.
    TextStream v2(
        "0200000001000000"
        "02000000"
        "07000000"
        "00000000"
        "000000000000F03F");
    // Kind 7 carries no payload in this version and becomes undefined. The next word, 00000000, is
    // therefore the kind of the second element, a real with the payload 1.0.
    ASSERT_TRUE(ReadValue(&read, &v2.stream, kDsFormatV2));
    ASSERT_EQ(read.arr->Length(), 1);
    RefDynamicArrayOfRValue* row = read.arr->ElementAt(0)->arr;
    ASSERT_EQ(row->Length(), 2);
    EXPECT_EQ(row->ElementAt(0)->Kind(), kValueUndefined);
    EXPECT_EQ(row->ElementAt(1)->real, 1.0);
    RValue_Free(&read);
    TextStream v2_empty("0100000000000000");
    ASSERT_TRUE(ReadValue(&read, &v2_empty.stream, kDsFormatV2));
    // Differs from the current format, where length 0 gives non-null empty text.
    EXPECT_EQ(read.str->m_text, nullptr);  // a string without text
    RValue_Free(&read);
}

// Both payload fields are present whatever the kind: the string entry carries an unused double 0,
// and the real 2.5 carries an unused "xyz".
TEST(ValueCodec, TheLegacyEncodingConsumesAKindADoubleAndAString) {
    TextStream text(
        "01000000"
        "0000000000000000"
        "020000006869"
        "00000000"
        "0000000000000440"
        "0300000078797A");
    RValue read = Undefined();
    ASSERT_TRUE(ReadValue(&read, &text.stream, kDsFormatLegacy));
    EXPECT_STREQ(RValue_StringText(&read), "hi");
    RValue_Free(&read);
    ASSERT_TRUE(ReadValue(&read, &text.stream, kDsFormatLegacy));
    EXPECT_EQ(read.Kind(), kValueNumber);  // a real keeps its number
    EXPECT_EQ(read.real, 2.5);
    // Shows that the unused string was consumed as well; otherwise the next value would be read
    // from the middle of it.
    EXPECT_EQ(text.stream.GetPosition(), text.stream.GetSize());
}

TEST(ValueCodec, RefusesCountsTheTextCannotHold) {
    const std::string cases[] = {
        "02000000" + Le32(-1),         // negative element count
        "02000000" + Le32(INT32_MAX),  // far more elements than bytes
        "02000000"
        "02000000"
        "05000000",             // two elements, room for one
        "01000000" + Le32(-5),  // negative string length
        "01000000"
        "03000000"
        "6162",  // string longer than the text
    };
    for (const std::string& hex : cases) {
        TextStream text(hex);
        RValue read = Undefined();
        EXPECT_FALSE(ReadValue(&read, &text.stream, kDsFormatCurrent)) << hex;
        // A refused read leaves undefined behind, not a partly filled array, so there is nothing
        // to free.
        EXPECT_EQ(read.Kind(), kValueUndefined) << hex;
    }
    // The first of two rows claims 1000 values while four bytes remain, so row lengths need the
    // same check as the outer count.
    TextStream rows(
        "02000000"
        "02000000" +
        Le32(1000) + "00000000");
    RValue read = Undefined();
    EXPECT_FALSE(ReadValue(&read, &rows.stream, kDsFormatV3));
    TextStream legacy(
        "01000000"
        "0000000000000000" +
        Le32(64) + "6869");
    EXPECT_FALSE(ReadValue(&read, &legacy.stream, kDsFormatLegacy));
}

TEST(ValueCodec, ArraysNestAtMost256Levels) {
    // Builds arrays of one element inside each other around an undefined leaf. The leaf is not a
    // level: nested(256) has 256 arrays and is accepted.
    auto nested = [](int levels) {
        std::string hex;
        for (int i = 0; i < levels; ++i) hex += "0200000001000000";
        return hex + "05000000";
    };
    TextStream deepest(nested(256));
    RValue read = Undefined();
    EXPECT_TRUE(ReadValue(&read, &deepest.stream, kDsFormatCurrent));
    RValue_Free(&read);
    TextStream too_deep(nested(257));
    EXPECT_FALSE(ReadValue(&read, &too_deep.stream, kDsFormatCurrent));
    // A few kilobytes of nesting fail the read instead of exhausting the stack.
    TextStream crafted(nested(10000));
    EXPECT_FALSE(ReadValue(&read, &crafted.stream, kDsFormatCurrent));

    // Writing: the 257th level becomes undefined, and the text reads back.
    Held chain(Array({Undefined()}));
    // The chain starts with one array and the loop wraps it 256 times, which makes 257 levels.
    for (int i = 1; i < 257; ++i) {
        // The wrapper is built from chain.value, so this must come before the old value is freed.
        const RValue next = Array({chain.value});
        RValue_Free(&chain.value);
        // Constructs into the slot just released. next is not freed, so its array passes to chain.
        new (&chain.value) RValue(next);
    }
    CStream stream(0);
    const std::string printed = ConsoleOf([&] { WriteValue(&stream, &chain.value); });
    EXPECT_NE(printed.find("nests deeper than 256 levels"), std::string::npos);
    stream.Seek(0, 0);
    EXPECT_TRUE(ReadValue(&read, &stream, kDsFormatCurrent));
    RValue_Free(&read);
}

}  // namespace
