/*
 * Checks the arithmetic, comparison and indexing operators of script values, and the text
 * accumulator that joins strings. Two tables run the compound operators over pairs of kinds and
 * compare the error message, the resulting kind and the text form; ScriptErrorOf turns a raised
 * script error into a string, empty when nothing was raised. The remaining tests cover what a
 * table cannot show, such as reference counts, arguments passed to the comparison hook and sizes
 * past the string limit. Several tests change process-wide settings, which the fixture resets
 * after each test.
 */
#include "core/value_operators.h"
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "support/script_error_catch.h"
#include "value_test_values.h"

using namespace value_test;

namespace {

class ValueOperatorsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The tolerance, the array owner and the failure handler are global, so a value left
        // behind would change the results of later tests. Resetting them here also covers a test
        // that ends early on a failed assertion.
        MathEpsilon = 1e-05;
        CurrentArrayOwner = 0;
        MemoryManager_SetFailureHandler(nullptr);
    }
    // Makes the arrays for the tests, which do not free them themselves.
    TrackedObjects objects_;
};

struct OperatorCase {
    const char* name;
    RValue left;
    // One of + - * /; the switch in the test takes anything but the first three as division.
    char op;
    RValue right;
    uint32_t kind;        // of the result
    const char* text;     // text form of the result (of the unchanged left after an error)
    const char* message;  // the error raised, "" for none
};

// A string value without a text record. The operators must treat it as empty text instead of
// following the null pointer.
RValue NullText() {
    RValue v = OfKind(kValueString);
    v.str = nullptr;
    return v;
}

