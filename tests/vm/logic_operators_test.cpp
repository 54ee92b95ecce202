// The bitwise, shift, unary, conversion and comparison instructions in the operator suite. Rows
// marked kSame are held against the compiled path (the comparisons against the value comparison
// with the epsilon and the script-object routines); the others name where the interpreter's own
// rule parts from it.
#include "data/data_install.h"
#include "vm/operator_suite.h"

namespace {

// Used where a result must be NaN, as when script negation gets a text without a number. A NaN
// operand is written D("nan") instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Expected in three situations: a 32-bit shift that lands in the sign bit, negation of the
// smallest int32, which wraps to itself, and a double that has no int32 value, such as 3e10 or
// NaN. As a double it is exactly -2147483648, so Real(kInt32Min, 5) loses nothing.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// A variable result of kind bool.
Expect BoolVariable(double x) {
    // The 5 is the variable type code, the same digit the row names use. Only the kind is replaced
    // afterwards, so the number is kept as given: negating a true variable is expected as kind
    // bool holding -1, not clamped to 0 or 1.
    Expect e = Real(x, 5);
    e.kind = kValueBool;
    return e;
}

// Builds a shr row, the one instruction here that also needs to know whether the shift is
// unsigned. With the flag false, -8 by 1 gives -4 because the sign is copied in; with it true,
// zeros come in and the same operands give 2147483644. Mode 0 selects the typed rules, and the
// script rows pass 1.
Row Shr(const char* name, Operand l, Operand r, Expect e, bool unsigned_shift, int mode = 0) {
    Row row{name, "shr", mode, std::move(l), std::move(r), std::move(e)};
    // Set after construction because the braced list fills just the leading columns. Rows built
    // here carry no last-column text such as kSame.
    row.unsignedShift = unsigned_shift;
    return row;
}

// Runs tables of rows through the base fixture's CheckAll. A row gives a name, an instruction, a
// mode, a left and a right operand and the expected outcome; unary rows leave the left slot to
// N(), and conversions put the destination type there with To(). Digits in the names are type
// codes: 0 double, 1 float, 2 int32, 3 int64, 4 boolean, 5 variable, 6 string. In two-operand rows
// the left type comes first; in conv rows the destination does.
class LogicOperatorTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        Data_InstallHooks();  // the value comparison the compiled path uses
    }
    void TearDown() override {
        // The epsilon is set through a free function, so a value changed by one test would
        // otherwise reach the next. Rows such as 1.0 == 1.00002 being false hold only with 1e-05,
        // and SetUp does not set it.
        Math_SetEpsilon(1e-05);
        OperatorTest::TearDown();
    }
};

