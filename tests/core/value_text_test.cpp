/*
 * Checks the text RValue_FormatText and ValueText_Write put into a growable buffer: the form of
 * each value kind, quoting and cycle cuts in containers, structs that supply their own text, and
 * the state left behind by a script error. Most cases go through Text, which starts with 4 bytes,
 * so longer results exercise growth as well. Arrays, structs and functions belong to the fixture's
 * objects_ and are freed when the test ends, while a string made by Str has to be released by the
 * test itself.
 */
#include "core/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "support/script_error_catch.h"
#include "value_test_values.h"

using namespace value_test;

namespace {

class ValueTextTest : public ::testing::Test {
protected:
    TrackedObjects objects_;
};

TEST_F(ValueTextTest, TextOfEachKind) {
    char pointer_text[32];
    int marker = 0;
    // Formatted here with %p because the printed form of a pointer differs between C libraries.
    std::snprintf(pointer_text, sizeof pointer_text, "%p", static_cast<void*>(&marker));
    // Reals holding a whole number that fits an int64 print without decimals, others with two, so
    // 1e-7 gives 0.00. 2^63 is one past the largest int64 and takes the decimal form; -2^63 is the
    // smallest int64 and prints as an integer.
    const struct {
        RValue value;
        std::string text;
    } cases[] = {
        {Num(3), "3"},
        {I32(3), "3"},
        {Num(2.5), "2.50"},
        {Num(-1.5), "-1.50"},
        {Num(1e-7), "0.00"},
        {Num(NAN), "NaN"},
        {Num(INFINITY), "inf"},
        {Num(-INFINITY), "-inf"},
        {Num(-0.0), "0"},
        {Num(1e20), "100000000000000000000.00"},
        {Num(9223372036854775808.0), "9223372036854775808.00"},
        {Num(-9223372036854775808.0), "-9223372036854775808"},
        {I64(-5000000000), "-5000000000"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {Ptr(nullptr), "null"},
        {Ptr(&marker), pointer_text},
        {RValue_Undefined(), "undefined"},
        {OfKind(kValueVec3), ""},
        {OfKind(kValueVec4), ""},
        {OfKind(kValueVec44), ""},
        {OfKind(kValueAccessor), ""},
        {OfKind(kValueNull), ""},
        {OfKind(kValueIterator), ""},
        {OfKind(kValueStruct), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;

    RValue top = Str("top");
    EXPECT_EQ(Text(top), "top");  // never quoted at the top
    RValue_Free(&top);
}

TEST_F(ValueTextTest, UnsetRaisesAndWritesNothing) {
    int32_t capacity = 8;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    buffer[0] = '\0';
    char* cursor = buffer;
    const RValue unset = RValue_Unset();
    EXPECT_EQ(ScriptErrorOf([&] { RValue_FormatText(cursor, buffer, capacity, &unset); }),
              "STRING argument is unset");
    EXPECT_EQ(cursor, buffer);
    MemoryManager::Free(buffer);
}

TEST_F(ValueTextTest, ArraysQuoteTheirStringsAndCutCycles) {
    RValue a = Str("a");
    const RValue nested = objects_.Array({Num(1), a, objects_.Array({})});
    EXPECT_EQ(Text(nested), "[ 1,\"a\",[  ] ]");
    // The array holds its own copy of the string, so this reference is released separately.
    RValue_Free(&a);

    RValue self = objects_.Array({Num(0)});
    RValue_CopyConstruct(self.arr->ElementAt(0), &self);
    EXPECT_EQ(Text(self), "[ \"Warning: recursive array found\" ]");

    // The same array twice side by side is no cycle: only an array met again while it is still
    // being printed is cut.
    const RValue inner = objects_.Array({Num(1)});
    const RValue twice = objects_.Array({inner, inner});
    EXPECT_EQ(Text(twice), "[ [ 1 ],[ 1 ] ]");
}

TEST_F(ValueTextTest, AnErrorLeftMidwayDoesNotMarkTheNextCall) {
    RValue array = objects_.Array({Num(1), RValue_Unset()});
    // The throw comes after the 1 is formatted, with the array still open. If it stayed marked as
    // being printed, the next call would give the recursion warning instead of its elements.
    EXPECT_EQ(ScriptErrorOf([&] { Text(array); }), "STRING argument is unset");
    *array.arr->ElementAt(1) = Num(2);
    EXPECT_EQ(Text(array), "[ 1,2 ]");
    RValue text = Str("plain");
    EXPECT_EQ(Text(text), "plain");  // the container depth left by the error is undone too
    RValue_Free(&text);
}

void ReturnsCustom(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignString(&result, "custom");
}
void ReturnsNumber(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_Real(4);
}
// Prints itself again while being printed.
void PrintsItself(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // The nested Text call meets a struct that is already being printed and returns the warning
    // with its quotes. That becomes the toString result, which the outer call prints as it is.
    RValue value;
    value.obj = reinterpret_cast<HbObjectBase*>(self);
    value.flags = 0;
    value.kind = kValueStruct;
    RValue_AssignString(&result, Text(value).c_str());
}

void SetMember(HbObjectBase* obj, const char* name, const RValue& value) {
    // Flags are set on a copy, so the caller's value keeps its own.
    RValue stored = value;
    stored.flags = kPropertyDefault;
    JS_DefineOwnProperty(obj, name, &stored, false);
}

TEST_F(ValueTextTest, StructsPrintWhatTheirToStringReturns) {
    HbObjectBase* base = objects_.Object();
    SetMember(base, "toString", objects_.Function(ReturnsCustom));
    RValue derived = objects_.Struct();
    // Only the prototype has toString, so the lookup must follow m_prototype.
    derived.obj->m_prototype = base;
    EXPECT_EQ(Text(derived), "custom");
    const RValue in_array = objects_.Array({derived});
    EXPECT_EQ(Text(in_array), "[ custom ]");  // unquoted inside a container

    RValue number = objects_.Struct();
    SetMember(number.obj, "toString", objects_.Function(ReturnsNumber));
    // A toString result that is not a string is not converted: the text is empty, not 4.
    EXPECT_EQ(Text(number), "");

    RValue not_callable = objects_.Struct();
    SetMember(not_callable.obj, "toString", Num(1));
    EXPECT_EQ(Text(not_callable), "");

    RValue looping = objects_.Struct();
    SetMember(looping.obj, "toString", objects_.Function(PrintsItself));
    EXPECT_EQ(Text(looping), "\"Warning: recursive struct found\"");
}

TEST_F(ValueTextTest, BufferGrowsToTwiceItsCapacityOrTheNeed) {
    int32_t capacity = 4;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    buffer[0] = '\0';
    char* cursor = buffer;
    ValueText_Write(cursor, buffer, capacity, "undefined");
    EXPECT_EQ(capacity, 11);  // max(2 x 4, 0 + 9 + 2)
    ValueText_Write(cursor, buffer, capacity, "ab");
    EXPECT_EQ(capacity, 22);  // 11 < 9 + 2 + 1: max(22, 13)
    EXPECT_STREQ(buffer, "undefinedab");
    // Growth may move the buffer, so the cursor must be carried over to the same distance from the
    // new start.
    EXPECT_EQ(cursor, buffer + 11);
    MemoryManager::Free(buffer);
}

}  // namespace