TEST_F(ValueOperatorsTest, OperatorTable) {
    const double inf = INFINITY;
    // For + and - between integers the left kind wins: int32 5 + int64 2 stays int32. For * and /
    // an int64 on either side widens the result. A real operand makes the result a number, except
    // that a bool on the left stays a bool. Integer division cuts toward zero, -6 / 4 = -1, but a
    // zero divisor switches to real arithmetic and gives inf, -inf or NaN. The minimum divided by
    // -1 stays the minimum, a quotient that C++ itself leaves undefined. Text repeats only with
    // the number on the left.
    const std::vector<OperatorCase> cases = {
        {"numbers add", Num(2), '+', Num(3), kValueNumber, "5", ""},
        {"bool keeps its kind", Bool(true), '+', Num(1), kValueBool, "1", ""},
        {"number plus int32", Num(1), '+', I32(2), kValueNumber, "3", ""},
        {"strings join", Str("ab"), '+', Str("cd"), kValueString, "abcd", ""},
        {"null text is empty", NullText(), '+', Str("cd"), kValueString, "cd", ""},
        {"string plus number", Str("10"), '+', Num(4), kValueString, "10",
         "unable to add a number to string"},
        {"numeric text subtracts", Str("10"), '-', Num(4), kValueNumber, "6", ""},
        {"numeric text divides", Str("10"), '/', Num(4), kValueNumber, "2.50", ""},
        {"int32 plus real", I32(5), '+', Num(2.5), kValueNumber, "7.50", ""},
        {"int32 plus int64", I32(5), '+', I64(2), kValueInt32, "7", ""},
        {"int32 wraps", I32(INT32_MAX), '+', I32(1), kValueInt32, "-2147483648", ""},
        {"int32 minus int32", I32(5), '-', I32(7), kValueInt32, "-2", ""},
        {"int64 minus int32", I64(10), '-', I32(3), kValueInt64, "7", ""},
        {"int64 plus real", I64(2), '+', Num(0.5), kValueNumber, "2.50", ""},
        {"int32 times int64", I32(5), '*', I64(2), kValueInt64, "10", ""},
        {"int32 times int32", I32(5), '*', I32(3), kValueInt32, "15", ""},
        {"int32 times real", I32(5), '*', Num(0.5), kValueNumber, "2.50", ""},
        {"int64 times int32", I64(-4), '*', I32(3), kValueInt64, "-12", ""},
        {"int32 by int64", I32(-6), '/', I64(4), kValueInt64, "-1", ""},
        {"int32 by int32", I32(7), '/', I32(2), kValueInt32, "3", ""},
        {"int32 by zero", I32(7), '/', I32(0), kValueNumber, "inf", ""},
        {"int32 zero by zero", I32(0), '/', I32(0), kValueNumber, "NaN", ""},
        {"int32 by int64 zero", I32(-7), '/', I64(0), kValueNumber, "-inf", ""},
        {"int64 by zero", I64(5), '/', I32(0), kValueNumber, "inf", ""},
        {"int64 minimum by -1", I64(INT64_MIN), '/', I64(-1), kValueInt64, "-9223372036854775808", ""},
        {"int32 minimum by -1", I32(INT32_MIN), '/', I32(-1), kValueInt32, "-2147483648", ""},
        {"int32 by real", I32(3), '/', Num(2), kValueNumber, "1.50", ""},
        {"real by zero", Num(1), '/', Num(0), kValueNumber, "inf", ""},
        {"real zero by zero", Num(0), '/', Num(0), kValueNumber, "NaN", ""},
        {"real by negative zero", Num(1), '/', Num(-0.0), kValueNumber, "-inf", ""},
        {"number repeats text", Num(3), '*', Str("ab"), kValueString, "ababab", ""},
        {"int32 repeats text", I32(2), '*', Str("xy"), kValueString, "xyxy", ""},
        {"zero repeats", Num(0), '*', Str("ab"), kValueString, "", ""},
        {"negative repeats", Num(-1), '*', Str("ab"), kValueString, "", ""},
        {"repeat of a null text", Num(3), '*', NullText(), kValueString, "", ""},
        {"string times number", Str("ab"), '*', Num(3), kValueString, "ab",
         "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"number by ptr", Num(1), '/', Ptr(nullptr), kValueNumber, "1",
         "invalid type for /= lhs=1 (type=0), rhs=null (type=3)"},
        {"int64 by ptr", I64(1), '/', Ptr(nullptr), kValueInt64, "1",
         "invalid type for /= lhs=1 (type=10), rhs=null (type=3)"},
        {"undefined left", RValue_Undefined(), '+', Num(1), kValueUndefined, "undefined",
         "unable to add undefined to a string"},
        {"null left", OfKind(kValueNull), '-', Num(1), kValueNull, "",
         "invalid type for -= lhs= (type=12), rhs=1 (type=0)"},
    };
    (void)inf;
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The operators write into their left operand, so each row works on a local one. After an
        // error it must still hold its old kind and text, and it is freed like any other result.
        RValue left = c.left;
        RValue right = c.right;
        const std::string message = ScriptErrorOf([&] {
            switch (c.op) {
                case '+':
                    left += right;
                    break;
                case '-':
                    left -= right;
                    break;
                case '*':
                    left *= right;
                    break;
                default:
                    left /= right;
                    break;
            }
        });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(left.Kind(), c.kind);
        EXPECT_EQ(Text(left), c.text);
        RValue_Free(&left);
        RValue_Free(&right);
    }
}

TEST_F(ValueOperatorsTest, BoolTimesNumberKeepsThePayload) {
    RValue b = Bool(true);
    const RValue three = Num(3);
    b *= three;
    EXPECT_EQ(b.Kind(), kValueBool);
    // The kind stays bool while the stored number becomes 1 x 3 = 3. The table compares only kind
    // and text form, so the payload is read directly here.
    EXPECT_EQ(b.real, 3.0);
}

