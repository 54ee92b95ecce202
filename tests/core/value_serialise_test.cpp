// The byte form of values in a saved game and the saved global variables: exact bytes, round
// trips into fresh objects, and damaged input refused with a reason instead of being read past.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/gc_roots.h"
#include "core/gc_test_support.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/value_serialise.h"
#include "core/variable_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ValueSerialiseTest : public gc_test::CollectorTest {
protected:
    // The kept values are released first, while what the base class set up still exists.
    void TearDown() override {
        for (RValue& v : made_) RValue_Free(&v);
        made_.clear();
        CollectorTest::TearDown();
    }
    // A value the test keeps until its end.
    RValue& Keep(RValue value) {
        // The fixture takes over the value and frees it in TearDown, so a test must not free it as
        // well.
        made_.push_back(value);
        return made_.back();
    }
    RValue& Array(std::vector<RValue> elements) {
        RValue v;
        v.arr = RefDynamicArrayOfRValue::New();
        v.flags = 0;
        v.kind = kValueArray;
        // The slots must exist before ElementAt can hand out their addresses.
        v.arr->Resize(static_cast<int64_t>(elements.size()));
        for (size_t i = 0; i < elements.size(); ++i) *v.arr->ElementAt(static_cast<int32_t>(i)) = elements[i];
        return Keep(v);
    }
    static RValue Text(const char* text) {
        RValue v = RValue_Undefined();
        RValue_InitString(&v, text);
        return v;
    }
    static Bytes Save(const RValue& value) {
        IBuffer buffer(16, kBufferKindGrow, 1);
        EXPECT_TRUE(RValue_Serialise(&value, &buffer));
        // Only the bytes up to the write position belong to the value; the buffer itself may be
        // larger.
        return Bytes(buffer.data, buffer.data + buffer.position);
    }
    // Reads the bytes back through a fixed buffer that ends where they end.
    RValue& Load(const Bytes& bytes, bool expect_ok = true, std::string* error = nullptr) {
        IBuffer buffer(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
        // Starts as a number, so a test can see whether the reader replaced it, also when the read
        // is refused.
        RValue& out = Keep(RValue_Real(0));
        EXPECT_EQ(RValue_Deserialise(&out, &buffer, error), expect_ok);
        return out;
    }
    std::deque<RValue> made_;  // references stay valid as it grows
};

// Lowest byte first: 0xFFFFFFFB becomes FB FF FF FF.
Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(ValueSerialiseTest, ANumberIsItsKindAndEightBytes) {
    const double v = 2.5;
    // Kind 0 is a number. The payload that follows is the double exactly as it lies in memory.
    Bytes expected = Le32(0);
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    expected.insert(expected.end(), b, b + 8);
    EXPECT_EQ(Save(RValue_Real(2.5)), expected);
}

TEST_F(ValueSerialiseTest, EachKindWritesItsPayload) {
    RValue i32;
    // Clears all eight bytes first, because v32 sets just four of them.
    i32.v64 = 0;
    i32.v32 = -5;
    i32.flags = 0;
    i32.kind = kValueInt32;
    RValue undefined = RValue_Undefined();
    RValue null_array;
    null_array.arr = nullptr;
    null_array.flags = 0;
    null_array.kind = kValueArray;
    RValue null_text;
    null_text.str = nullptr;
    null_text.flags = 0;
    null_text.kind = kValueString;
    // The int32 -5 is written as its bit pattern 0xFFFFFFFB. Undefined has no payload at all, a
    // null array is written like one of length 0, and a null text has a byte form of its own, 04
    // and the terminator.
    struct Case {
        const char* name;
        RValue value;
        Bytes bytes;
    } cases[] = {
        {"int32", i32, Join({Le32(7), Le32(0xFFFFFFFB)})},
        {"undefined", undefined, Le32(5)},
        {"null array", null_array, Join({Le32(2), Le32(0)})},
        {"null text", null_text, Join({Le32(1), {0x04, 0}})},
        {"text", Keep(Text("ab")), Join({Le32(1), {'a', 'b', 0}})},
    };
    for (const Case& c : cases) EXPECT_EQ(Save(c.value), c.bytes) << c.name;
}