// Mode 0 picks the rule from the pair of operand types, and the pairs are not symmetric: or
// accepts a double with a boolean, and rejects an int32 with one. In the variable errors, :1:
// marks the right operand and :2: the left.
TEST_F(LogicOperatorTest, BitwiseTyped) {
    // Doubles are truncated to integers first, so 6.7 and 3.2 become 6 & 3 = 2, and the result
    // goes back to a double. An int32 beside an int64 is sign-extended: -1 becomes 64 one bits, so
    // masking with 4294967296 keeps that bit. Two booleans stay boolean, while a boolean beside a
    // double counts as 0 or 1, making true | 4.0 equal 5. A variable operand makes the result a
    // variable.
    CheckAll({
        {"and 00 truncates", "and", 0, D("6.7"), D("3.2"), Real(2)},
        {"and 02", "and", 0, D("12.9"), I("10"), Real(8)},
        {"and 22", "and", 0, I("-1"), I("255"), Int32(255)},
        {"and 23 sign-extends", "and", 0, I("-1"), L("4294967296"), Int64(4294967296LL)},
        {"and 04 the boolean's value", "and", 0, D("7"), B("true"), Real(1)},
        {"and 44", "and", 0, B("true"), B("false"), Bool(false)},
        {"and 42", "and", 0, I("1"), B("true"), Error("DoAnd :: Execution Error")},
        {"and 06 parses the text", "and", 0, D("7"), S("3"), Real(3)},
        {"and 06 without a number", "and", 0, D("7"), S("x"),
         Error("unable to convert string \"x\" to float")},
        {"and variable result", "and", 0, V("real 10"), I("3"), Real(2, 5)},
        {"and right array", "and", 0, I("1"), V("array"), Error("DoAnd :1: illegal array use")},
        {"and left pointer", "and", 0, V("ptr"), I("1"), Error("DoAnd :2: illegal pointer use")},
        {"or 40", "or", 0, B("true"), D("4.0"), Real(5)},
        {"or 04", "or", 0, D("4"), B("true"), Real(5)},
        {"or 44", "or", 0, B("false"), B("true"), Bool(true)},
        {"or 33", "or", 0, L("4294967296"), L("1"), Int64(4294967297LL)},
        {"or 24", "or", 0, I("1"), B("true"), Error("DoOr :: Execution Error")},
        {"or undefined", "or", 0, V("undefined"), I("1"), Error("DoOr :2: undefined value")},
        {"xor 44", "xor", 0, B("true"), B("true"), Bool(false)},
        {"xor 33", "xor", 0, L("5"), L("3"), Int64(6)},
        {"xor 20", "xor", 0, I("5"), D("1.5"), Real(4)},
        {"xor 04", "xor", 0, D("1"), B("true"), Error("DoXor :: Execution Error")},
        {"xor vec3", "xor", 0, I("1"), V("vec3"), Error("DoXor :1: Malformed variable")},
    });
}

// The width of the shift follows the wider operand and the count is masked to that width, so no
// count is out of range. In 32 bits 33 acts as 1 and -1 acts as 31; in 64 bits 65 acts as 1. A
// double on either side makes the result a double, after both sides are truncated.
TEST_F(LogicOperatorTest, ShiftsTyped) {
    // The int32 -1 shifted by an int64 count of 40 is widened before shifting, otherwise the count
    // would be masked to 8. Its expectation is written as a negated shift of 1, which avoids
    // shifting a negative number in the test itself. The unsigned 64-bit row leaves the top four
    // of 64 one bits: 15.
    CheckAll({
        {"shl 22 count mod 32", "shl", 0, I("1"), I("33"), Int32(2)},
        {"shl 22 into the sign bit", "shl", 0, I("1"), I("31"), Int32(kInt32Min)},
        {"shl 22 negative count", "shl", 0, I("1"), I("-1"), Int32(kInt32Min)},
        {"shl 33 count mod 64", "shl", 0, L("1"), L("65"), Int64(2)},
        {"shl 00", "shl", 0, D("-8.0"), D("1"), Real(-16)},
        {"shl 02 truncates L", "shl", 0, D("1.5"), I("3"), Real(8)},
        {"shl 20 truncated count", "shl", 0, I("3"), D("1.9"), Real(6)},
        {"shl 23", "shl", 0, I("-1"), L("40"), Int64(-(1LL << 40))},
        {"shl 44", "shl", 0, B("true"), B("true"), Error("DoShl :: Execution Error")},
        {"shl right variable error", "shl", 0, I("1"), V("undefined"), Error("DoShl :: undefined value")},
        {"shl left variable error", "shl", 0, V("array"), I("1"), Error("DoShl :2: illegal array use")},
        Shr("shr 22", I("-8"), I("1"), Int32(-4), false),
        Shr("shr 22 unsigned", I("-8"), I("1"), Int32(2147483644), true),
        Shr("shr 22 unsigned by 2", I("-8"), I("2"), Int32(1073741822), true),
        Shr("shr 00", D("-8.0"), D("1"), Real(-4), false),
        Shr("shr 23", I("-8"), L("1"), Int64(-4), false),
        Shr("shr 32", L("-16"), I("2"), Int64(-4), false),
        Shr("shr 30", L("-16"), D("2"), Real(-4), false),
        Shr("shr 33 unsigned", L("-1"), L("60"), Int64(15), true),
        Shr("shr 44", B("true"), B("true"), Error("DoShr :: Execution Error"), false),
        Shr("shr right variable error", I("1"), V("ptr"), Error("DoShr :1: illegal pointer use"), false),
    });
}