TEST_F(ValueOperatorsTest, TwoOperandRoutinesReleaseTheirCopyWhenTheyRaise) {
    RValue text = Str("ab");
    // Kept so that the reference count can be read after the operators have thrown.
    RefString* record = text.str;
    EXPECT_EQ(ScriptErrorOf([&] { (void)(text * 2.0); }),
              "invalid type for *= lhs=ab (type=1), rhs=2 (type=0)");
    // The integer operand is reported as type 0, a number, with the same message as the real one
    // above.
    EXPECT_EQ(ScriptErrorOf([&] { (void)(text * 2); }),
              "invalid type for *= lhs=ab (type=1), rhs=2 (type=0)");
    EXPECT_NE(ScriptErrorOf([&] { (void)(text - 3); }), "");  // "ab" does not read as a number
    // A two-operand routine works on a copy that shares this record. Each of the three raising
    // calls must drop its reference; one leaked per call would leave the count at 4.
    EXPECT_EQ(record->m_refCount, 1);
    RValue_Free(&text);

    const RValue five = I32(5);
    // The int32 on the left gives way to the real factor, so the product is 12.5 and not a
    // truncated integer.
    RValue product = five * 2.5;
    EXPECT_EQ(product.Kind(), kValueNumber);
    EXPECT_EQ(product.real, 12.5);
    RValue less = Num(10) - 4;
    EXPECT_EQ(less.real, 6.0);
    RValue repeated = Num(2) * 3;
    EXPECT_EQ(repeated.real, 6.0);
}

TEST_F(ValueOperatorsTest, ComparisonsWithAnInteger) {
    // The difference of 0.000001 lies within the default tolerance of 0.00001, so the values count
    // as equal. That is also why <= holds below while < does not.
    EXPECT_TRUE(Num(1.000001) == 1);
    EXPECT_FALSE(Num(1.1) == 1);
    EXPECT_TRUE(Num(0.5) < 1);
    EXPECT_TRUE(Num(1.000001) <= 1);
    EXPECT_FALSE(Num(1.000001) < 1);
    EXPECT_TRUE(Num(2) > 1);
    EXPECT_TRUE(Num(1) >= 1);
    EXPECT_TRUE(I32(3) > 2);
    EXPECT_TRUE(I64(-3) < 0);
    EXPECT_TRUE(Bool(true) == 1);
    // An undefined value is unordered: all five comparisons are false, so a false < does not imply
    // >=.
    const RValue undefined = RValue_Undefined();
    EXPECT_FALSE(undefined < 1);
    EXPECT_FALSE(undefined <= 1);
    EXPECT_FALSE(undefined > 1);
    EXPECT_FALSE(undefined >= 1);
    EXPECT_FALSE(undefined == 1);

    // The tolerance is read at each call.
    MathEpsilon = 0.5;
    // 1.4 is 0.4 away from 1, inside a tolerance of 0.5 but outside the default that is set again
    // below.
    EXPECT_TRUE(Num(1.4) == 1);
    // The getter sees a direct write to MathEpsilon, and the setter changes what the next
    // comparison uses, so both work on the same variable.
    EXPECT_EQ(Math_GetEpsilon(), 0.5);
    Math_SetEpsilon(1e-05);
    EXPECT_FALSE(Num(1.4) == 1);
}

// The two arguments of a comparison that the operators choose themselves.
struct CompareCall {
    bool report;
    double tolerance;
};
// Global because the replacement comparison is a lambda without captures and has no other place to
// store its calls.
std::vector<CompareCall> g_calls;

TEST_F(ValueOperatorsTest, ComparisonsPassTheReportFlagAndTheTolerance) {
    // TearDown does not restore this hook, so the test must. It does so before the first ASSERT,
    // which could otherwise leave the function with the recorder still installed.
    const auto interim = RValue_Compare;
    RValue_Compare = [](const RValue*, const RValue*, bool report, double tolerance) {
        g_calls.push_back({report, tolerance});
        return 0;
    };
    MathEpsilon = 0.25;
    const RValue value = I32(1);
    (void)(value < 1);
    (void)(value <= 1);
    (void)(value >= 1);
    (void)(value > 1);
    (void)(value == 1);
    RValue_Compare = interim;
    ASSERT_EQ(g_calls.size(), 5u);
    // The calls were made in the order <, <=, >=, >, ==, so the first four are the ordering
    // operators and index 4 is equality.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(g_calls[i].report) << i;
    EXPECT_FALSE(g_calls[4].report);
    for (const CompareCall& call : g_calls) EXPECT_EQ(call.tolerance, 0.25);
    g_calls.clear();

    // What the flag means in practice, with the real comparison back in place: ordering an array
    // raises an error, testing it for equality does not.
    const RValue array = objects_.Array({});
    EXPECT_EQ(ScriptErrorOf([&] { (void)(array < 1); }), "Illegal array use");
    EXPECT_EQ(ScriptErrorOf([&] { (void)(array == 1); }), "");
}