TEST_F(ValueSerialiseTest, NestedArraysReadBackEqualAndFresh) {
    RValue& inner = Array({RValue_Real(2), Keep(Text("a"))});
    RValue& outer = Array({RValue_Real(1), inner});
    RValue& back = Load(Save(outer));
    ASSERT_EQ(back.Kind(), kValueArray);
    // A different address shows that the array was rebuilt. The new one has a single reference and
    // no owner, whatever the saved one had.
    EXPECT_NE(back.arr, outer.arr);
    EXPECT_EQ(back.arr->m_refCount, 1);
    EXPECT_EQ(back.arr->m_owner, 0);
    ASSERT_EQ(back.arr->Length(), 2);
    EXPECT_EQ(back.arr->ElementAt(0)->real, 1);
    RValue* nested = back.arr->ElementAt(1);
    ASSERT_EQ(nested->Kind(), kValueArray);
    EXPECT_NE(nested->arr, inner.arr);
    ASSERT_EQ(nested->arr->Length(), 2);
    EXPECT_EQ(nested->arr->ElementAt(0)->real, 2);
    RValue* letter = nested->arr->ElementAt(1);
    ASSERT_EQ(letter->Kind(), kValueString);
    EXPECT_STREQ(RValue_StringText(letter), "a");
    // The text inside the nested array is a new record too, not a shared reference.
    EXPECT_NE(letter->str, inner.arr->ElementAt(1)->str);
}

TEST_F(ValueSerialiseTest, IntegersPointersStructsAndFlagsComeBackAsTheFormatKeepsThem) {
    RValue i32;
    i32.v64 = 0;
    i32.v32 = -5;
    i32.flags = 0;
    i32.kind = kValueInt32;
    RValue& back_int = Load(Save(i32));
    EXPECT_EQ(back_int.Kind(), kValueInt32);
    EXPECT_EQ(back_int.v32, -5);

    RValue ptr;
    // Both halves are filled, so a pointer cut to 32 bits would show.
    ptr.v64 = 0x123456789ABCDEF0;
    ptr.flags = 0;
    ptr.kind = kValuePtr;
    RValue& back_ptr = Load(Save(ptr));
    EXPECT_EQ(back_ptr.Kind(), kValuePtr);
    EXPECT_EQ(back_ptr.v64, 0x123456789ABCDEF0);

    RValue structure;
    RValue_NewStruct(&structure);
    Keep(structure);
    // The count covers the whole process and may already be above zero, so only its rise is
    // checked.
    const uint64_t before = RValue_UnrestorableWritten();
    RValue& back_struct = Load(Save(structure));
    EXPECT_GT(RValue_UnrestorableWritten(), before);
    EXPECT_EQ(back_struct.Kind(), kValueStruct);
    // The content of a struct does not survive: the kind comes back with a null object, and the
    // save has counted it as unrestorable.
    EXPECT_EQ(back_struct.obj, nullptr);

    // The destination's flags word stays.
    IBuffer buffer(16, kBufferKindGrow, 1);
    RValue_Serialise(&i32, &buffer);
    // Writing left the position at the end; reading has to start from the first byte.
    buffer.Seek(0, 0);
    RValue target = RValue_Real(0);
    // The saved value had flags 0, so a 7 after the load can only be the destination's own.
    target.flags = 7;
    ASSERT_TRUE(RValue_Deserialise(&target, &buffer));
    EXPECT_EQ(target.flags, 7u);
    EXPECT_EQ(RValue_Undefined().kind, Load(Save(RValue_Undefined())).kind);
    EXPECT_EQ(Load(Save(RValue_Unset())).Kind(), kValueUnset);
}

TEST_F(ValueSerialiseTest, DamagedValuesAreRefusedWithTheirReason) {
    // Each row stops the reader at a different step. 0x1000000 has a low byte of 0, so a reader
    // looking at that byte alone would take it for a number. The length 0xFFFFFFFF is -1 as a
    // signed integer. In "element cut" the array header is sound, but its first number has 4 of
    // its 8 bytes, so the inner reason must come out of the array reader.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"nothing", {}, "value cut short"},
        {"kind 14", Le32(14), "unknown value kind"},
        {"kind 0x1000000", Le32(0x1000000), "unknown value kind"},
        {"number cut", Join({Le32(0), {1, 2, 3}}), "number cut short"},
        {"text without end", Join({Le32(1), {'a', 'b'}}), "text without terminator"},
        {"array length 2^31 - 1", Join({Le32(2), Le32(0x7FFFFFFF), Le32(0)}), "array length exceeds"},
        {"negative array length", Join({Le32(2), Le32(0xFFFFFFFF)}), "array length exceeds"},
        {"element cut", Join({Le32(2), Le32(2), Le32(0), Le32(0)}), "number cut short"},
        {"int64 cut", Join({Le32(10), Le32(1)}), "integer cut short"},
    };
    for (const Case& c : cases) {
        std::string error;
        RValue& out = Load(c.bytes, false, &error);
        // The reason is searched for as a part of the message, so the message may carry more
        // detail.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // Whatever is left behind can be released.
        EXPECT_TRUE(out.Kind() == kValueUndefined || out.Kind() == kValueArray) << c.name;
    }
}