// A nonzero mode selects the script rules: both sides are turned into numbers, cut to 32 bits, and
// the result is a real variable whatever the operand types were. An unset operand raises a message
// naming its side and the operator, while a struct fails in the number conversion with a different
// text.
TEST_F(LogicOperatorTest, BitwiseScriptForms) {
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1 and masking with 3 gives 1. Shifting 1 by
    // 31 yields the negative -2147483648, since the 32-bit result is read as signed before it
    // becomes a real.
    CheckAll({
        {"and", "and", 1, I("6"), I("3"), Real(2, 5)},
        {"or a text", "or", 1, S("8"), I("1"), Real(9, 5)},
        {"xor mode 2", "xor", 2, D("5.9"), D("1"), Real(4, 5)},
        {"and 32 bits", "and", 1, D("4294967297"), D("3"), Real(1, 5)},
        {"shl count mod 32", "shl", 1, I("1"), I("33"), Real(2, 5)},
        {"shl into the sign", "shl", 3, I("1"), I("31"), Real(kInt32Min, 5)},
        Shr("shr unsigned", I("-8"), I("2"), Real(1073741822, 5), true, 1),
        Shr("shr signed", I("-8"), I("2"), Real(-2, 5), false, 1),
        {"and unset right", "and", 1, I("1"), V("unset"), Raise("could not find variable after '&'")},
        {"or unset left", "or", 1, V("unset"), I("1"), Raise("could not find variable before '|'")},
        {"shr unset right", "shr", 1, I("1"), V("unset"), Raise("could not find variable after '>>'")},
        {"or struct left", "or", 1, V("struct"), I("1"),
         Error("DoOr - could not convert lhs expr to a number")},
        {"xor struct right", "xor", 1, I("1"), V("struct"),
         Error("DoXor - could not convert rhs expr to a number")},
        {"and struct right", "and", 1, I("1"), V("struct"),
         Error("DoAnd - could not convert rhs expr to a number")},
    });
}