TEST_F(ValueOperatorsTest, Indexing) {
    EXPECT_EQ(ScriptErrorOf([] { (void)Num(1)[0]; }), "trying to index variable that is not an array");
    // The array kind alone is not enough; a null array pointer gets the same error as a number.
    RValue null_array = OfKind(kValueArray);
    EXPECT_EQ(ScriptErrorOf([&] { (void)null_array[0]; }), "trying to index variable that is not an array");
    const RValue empty = objects_.Array({});
    EXPECT_EQ(ScriptErrorOf([&] { (void)empty[0]; }), "index out of bounds request 0 maximum size is 0");

    CurrentArrayOwner = 77;
    const RValue pair = objects_.Array({Num(4), Num(5)});
    // Cleared so that the 77 found afterwards can only come from the index operator: even a read
    // stamps the current owner on the array.
    pair.arr->m_owner = 0;
    RValue* element = pair[1];
    // The operator returns the address of the slot itself, not of a copy.
    EXPECT_EQ(element, pair.arr->ElementAt(1));
    EXPECT_EQ(pair.arr->m_owner, 77);
    EXPECT_EQ(ScriptErrorOf([&] { (void)pair[5]; }), "index out of bounds request 5 maximum size is 2");
    // A negative index is refused with the number as given, not wrapped round to a large unsigned
    // one.
    EXPECT_EQ(ScriptErrorOf([&] { (void)pair[-1]; }), "index out of bounds request -1 maximum size is 2");
    EXPECT_EQ(pair.arr->m_length, 2);  // reads never grow
}

TEST_F(ValueOperatorsTest, AccumulatorGrowsByHalf) {
    TextAccumulator accumulator;
    TextAccumulator_Append(accumulator, "abc", 3);
    EXPECT_EQ(accumulator.capacity, 6);           // 1.5 x (3 + 1)
    TextAccumulator_Append(accumulator, "d", 1);  // 6 - 3 - 1 is not below 2: no growth
    EXPECT_EQ(accumulator.capacity, 6);
    // The 15 is 4 characters in use, 10 new ones and the terminator; 1.5 x 15 = 22.5 is cut to 22.
    TextAccumulator_Append(accumulator, "0123456789", 10);  // 1.5 x 6 = 9 < 15: 1.5 x 15
    EXPECT_EQ(accumulator.capacity, 22);
    EXPECT_STREQ(accumulator.Text(), "abcd0123456789");
    // The terminator is not counted: 4 + 10.
    EXPECT_EQ(accumulator.used, 14);

    TextAccumulator values;
    const RValue a = Num(1.5);
    ValueText_Append(values, &a);
    const RValue b = Str("x");
    ValueText_Append(values, &b);
    EXPECT_STREQ(values.Text(), "1.50x");
    const RValue undefined = RValue_Undefined();
    EXPECT_EQ(ScriptErrorOf([&] { ValueText_Append(values, &undefined); }),
              "unable to add undefined to a string");
    // The refused value has added nothing, so the text gathered before the error is intact.
    EXPECT_STREQ(values.Text(), "1.50x");
    // Only b holds a text record and needs freeing; the cast is there because b is declared const.
    RValue_Free(const_cast<RValue*>(&b));
}

// The allocation-failure report of the runner is a runtime error.
void FailureAsError(const char* text, int) {
    Runtime_ErrorText(text);
}