TEST_F(ValueSerialiseTest, ArraysNestedPastTheLimitAreRefused) {
    Bytes bytes;
    // Each pass adds an array of length 1 whose only element is the next array. The undefined
    // value at the end completes the data, so nothing but the depth of 300 can be the reason for
    // the refusal.
    for (int i = 0; i < 300; ++i) bytes = Join({bytes, Le32(2), Le32(1)});
    bytes = Join({bytes, Le32(5)});
    std::string error;
    Load(bytes, false, &error);
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

class SavedGlobalsTest : public ValueSerialiseTest {
protected:
    void SetUp() override {
        ValueSerialiseTest::SetUp();
        Variable_InitTables(3, 0);
        for (const char* name : {"gScore", "gName", "gList"}) Variable_AddGlobalName(name);
        Variable_InitGlobalFlags();
        // Only this one is flagged, which leaves 100001 as the counterexample after loading.
        Variable_SetGlobalFlag(100002);
    }
    void TearDown() override {
        // The flags and the name tables are global, so they are emptied before the base class
        // takes down the rest.
        Variable_FreeGlobalFlags();
        Variable_InitTables(0, 0);
        ValueSerialiseTest::TearDown();
    }
    static RValue* Global(int32_t k) { return g_pGlobalObject->FindOrAllocSlot(k); }
    static Bytes SaveGlobals() {
        IBuffer buffer(64, kBufferKindGrow, 1);
        EXPECT_TRUE(Variable_SaveGlobals(&buffer));
        return Bytes(buffer.data, buffer.data + buffer.position);
    }
    static bool LoadGlobals(const Bytes& bytes) {
        IBuffer buffer(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
        // There is no guard for empty input as in Load, so callers pass at least one byte.
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        return Variable_LoadGlobals(&buffer);
    }
};

TEST_F(SavedGlobalsTest, GlobalsAndFlagsRoundTrip) {
    *Global(0) = RValue_Real(42);
    RValue_AssignString(Global(1), "Mira");
    const Bytes saved = SaveGlobals();
    // 3 globals (number, text, an unset slot), then 10000 flags.
    EXPECT_EQ(saved.size(), 4u + 12 + 9 + 4 + 4 + 4 * 10000u);

    *Global(0) = RValue_Real(7);
    RValue_AssignString(Global(1), "other");
    // With the flags gone, the load has to create the table again and not merely fill it.
    Variable_FreeGlobalFlags();
    ASSERT_TRUE(LoadGlobals(saved));
    EXPECT_EQ(Global(0)->real, 42);
    EXPECT_STREQ(RValue_StringText(Global(1)), "Mira");
    EXPECT_EQ(Global(2)->Kind(), kValueUnset);
    EXPECT_EQ(Variable_GlobalFlagsLength(), 10000);
    EXPECT_TRUE(Variable_IsGlobalVar(100002));
    EXPECT_FALSE(Variable_IsGlobalVar(100001));
    // Saving once more gives identical bytes, so the load dropped nothing that the format holds.
    EXPECT_EQ(SaveGlobals(), saved);
}

TEST_F(SavedGlobalsTest, AnotherCountOfGlobalsRaisesAndChangesNothing) {
    *Global(0) = RValue_Real(42);
    Bytes saved = SaveGlobals();
    // The lowest byte of the count, which turns 3 globals into 4.
    saved[0] = 4;
    *Global(0) = RValue_Real(7);
    // A count that does not match throws, whereas a section cut short makes the load return false.
    EXPECT_THROW(LoadGlobals(saved), HbTSKException);
    EXPECT_EQ(Global(0)->real, 7);
}

TEST_F(SavedGlobalsTest, ADamagedSectionChangesNothing) {
    *Global(0) = RValue_Real(42);
    const Bytes saved = SaveGlobals();
    *Global(0) = RValue_Real(7);
    // Cut inside the values, inside the flag count and inside the flags.
    for (size_t cut : {size_t{10}, size_t{31}, saved.size() - 1}) {
        EXPECT_FALSE(LoadGlobals(Bytes(saved.begin(), saved.begin() + static_cast<long>(cut)))) << cut;
        // The saved 42 is complete in the longest cut, yet the global keeps its 7: values are
        // applied only once the whole section has been read.
        EXPECT_EQ(Global(0)->real, 7) << cut;
        EXPECT_EQ(Variable_GlobalFlagsLength(), 10000) << cut;
    }
}

}  // namespace
