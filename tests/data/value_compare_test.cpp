/*
 * Checks what Value_Compare returns and which errors it raises for pairs of kinds. One table
 * covers the results with the report flag off; the tests after it look at errors, using ErrorOf
 * for the message and RaisedSuppressed for the result that is still returned when an error is
 * raised. A result of 1 does not always mean greater: it also stands for values that are unequal
 * but have no order. The last test replaces the global RValue_Compare and has to put it back.
 */
#include "data/value_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/hooks.h"
#include "data/data_install.h"
#include "data_test_values.h"

namespace {

using namespace data_test;

// One row of the table. The strings and arrays in it belong to locals declared before the table,
// which therefore outlive it.
struct CompareCase {
    const char* name;
    RValue first;
    RValue second;
    // Largest difference at which two reals count as equal: 1.0 and 1.000001 give 0 with 0.00001
    // but -1 with 0.00000001.
    double epsilon;
    int expected;
};

TEST(ValueCompare, FollowsTheRulesInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Held two_text(String("2"));
    Held near_two(String("2.0000001"));
    Held abc(String("abc"));
    Held b(String("b"));
    Held empty(String(""));
    Held no_text(String(nullptr));
    // The leading blank is skipped when the text is parsed as a number, so this is above 11, equal
    // to 12 and below 13.
    Held twelve(String(" 12"));
    Held truth(String("TRUE"));
    Held inf_text(String("inf"));
    Held array(Array({Real(1)}));
    // Same contents as array but a separate object. The expected result is 1, so arrays are equal
    // by identity and not by their elements.
    Held other_array(Array({Real(1)}));
    Held no_array(Of(kValueArray, 0));
    // Two cells of one array give addresses with a known order. For pointers and structs the lower
    // address as first operand gives 1, the reverse of the order for numbers.
    int cells[2];
    // No struct lives at these addresses, so the comparison may use just the pointers and must not
    // look inside them.
    HbObjectBase* low_struct = reinterpret_cast<HbObjectBase*>(&cells[0]);
    HbObjectBase* high_struct = reinterpret_cast<HbObjectBase*>(&cells[1]);
    RValue struct_low = Of(kValueStruct, 0), struct_high = Of(kValueStruct, 0);
    struct_low.obj = low_struct;
    struct_high.obj = high_struct;
    // A list entry marked as a nested list still compares as the number it holds.
    RValue marked = Real(3);
    // Sets bit 30 of the kind word; the comparison has to strip it before it picks a rule.
    marked.kind |= 1u << 30;

    // Swapping operands does not always flip the sign: "abc" against 2 gives 1 both ways, as does
    // null text against "abc". Int32 against real goes through single precision, where 16777217
    // rounds to 16777216 and the two are equal. Text against a real ignores epsilon, so 2 is below
    // "2.0000001" even with 0.5. Bool against int32 compares as integers, 1 below 2. Undefined
    // against the real 0, and a struct against undefined, give -2, a result distinct from plain
    // less.
    const CompareCase cases[] = {
        {"reals within epsilon", Real(1.0), Real(1.000001), 0.00001, 0},
        {"reals outside epsilon", Real(1.0), Real(1.000001), 0.00000001, -1},
        {"greater real", Real(2), Real(1), 0.00001, 1},
        {"infinities", Real(inf), Real(inf), 0.00001, 0},
        {"NaN against 0", Real(nan), Real(0), 0.00001, 1},
        {"bool against real", Bool(true), Real(1), 0.00001, 0},
        {"marks ignored", marked, Real(3), 0.00001, 0},
        {"real against its text", Real(2), two_text, 0.00001, 0},
        {"no epsilon for text", Real(2), near_two, 0.5, -1},
        {"real against non-number text", Real(2), abc, 0.00001, 1},
        {"non-number text against real", abc, Real(2), 0.00001, 1},
        {"text with leading blanks", twelve, Real(11), 0.00001, 1},
        {"infinity text", Real(inf), inf_text, 0.00001, 0},
        {"int32 in single precision", Int32(16777217), Real(16777216), 0.00001, 0},
        {"real against int32", Real(-3), Int32(2), 0.00001, -1},
        {"real against int64", Real(5), Int64(5), 0.00001, 0},
        {"int32 maximum against -1", Int32(2147483647), Int32(-1), 0.00001, 1},
        {"int64 minimum against maximum", Int64(INT64_MIN), Int64(INT64_MAX), 0.00001, -1},
        {"int32 against int64", Int32(7), Int64(7), 0.00001, 0},
        {"bool truncated against int32", Bool(true), Int32(2), 0.00001, -1},
        {"int64 against text", Int64(12), twelve, 0.00001, 0},
        {"text against int32", twelve, Int32(13), 0.00001, -1},
        {"bool against bool text", Bool(true), truth, 0.00001, 0},
        {"int32 against non-number text", Int32(1), abc, 0.00001, 1},
        {"strings", abc, b, 0.00001, -1},
        {"same strings", b, b, 0.00001, 0},
        {"no text equals empty", no_text, empty, 0.00001, 0},
        {"no text against text", no_text, abc, 0.00001, 1},
        {"text against no text", abc, no_text, 0.00001, 1},
        {"same array", array, array, 0.00001, 0},
        {"other array", array, other_array, 0.00001, 1},
        {"no array against array", no_array, array, 0.00001, 1},
        {"array against undefined", array, Undefined(), 0.00001, 1},
        {"undefined against no array", Undefined(), no_array, 0.00001, 0},
        {"array against real", array, Real(1), 0.00001, 1},
        {"undefined against real 0", Undefined(), Real(0), 0.00001, -2},
        {"struct against undefined", struct_low, Undefined(), 0.00001, -2},
        {"undefined against undefined", Undefined(), Undefined(), 0.00001, 0},
        {"undefined against empty text", Undefined(), empty, 0.00001, 1},
        {"empty text against undefined", empty, Undefined(), 0.00001, 1},
        {"same ptr", Ptr(&cells[0]), Ptr(&cells[0]), 0.00001, 0},
        {"lower ptr first", Ptr(&cells[0]), Ptr(&cells[1]), 0.00001, 1},
        {"higher ptr first", Ptr(&cells[1]), Ptr(&cells[0]), 0.00001, -1},
        {"lower struct first", struct_low, struct_high, 0.00001, 1},
        {"higher struct first", struct_high, struct_low, 0.00001, -1},
        {"vec3 against real", Of(kValueVec3, 0), Real(1), 0.00001, 1},
        {"real against vec3", Real(1), Of(kValueVec3, 0), 0.00001, -1},
        {"real against ptr", Real(1), Ptr(&cells[0]), 0.00001, -1},
        {"string against unset", abc, Unset(), 0.00001, 1},
        {"unset against string", Unset(), abc, 0.00001, 1},
        {"null against null", Of(kValueNull, 0), Of(kValueNull, 0), 0.00001, 1},
    };
    for (const CompareCase& c : cases) {
        // 99 is not an expected result in the table, so a call that never assigns result is
        // noticed.
        int result = 99;
        // With the flag off no row may raise an error, including those with text that is not a
        // number or an array against a real.
        EXPECT_FALSE(RaisedSuppressed([&] { result = Value_Compare(&c.first, &c.second, false, c.epsilon); }))
            << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

// The error depends on the other operand as well: a real or another unset value raises it, while
// the table's rows of a string against unset return 1 without one.
TEST(ValueCompare, UnsetValuesAreReportedWhateverTheFlag) {
    const RValue real = Real(1);
    const RValue unset = Unset();
    for (bool report : {false, true}) {
        EXPECT_EQ(ErrorOf([&] { Value_Compare(&real, &unset, report, 0.00001); }),
                  "Cannot compare unset variables");
        int result = 99;
        EXPECT_TRUE(RaisedSuppressed([&] { result = Value_Compare(&unset, &unset, report, 0.00001); }));
        // When the error is suppressed, two unset values come out as equal.
        EXPECT_EQ(result, 0);
    }
}

TEST(ValueCompare, ArraysAgainstScalarsReportOnlyWithTheFlag) {
    // An array without elements still counts as an array here.
    Held array(Array({}));
    const RValue real = Real(1);
    EXPECT_EQ(ErrorOf([&] { Value_Compare(&array, &real, false, 0.00001); }), "");
    EXPECT_EQ(ErrorOf([&] { Value_Compare(&real, &array, true, 0.00001); }), "Illegal array use");
    int result = 99;
    EXPECT_TRUE(RaisedSuppressed([&] { result = Value_Compare(&array, &real, true, 0.00001); }));
    // The result after the error is 1, the same as the table expects for an array against a real
    // with the flag off.
    EXPECT_EQ(result, 1);
}

// The message names the type the text was to become, which follows the other operand: float for a
// real, int64 for an int64. The text may stand on either side.
TEST(ValueCompare, TextsThatDoNotParseAreReportedOnlyWithTheFlag) {
    Held abc(String("abc"));
    const RValue real = Real(1);
    const RValue int64 = Int64(1);
    EXPECT_EQ(ErrorOf([&] { Value_Compare(&real, &abc, false, 0.00001); }), "");
    EXPECT_EQ(ErrorOf([&] { Value_Compare(&real, &abc, true, 0.00001); }),
              "unable to convert string \"abc\" to float");
    EXPECT_EQ(ErrorOf([&] { Value_Compare(&abc, &int64, true, 0.00001); }),
              "unable to convert string \"abc\" to int64");
}

}  // namespace

namespace {

// Before the data module installs its rules the core's interim orders no strings; after, the
// comparison operators of compiled code see the full rules.
TEST(ValueCompare, InstallingMakesItTheCoresComparison) {
    // Both start as reals, which own nothing, so RValue_InitString can fill them without a free.
    RValue a = data_test::Real(0), b = data_test::Real(0);
    RValue_InitString(&a, "apple");
    RValue_InitString(&b, "pear");
    // Must be saved before Data_InstallHooks, which overwrites the pointer.
    auto* const interim = RValue_Compare;
    Data_InstallHooks();
    // "apple" sorts before "pear", so this gives -1 and the swapped call 1. EXPECT lets the test
    // run on after a mismatch, so the pointer is still restored and the strings freed.
    EXPECT_EQ(RValue_Compare(&a, &b, false, 1e-5), -1);
    EXPECT_EQ(RValue_Compare(&b, &a, false, 1e-5), 1);
    // The pointer is global, so without this tests run later in the same process would see the
    // installed rules.
    RValue_Compare = interim;
    RValue_Free(&a);
    RValue_Free(&b);
}

}  // namespace