TEST_F(ValueOperatorsTest, TextsPastTheStringLimitAreRefusedNotWrapped) {
    // Makes a refused allocation raise a script error, which ScriptErrorOf can then hand back as
    // text.
    MemoryManager_SetFailureHandler(FailureAsError);
    RValue count = Num(2147483647.0);
    const RValue ab = Str("ab");
    // 2147483647 copies of two bytes plus the terminator make 4294967295. In a signed 32-bit
    // integer that size would be -1, so it has to be computed in a wider or unsigned type.
    EXPECT_EQ(ScriptErrorOf([&] { count *= ab; }),
              "Memory allocation failed: Attempting to allocate 4294967295 bytes\n");
    // The count is still a number, so the operand was not overwritten before the allocation
    // succeeded.
    EXPECT_EQ(count.Kind(), kValueNumber);

    TextAccumulator accumulator;
    // Only 2 bytes remain, so the append must grow. The size it needs, INT32_MAX - 4 + 10 + 1, is
    // 7 past the largest int32 and must be refused rather than wrapped to a negative number.
    accumulator.used = INT32_MAX - 4;  // as after a long chain of joins (no block needed to refuse)
    accumulator.capacity = INT32_MAX - 2;
    EXPECT_NE(ScriptErrorOf([&] { TextAccumulator_Append(accumulator, "0123456789", 10); }), "");
    EXPECT_EQ(accumulator.used, INT32_MAX - 4);
    // The sizes were made up and no block stands behind them, so they go back to zero before the
    // accumulator is destroyed.
    accumulator.used = 0;
    accumulator.capacity = 0;
    RValue_Free(const_cast<RValue*>(&ab));
}

}  // namespace