// Unary typed rules keep the operand's type, with exceptions worth knowing: a negated boolean item
// becomes int32 -1, and a string item is parsed and comes back as a real variable. Mode 3 on neg
// still follows the typed rules; just 1 and 2 are script forms in these tables.
TEST_F(LogicOperatorTest, NegAndNotTyped) {
    // For not, a boolean is flipped logically and numbers are complemented bitwise. A double goes
    // through int64: 2.7 becomes 2, and ~2 is -3. NaN becomes the smallest int64, whose complement
    // is the largest; as a double that rounds to 2^63, as does the literal in the row. Undefined
    // is reported as a malformed variable by not, but as an undefined value by neg.
    CheckAll({
        {"neg int32", "neg", 0, N(), I("5"), Int32(-5)},
        {"neg smallest int32 wraps", "neg", 0, N(), I("-2147483648"), Int32(kInt32Min)},
        {"neg smallest int64 wraps", "neg", 0, N(), L("-9223372036854775808"),
         Int64(std::numeric_limits<int64_t>::min())},
        {"neg boolean item", "neg", 0, N(), B("true"), Int32(-1)},
        {"neg double", "neg", 0, N(), D("2.5"), Real(-2.5)},
        {"neg zero flips the sign", "neg", 0, N(), D("0"), Real(-0.0)},
        {"neg float", "neg", 0, N(), F("1.5"), Real(-1.5, 1)},
        {"neg string item", "neg", 0, N(), S("2.5"), Real(-2.5, 5)},
        {"neg string without a number", "neg", 0, N(), S("x"),
         Error("unable to convert string \"x\" to float")},
        {"neg int32 variable", "neg", 0, N(), V("int32 7"), Int32(-7, 5)},
        {"neg bool variable", "neg", 0, N(), V("bool true"), BoolVariable(-1)},
        {"neg string variable", "neg", 0, N(), V("string 3"), Real(-3, 5)},
        {"neg array", "neg", 0, N(), V("array"), Error("DoNeg :1: illegal array use")},
        {"neg undefined", "neg", 0, N(), V("undefined"), Error("DoNeg :1: undefined value")},
        {"neg mode 3 is typed", "neg", 3, N(), I("4"), Int32(-4)},
        {"not boolean item", "not", 0, N(), B("false"), Bool(true)},
        {"not int32", "not", 0, N(), I("0"), Int32(-1)},
        {"not int64", "not", 0, N(), L("0"), Int64(-1)},
        {"not double", "not", 0, N(), D("2.7"), Real(-3)},
        {"not float", "not", 0, N(), F("2.5"), Real(-3, 1)},
        {"not NaN through the smallest int64", "not", 0, N(), D("nan"), Real(9223372036854775807.0)},
        {"not int64 variable", "not", 0, N(), V("int64 5"), Int64(-6, 5)},
        {"not string item", "not", 0, N(), S("5"), Real(-6, 5)},
        {"not array", "not", 0, N(), V("array"), Error("DoNot :: illegal array use")},
        {"not pointer", "not", 0, N(), V("ptr"), Error("DoNot :: Malformed variable")},
        {"not undefined", "not", 0, N(), V("undefined"), Error("DoNot :: Malformed variable")},
    });
}

// The mode chooses the operator here, not only the rule set. For neg, 1 is unary minus and 2 is
// unary plus; for not, 1 is logical and 2 is bitwise. Logical not yields a boolean item, the
// others a real variable.
TEST_F(LogicOperatorTest, NegAndNotScriptForms) {
    // A text without a number gives NaN under script negation, where the typed form stops with an
    // error. Undefined counts as 0, so its negation is -0.0. Logical not tests truth rather than
    // parsing, which is why "abc" is true and its negation false.
    CheckAll({
        {"neg a text", "neg", 1, N(), S("2.5"), Real(-2.5, 5)},
        {"neg a text without a number is NaN", "neg", 1, N(), S("abc"), Real(kNaN, 5)},
        {"neg undefined: the core's number of undefined is 0", "neg", 1, N(), V("undefined"), Real(-0.0, 5)},
        {"unary plus", "neg", 2, N(), S("4"), Real(4, 5)},
        {"neg unset", "neg", 1, N(), V("unset"), Raise("could not find lhs variable in unary-")},
        {"plus unset", "neg", 2, N(), V("unset"), Raise("could not find lhs variable in unary - #2")},
        {"neg struct", "neg", 1, N(), V("struct"), Error("Unary - could not convert expr to a number")},
        {"logical not of a text", "not", 1, N(), S("abc"), Bool(false)},
        {"logical not of 0", "not", 1, N(), I("0"), Bool(true)},
        {"bitwise not", "not", 2, N(), I("5"), Real(-6, 5)},
        {"logical not unset", "not", 1, N(), V("unset"), Raise("could not find lhs variable in logical not")},
        {"bitwise not unset", "not", 2, N(), V("unset"), Raise("could not find lhs variable in binary not")},
        {"bitwise not struct", "not", 2, N(), V("struct"),
         Error("Unary ~ could not convert expr to a number")},
    });
}

// Pins the exact bits of the result, which a value check cannot do because NaN is unequal to
// itself. The sign bit must be clear: flipping the sign of this very pattern would set all 64 bits
// and fail the test.
TEST_F(LogicOperatorTest, ScriptNegOfNaNHasTheOneBitPattern) {
    Load(".code main\n push.s \"x\"\n neg.s 1\n ret.v\n");
    const RValue got = Run();
    uint64_t bits;
    // Copies the bytes of the real so they can be compared as an integer; a cast would convert the
    // value, and converting NaN to an integer is undefined.
    std::memcpy(&bits, &got.real, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
}

// Each row names a destination with To() and converts the right operand to it. Two failures are
// told apart: Error ends the run, while GoesOn expects the message and then a default result, such
// as 0 or false for a text that cannot be parsed.
TEST_F(LogicOperatorTest, ConvTyped) {
    // A number is true only above one half, so 0.5 and -1 are false and 0.51 is true. Int64 to
    // int32 keeps the low half: 4294967301 is 2^32 + 5, giving 5. Doubles become text with six
    // significant digits, hence 1.23457e+08. Into a variable, an int32 becomes a real while an
    // int64 stays an int64, and a bool variable loses its kind and comes back as a real 1.
    // Undefined converts to false but is an error for a double.
    CheckAll({
        {"20 truncates", "conv", 0, To(2), D("-2.7"), Int32(-2)},
        {"20 out of range", "conv", 0, To(2), D("3e10"), Int32(kInt32Min)},
        {"20 NaN", "conv", 0, To(2), D("nan"), Int32(kInt32Min)},
        {"30 NaN", "conv", 0, To(3), D("nan"), Int64(std::numeric_limits<int64_t>::min())},
        {"30 truncates", "conv", 0, To(3), D("-2.5"), Int64(-2)},
        {"40 at one half", "conv", 0, To(4), D("0.5"), Bool(false)},
        {"40 above one half", "conv", 0, To(4), D("0.51"), Bool(true)},
        {"42 negative", "conv", 0, To(4), I("-1"), Bool(false)},
        {"01 widens", "conv", 0, To(0), F("1.5"), Real(1.5)},
        {"10 rounds", "conv", 0, To(1), D("0.5"), Real(0.5, 1)},
        {"32 sign-extends", "conv", 0, To(3), I("-3"), Int64(-3)},
        {"23 low 32 bits", "conv", 0, To(2), L("4294967301"), Int32(5)},
        {"24 boolean", "conv", 0, To(2), B("true"), Int32(1)},
        {"62", "conv", 0, To(6), I("42"), Str("42")},
        {"60", "conv", 0, To(6), D("0.1"), Str("0.1")},
        {"60 %g", "conv", 0, To(6), D("123456789.0"), Str("1.23457e+08")},
        {"61", "conv", 0, To(6), F("1.5"), Str("1.5")},
        {"63", "conv", 0, To(6), L("-9000000000"), Str("-9000000000")},
        {"64", "conv", 0, To(6), B("false"), Str("false")},
        {"46 any case", "conv", 0, To(4), S("TRUE"), Bool(true)},
        {"46 a number", "conv", 0, To(4), S("0.7"), Bool(true)},
        {"46 neither", "conv", 0, To(4), S("yes"),
         GoesOn("unable to convert string \"yes\" to bool", Bool(false))},
        {"26 a tail", "conv", 0, To(2), S("12abc"), Int32(12)},
        {"26 no number", "conv", 0, To(2), S("abc"),
         GoesOn("unable to convert string \"abc\" to int64", Int32(0))},
        {"06 no number", "conv", 0, To(0), S("x"),
         GoesOn("unable to convert string \"x\" to float", Real(0))},
        {"66", "conv", 0, To(6), S("ab"), Str("ab")},
        {"56 a text", "conv", 0, To(5), S("ab"), Str("ab", 5)},
        {"52", "conv", 0, To(5), I("7"), Real(7, 5)},
        {"53", "conv", 0, To(5), L("7"), Int64(7, 5)},
        {"54", "conv", 0, To(5), B("true"), BoolVariable(1)},
        {"55 a bool stays a real", "conv", 0, To(5), V("bool true"), Real(1, 5)},
        {"65 a real variable", "conv", 0, To(6), V("real 2.5"), Str("2.5")},
        {"25 int32 variable", "conv", 0, To(2), V("int32 7"), Int32(7)},
        {"05 a text variable", "conv", 0, To(0), V("string 3"), Real(3)},
        {"25 array", "conv", 0, To(2), V("array"), Error("DoConv :1: illegal array use")},
        {"25 vec3", "conv", 0, To(2), V("vec3"), Error("DoConv :1: Malformed variable")},
        {"45 undefined", "conv", 0, To(4), V("undefined"), Bool(false)},
        {"45 null", "conv", 0, To(4), V("null"), Bool(false)},
        {"05 undefined", "conv", 0, To(0), V("undefined"), Error("DoConv :1: illegal undefined/null use")},
        {"25 unset", "conv", 0, To(2), V("unset"), Error("DoConv :1: Could not find variable")},
        {"no such destination", "conv", 0, To(15), I("1"), Error("DoConv :: Execution Error")},
    });
}

// In script modes the mode decides the result and the destination code does not: modes 1 and 3
// give a boolean even with To(2), and modes 2 and 6 give a real variable even with To(0).
TEST_F(LogicOperatorTest, ConvScriptForms) {
    // Truth of a text does not depend on its number, so "0" is true. A struct is true as well, yet
    // has no number, so the same operand succeeds in mode 1 and fails in mode 2.
    CheckAll({
        {"truth of \"0\"", "conv", 1, To(4), S("0"), Bool(true)},
        {"truth of \"\"", "conv", 3, To(2), S(""), Bool(false)},
        {"truth of a struct", "conv", 1, To(4), V("struct"), Bool(true)},
        {"number of a text", "conv", 2, To(5), S("12"), Real(12, 5)},
        {"number of a boolean", "conv", 6, To(0), B("true"), Real(1, 5)},
        {"number of a struct", "conv", 2, To(5), V("struct"),
         Error("DoConv - could not convert expr to a number")},
        {"truth of unset", "conv", 1, To(4), V("unset"), Raise("could not find lhs variable on conv")},
        {"number of unset", "conv", 2, To(5), V("unset"), Raise("could not find lhs variable on conv")},
    });
}

// Modes 1 to 6 are <, <=, ==, !=, >= and >, in that order. Numbers closer than the epsilon count
// as equal: 1.0 and 1.000005 are neither less nor different, so < is false and <= true, whereas
// 1.00002 is 2e-05 away and differs.
TEST_F(LogicOperatorTest, SetTyped) {
    // Takes the last column of the NaN == 1 row, where agreeing rows put kSame.
    const char* const nan_rule = "NaN against a number: all false here, 2e apart in the value comparison";
    // NaN != NaN is true, yet NaN != 1 is false, so != is not simply the opposite of == here. An
    // unparsable text against an int32 is silently unequal for == and !=, but the ordering form
    // reports it and goes on with false. A float and a double of 1.5 are unequal, though the same
    // float equals the text "1.5". Arrays can be compared for equality but not ordered.
    CheckAll({
        {"0.1 + 0.2 == 0.3", "set", 3, D("0.30000000000000004"), D("0.3"), Bool(true), kSame},
        {"1.0 == 1.00002", "set", 3, D("1.0"), D("1.00002"), Bool(false), kSame},
        {"1.0 < 1.000005 inside e", "set", 1, D("1.0"), D("1.000005"), Bool(false), kSame},
        {"1.0 <= 1.000005", "set", 2, D("1.0"), D("1.000005"), Bool(true), kSame},
        {"2 > 1", "set", 6, D("2"), D("1"), Bool(true), kSame},
        {"1 >= 2", "set", 5, D("1"), D("2"), Bool(false), kSame},
        {"NaN == NaN", "set", 3, D("nan"), D("nan"), Bool(false)},
        {"NaN != NaN", "set", 4, D("nan"), D("nan"), Bool(true)},
        {"NaN == 1", "set", 3, D("nan"), D("1"), Bool(false), nan_rule},
        {"NaN != 1", "set", 4, D("nan"), D("1"), Bool(false)},
        {"inf == inf", "set", 3, D("inf"), D("inf"), Bool(true), kSame},
        {"int32 == int64", "set", 3, I("1"), L("1"), Bool(true), kSame},
        {"int64 > int32", "set", 6, L("9000000000"), I("1"), Bool(true), kSame},
        {"int32 < double", "set", 1, I("1"), D("1.5"), Bool(true), kSame},
        {"3 <= 3.000001", "set", 2, I("3"), D("3.000001"), Bool(true), kSame},
        {"\"b\" > \"a\"", "set", 6, S("b"), S("a"), Bool(true), kSame},
        {"\"abc\" < \"abd\"", "set", 1, S("abc"), S("abd"), Bool(true), kSame},
        {"\"ab\" == \"ab\"", "set", 3, S("ab"), S("ab"), Bool(true), kSame},
        {"5 == \"5\"", "set", 3, I("5"), S("5"), Bool(true)},
        {"\"2.5\" > 2.4", "set", 6, S("2.5"), D("2.4"), Bool(true)},
        {"5 == \"x\" silently", "set", 3, I("5"), S("x"), Bool(false)},
        {"5 != \"x\" silently", "set", 4, I("5"), S("x"), Bool(true)},
        {"5 < \"x\"", "set", 1, I("5"), S("x"),
         GoesOn("unable to convert string \"x\" to int64", Bool(false))},
        {"0.5 == boolean 1", "set", 3, D("0.5"), B("true"), Bool(true)},
        {"boolean == \"true\"", "set", 3, B("true"), S("true"), Bool(true)},
        {"boolean > int32", "set", 6, B("true"), I("0"), Bool(true)},
        {"int64 == boolean mismatch", "set", 3, L("1"), B("true"), Bool(false)},
        {"float == double", "set", 3, F("1.5"), D("1.5"), Bool(false)},
        {"float != double", "set", 4, F("1.5"), D("1.5"), Bool(true)},
        {"float == text", "set", 3, F("1.5"), S("1.5"), Bool(true)},
        {"one struct", "set", 3, V("struct"), V("struct"), Bool(true), kSame},
        {"arrays equal", "set", 3, V("array"), V("array"), Bool(true)},
        {"arrays ordered", "set", 1, V("array"), V("array"), Error("illegal array use")},
        {"array against undefined", "set", 1, V("array"), V("undefined"), Bool(false)},
        {"undefined == undefined", "set", 3, V("undefined"), V("undefined"), Bool(true), kSame},
        {"number != pointer", "set", 4, D("1"), V("ptr"), Bool(true)},
        {"number == undefined", "set", 3, D("1"), V("undefined"), Bool(false), kSame},
        {"text without record == \"\"", "set", 3, V("string without text"), S(""), Bool(true)},
        {"text without record > \"a\"", "set", 6, V("string without text"), S("a"), Bool(true)},
        {"\"a\" > text without record", "set", 6, S("a"), V("string without text"), Bool(true)},
        {"real variable == int32", "set", 3, V("real 3"), I("3"), Bool(true), kSame},
        {"vec3 left", "set", 3, V("vec3"), I("1"), Error("DoSet :2: Malformed variable")},
        {"null right", "set", 3, I("1"), V("null"), Error("DoSet :1: Malformed variable")},
    });
}

// One loaded program is run three times with different epsilons. The operands are 2e-05 apart, so
// they differ at 1e-05 and match at 0.001. A value remembered from loading or from the first run
// would fail the second pass, and one remembered from the second would fail the third.
TEST_F(LogicOperatorTest, SetReadsTheEpsilonAtEveryComparison) {
    Load(".code main\n push.d 1.0\n push.d 1.00002\n set.d.d 3\n ret.b\n");
    // The first element spells out std::pair because that fixes the element type of the list as a
    // pair of double and bool; the bare braces after it are then converted to the same type.
    for (const auto& [epsilon, equal] : {std::pair{1e-05, false}, {0.001, true}, {1e-05, false}}) {
        Math_SetEpsilon(epsilon);
        const RValue got = Run();
        // The boolean comes back in the real field as 1 or 0. The epsilon is printed so that a
        // failure tells which pass it was.
        EXPECT_EQ(got.real, equal ? 1 : 0) << epsilon;
    }
}

// Modes 7 to 10 are <, >, <= and >=, a different order from the typed modes 1 to 6. Mode 11 is in,
// 12 and 13 are the loose == and !=, and 14 and 15 the strict === and !==.
TEST_F(LogicOperatorTest, SetScriptKinds) {
    // Loose equality treats undefined and null, or 1 and "1", as equal; the strict forms do not.
    // An ordering with an unset operand raises the same lhs text for either side, while the
    // equality forms and in say whether it came before or after. The in operator finds a name on
    // the struct itself or through its prototype, and a right side that is a number is an error,
    // not false.
    CheckAll({
        {"undefined < 1: the core's number of undefined is 0", "set", 7, V("undefined"), I("1"), Bool(true),
         kSame},
        {"NaN < 1", "set", 7, D("nan"), I("1"), Bool(false), kSame},
        {"NaN >= 1", "set", 10, D("nan"), I("1"), Bool(false), kSame},
        {"1 < 2", "set", 7, I("1"), I("2"), Bool(true), kSame},
        {"1 > 2", "set", 8, I("1"), I("2"), Bool(false), kSame},
        {"2 <= 2", "set", 9, I("2"), I("2"), Bool(true), kSame},
        {"1 >= 2", "set", 10, I("1"), I("2"), Bool(false), kSame},
        {"NaN <= 1", "set", 9, D("nan"), I("1"), Bool(false), kSame},
        {"\"a\" < \"b\"", "set", 7, S("a"), S("b"), Bool(true), kSame},
        {"unset left <", "set", 7, V("unset"), I("1"), Raise("could not find lhs variable on assignment")},
        {"unset right >=", "set", 10, I("1"), V("unset"), Raise("could not find lhs variable on assignment")},
        {"undefined == null", "set", 12, V("undefined"), V("null"), Bool(true), kSame},
        {"undefined === null", "set", 14, V("undefined"), V("null"), Bool(false), kSame},
        {"1 != \"1\"", "set", 13, I("1"), S("1"), Bool(false), kSame},
        {"1 !== \"1\"", "set", 15, I("1"), S("1"), Bool(true), kSame},
        {"unset before ==", "set", 12, V("unset"), I("1"),
         Raise("could not find variable before comparison")},
        {"unset after !=", "set", 13, I("1"), V("unset"), Raise("could not find variable after comparison")},
        {"unset before ===", "set", 14, V("unset"), I("1"),
         Raise("could not find variable before '==='/'!=='")},
        {"unset after !==", "set", 15, I("1"), V("unset"),
         Raise("could not find variable after '==='/'!=='")},
        {"x in, through the prototype", "set", 11, S("x"), V("struct inheriting x"), Bool(true)},
        {"absent name in", "set", 11, S("absent"), V("struct inheriting x"), Bool(false)},
        {"own name in", "set", 11, S("x"), V("prototype with x"), Bool(true)},
        {"in a number", "set", 11, S("x"), I("5"), Error("right-hand side of in operator must be an object")},
        {"unset before in", "set", 11, V("unset"), V("struct"), Raise("could not find variable before 'in'")},
        {"unset after in", "set", 11, S("x"), V("unset"), Raise("could not find variable after 'in'")},
    });
}

}  // namespace