namespace {

// The operators the compiled game relies on: `%=` of a value, `+=` of a real and of a text
// literal, by the kind of each operand. "r" is a real right operand, "t" a text one.
struct GameOperatorCase {
    const char* name;
    RValue left;
    // Selects which of the next three fields is used; the rows fill the others with 0 or empty
    // text.
    const char* op;    // "%=", "+=r", "+=t"
    RValue right;      // for "%="
    double real;       // for "+=r"
    const char* text;  // for "+=t"
    // Kind and text of the left operand afterwards, which after an error are those it started
    // with.
    uint32_t kind;
    const char* result;
    const char* message;
};

TEST_F(ValueOperatorsTest, TheGameCodesRemainderRealAdditionAndTextAppendByKind) {
    // The remainder takes the sign of the left operand: -7 mod 3 is -1. An int64 on either side
    // widens the result, and 10000000007 mod 10 = 7 comes out right only in 64 bits. The minimum
    // mod -1 is 0, a case C++ leaves undefined. Unlike division, a zero divisor raises an error.
    // Adding a real turns both integer kinds into a number, even for a whole 1, whereas adding the
    // text "2" to an int32 keeps it an int32.
    const std::vector<GameOperatorCase> cases = {
        {"real mod real", Num(7.5), "%=", Num(2), 0, "", kValueNumber, "1.50", ""},
        {"negative real mod", Num(-7), "%=", Num(3), 0, "", kValueNumber, "-1", ""},
        {"bool keeps its kind", Bool(true), "%=", Num(2), 0, "", kValueBool, "1", ""},
        {"text becomes a real", Str("7"), "%=", Num(4), 0, "", kValueNumber, "3", ""},
        {"int32 mod int32", I32(-7), "%=", I32(3), 0, "", kValueInt32, "-1", ""},
        {"int32 minimum mod -1", I32(INT32_MIN), "%=", I32(-1), 0, "", kValueInt32, "0", ""},
        {"int64 mod int32", I64(10000000007), "%=", I32(10), 0, "", kValueInt64, "7", ""},
        {"int32 mod int64", I32(9), "%=", I64(4), 0, "", kValueInt64, "1", ""},
        {"int64 mod int64", I64(-9), "%=", I64(4), 0, "", kValueInt64, "-1", ""},
        {"int32 mod real", I32(7), "%=", Num(2.5), 0, "", kValueNumber, "2", ""},
        {"int64 mod text", I64(7), "%=", Str("4"), 0, "", kValueNumber, "3", ""},
        {"real by zero", Num(3), "%=", Num(0), 0, "", kValueNumber, "3", "unable to mod by 0"},
        {"int32 by zero", I32(3), "%=", I32(0), 0, "", kValueInt32, "3", "unable to mod by 0"},
        {"int64 by zero real", I64(3), "%=", Num(0), 0, "", kValueInt64, "3", "unable to mod by 0"},
        {"real by a pointer", Num(3), "%=", Ptr(nullptr), 0, "", kValueNumber, "3",
         "invalid type for %= lhs=3 (type=0), rhs=null (type=3)"},
        {"null left", OfKind(kValueNull), "%=", Num(2), 0, "", kValueNull, "",
         "invalid type for %= lhs= (type=12), rhs=2 (type=0)"},

        {"real plus real", Num(1.5), "+=r", Num(0), 2, "", kValueNumber, "3.50", ""},
        {"bool plus real", Bool(false), "+=r", Num(0), 1, "", kValueBool, "1", ""},
        {"int32 plus real", I32(2), "+=r", Num(0), 0.5, "", kValueNumber, "2.50", ""},
        {"int64 plus real", I64(2), "+=r", Num(0), 1, "", kValueNumber, "3", ""},
        {"text plus real", Str("ab"), "+=r", Num(0), 1, "", kValueString, "ab",
         "unable to add a number to string"},
        {"null plus real", OfKind(kValueNull), "+=r", Num(0), 1, "", kValueNull, "",
         "invalid type for += lhs= (type=12), rhs=1 (type=0)"},

        {"text plus text", Str("ab"), "+=t", Num(0), 0, "cd", kValueString, "abcd", ""},
        {"empty text plus text", Str(""), "+=t", Num(0), 0, "cd", kValueString, "cd", ""},
        {"real plus numeric text", Num(1), "+=t", Num(0), 0, "2", kValueNumber, "3", ""},
        {"int32 plus numeric text", I32(1), "+=t", Num(0), 0, "2", kValueInt32, "3", ""},
        {"null plus text", OfKind(kValueNull), "+=t", Num(0), 0, "cd", kValueNull, "",
         "invalid type for += lhs= (type=12), rhs=cd (type=1)"},
    };
    for (const GameOperatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RValue left = c.left;
        RValue right = c.right;
        // As a std::string, == compares the characters and not the addresses of the literals.
        const std::string op = c.op;
        const std::string message = ScriptErrorOf([&] {
            if (op == "%=")
                RValue_ModAssign(&left, &right);
            else if (op == "+=r")
                RValue_AddAssignReal(&left, c.real);
            else
                RValue_AddAssignText(&left, c.text);
        });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(left.Kind(), c.kind);
        EXPECT_EQ(Text(left), c.result);
        RValue_Free(&left);
        RValue_Free(&right);
    }
}

TEST_F(ValueOperatorsTest, ComparisonsWithARealAndWithAnIntegerUseTheToleranceAndFailWhenUnordered) {
    struct Row {
        const char* name;
        RValue value;
        double right;
        // The first two are expected against the real right operand, the last two against the same
        // value cast to int.
        bool equal, greater, at_least_int, greater_int;
    };
    const RValue undefined = RValue_Undefined();
    // With the default tolerance of 0.00001, 1.000004 equals 1, so it is at least 1 but not
    // greater, while 1.00002 is greater. The text "1" is unordered against a number although
    // arithmetic reads it as one, so all four columns are false, as for undefined.
    const std::vector<Row> rows = {
        {"within the tolerance", Num(1.000004), 1, true, false, true, false},
        {"just past it", Num(1.00002), 1, false, true, true, true},
        {"below", Num(0.99), 1, false, false, false, false},
        {"bool", Bool(true), 1, true, false, true, false},
        {"int64", I64(2), 1, false, true, true, true},
        {"numeric text", Str("1"), 1, false, false, false, false},
        {"undefined", undefined, 1, false, false, false, false},
    };
    // Taken by value because RValue_Free needs a value it may change.
    for (Row r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(RValue_EqualsReal(&r.value, r.right), r.equal);
        EXPECT_EQ(RValue_GreaterThanReal(&r.value, r.right), r.greater);
        EXPECT_EQ(r.value >= static_cast<int>(r.right), r.at_least_int);
        EXPECT_EQ(r.value > static_cast<int>(r.right), r.greater_int);
        RValue_Free(&r.value);
    }
    MathEpsilon = 0.5;
    const RValue near = Num(1.4);
    EXPECT_TRUE(RValue_EqualsReal(&near, 1));
    // Equality within the tolerance rules out greater, even though 1.4 is plainly above 1.
    EXPECT_FALSE(RValue_GreaterThanReal(&near, 1));
}

}  // namespace
