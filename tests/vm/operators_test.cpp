// The arithmetic instructions run as small assembled programs (push L; push R; op; ret): each row
// names the operands, the instruction's mode and the expected result with its kind and item width,
// or the error text. Error rows run twice, raising and with errors suppressed (the flag set, the
// run ended after the instruction). Typed rows on numbers and strings are held against the compiled
// operators (+=, -=, *=, /=) unless they name where the interpreter's own rule parts from them.
#include "vm/operator_suite.h"

namespace {

// The digits in a row name are the type codes of the left and then the right operand (0 double, 2
// int32, 3 int64, 6 string), so "02" is a double plus an int32. The instruction text lists them
// the other way round, right operand first: that row assembles to add.i.d. Modes 0 and 3 both
// select these typed rules.
TEST_F(OperatorTest, AddTyped) {
    // Text on the right of a number is parsed and cut to the left operand's idea of an integer:
    // 1.5 + "2.9" adds 2 and gives 3.5, and 1 + "4294967301" keeps the low 32 bits of 2^32 + 5, so
    // the sum is 6. Text without a number reports an error but, when errors are suppressed, counts
    // as 0 and the run continues. Text on the left joins only with text; a number on its right is
    // an error.
    CheckAll({
        {"00", "add", 0, D("1.5"), D("2.25"), Real(3.75), kSame},
        {"02", "add", 0, D("1.5"), I("2"), Real(3.5), kSame},
        {"03", "add", 0, D("1.5"), L("2"), Real(3.5), kSame},
        {"06 truncates the parsed real", "add", 0, D("1.5"), S("2.9"), Real(3.5),
         "06's parsed text is truncated to 32 bits"},
        {"06 blanks and a tail", "add", 0, D("1"), S("  12abc"), Real(13), nullptr},
        {"06 outside 32 bits", "add", 0, D("0"), S("1e20"), Real(-2147483648.0), nullptr},
        {"06 without a number", "add", 0, D("1.5"), S("x"),
         GoesOn("unable to convert string \"x\" to float", Real(1.5)), nullptr},
        {"20", "add", 0, I("2"), D("0.5"), Real(2.5), kSame},
        {"22", "add", 0, I("40"), I("2"), Int32(42), kSame},
        {"22 wraps", "add", 0, I("2147483647"), I("1"), Int32(-2147483648LL), "the compiled int32 sum"},
        {"23", "add", 0, I("-1"), L("5"), Int64(4), "23's 64-bit result"},
        {"26 low 32 bits", "add", 0, I("1"), S("4294967301"), Int32(6), "26 parses the text"},
        {"26 without a number", "add", 0, I("1"), S("q"),
         GoesOn("unable to convert string \"q\" to int64", Int32(1)), nullptr},
        {"30", "add", 0, L("2"), D("0.5"), Real(2.5), kSame},
        {"32", "add", 0, L("9000000000"), I("1"), Int64(9000000001LL), kSame},
        {"33 wraps", "add", 0, L("9223372036854775807"), L("1"), Int64(std::numeric_limits<int64_t>::min()),
         nullptr},
        {"36", "add", 0, L("1"), S(" 41"), Int64(42), "36 parses the text"},
        {"66", "add", 0, S("ab"), S("cd"), Str("abcd"), kSame},
        {"66 empty texts", "add", 0, S(""), S(""), Str(""), kSame},
        {"60", "add", 0, S("ab"), D("1"), Error("DoAdd :: Execution Error"),
         "60 \"DoAdd :: Execution Error\" against \"unable to add a number to string\""},
        {"62", "add", 0, S("ab"), I("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"63", "add", 0, S("ab"), L("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"float", "add", 0, F("1"), D("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"bool item", "add", 0, D("1"), B("true"), Error("DoAdd :: Execution Error"), nullptr},
        {"undefined item", "add", 0, D("1"), U(), Error("DoAdd :: Execution Error"), nullptr},
        {"code without bytes", "add", 0, D("1"), E(), Error("DoAdd :: Execution Error"), nullptr},
        {"mode 3 is typed", "add", 3, I("1"), I("2"), Int32(3), kSame},
    });
}

// One variable operand is enough to make the result a 16-byte variable item, hence shape 5 in the
// value rows. The number inside the error text tells which side was at fault: 1 is the right
// operand, 2 the left.
TEST_F(OperatorTest, AddTypedOnVariables) {
    // The kinds held in the variables pick the arithmetic, as the item types do for plain
    // operands: int32 7 + int64 5 is int64 12, and 2.5 + "3" is 5.5. A bool on the left counts as
    // 1 and the sum is a real. A string record whose text is null joins as empty text, so "ab"
    // stays "ab".
    CheckAll({
        {"55 strings", "add", 0, V("string ab"), V("string cd"), Str("abcd", 5), kSame},
        {"55 real and text", "add", 0, V("real 2.5"), V("string 3"), Real(5.5, 5), "06 truncates 3 to 3"},
        {"55 reals", "add", 0, V("real 2.5"), V("real 3"), Real(5.5, 5), kSame},
        {"55 bool left", "add", 0, V("bool true"), V("real 3"), Real(4, 5),
         "a bool left operand gives a real, not a bool"},
        {"55 int32 int64", "add", 0, V("int32 7"), V("int64 5"), Int64(12, 5), "23's 64-bit result"},
        {"05 int32 in a variable", "add", 0, D("1"), V("int32 7"), Real(8, 5), kSame},
        {"56 text without text", "add", 0, S("ab"), V("string without text"), Str("ab", 5), kSame},
        {"right array", "add", 0, D("1"), V("array"), Error("DoAdd :1: illegal array use"), nullptr},
        {"left array", "add", 0, V("array"), D("1"), Error("DoAdd :2: illegal array use"), nullptr},
        {"ptr", "add", 0, D("1"), V("ptr"), Error("DoAdd :1: illegal pointer use"), nullptr},
        {"undefined", "add", 0, V("undefined"), D("1"), Error("DoAdd :2: undefined value"), nullptr},
        {"null", "add", 0, D("1"), V("null"), Error("DoAdd :1: Malformed variable"), nullptr},
        {"struct", "add", 0, D("1"), V("struct"), Error("DoAdd :1: Malformed variable"), nullptr},
        {"unset", "add", 0, V("unset"), D("1"), Error("DoAdd :2: Malformed variable"), nullptr},
    });
}

// Mode 1 joins as soon as one side is text (1 + "2" is "12"), while mode 2 turns both sides into
// numbers ("1" + "2" is 3). Both leave a variable item.
TEST_F(OperatorTest, AddScriptForms) {
    // Undefined and unset part ways here: U() reads as undefined and counts as 0, but E() and an
    // unset variable raise a script exception. Those rows run inside a try block and expect the
    // catch with errors suppressed as well as without. Arrays and structs that yield no primitive
    // give ordinary runtime errors instead, so suppression does apply to them.
    CheckAll({
        {"1 + \"2\"", "add", 1, I("1"), S("2"), Str("12", 5), nullptr},
        {"1 + true", "add", 1, I("1"), B("true"), Real(2, 5), nullptr},
        {"reals", "add", 1, D("1.5"), L("2"), Real(3.5, 5), nullptr},
        {"text and a variable", "add", 1, V("string ab"), V("real 2.5"), Str("ab2.5", 5), nullptr},
        {"undefined is 0", "add", 1, U(), D("1"), Real(1, 5), nullptr},
        {"unset left", "add", 1, V("unset"), D("1"), Raise("could not find variable before '+' operator"),
         nullptr},
        {"unset right", "add", 1, D("1"), E(), Raise("could not find variable after '+' operator"), nullptr},
        {"array", "add", 1, D("1"), V("array"), Error("unhandled type for F_JS_ToPrimitive (2)"), nullptr},
        {"struct without valueOf", "add", 1, V("struct"), D("1"),
         Error("Could not convert left-hand-side of add operator to a primitive"), nullptr},
        {"mode 2 texts", "add", 2, S("1"), S("2"), Real(3, 5), nullptr},
        {"mode 2 struct", "add", 2, D("1"), V("struct"),
         Error("Could not convert right-hand-side of add operator to a number # 2"), nullptr},
        {"mode 2 unset", "add", 2, E(), D("1"), Raise("could not find variable before '+'"), nullptr},
        {"mode 2 unset right", "add", 2, D("1"), V("unset"), Raise("could not find variable after '+'"),
         nullptr},
    });
}

// Subtraction treats text differently from addition: it is parsed as a real and not truncated, so
// 10 - "2.5" is 7.5, and two texts subtract as numbers.
TEST_F(OperatorTest, SubTyped) {
    // An int32 minus text is a double here, where the same pair under add stays int32. Text
    // without a number ends a suppressed run instead of going on with 0, which is why these rows
    // use Error and not GoesOn. Mode 2 is still typed for sub, although for add it is a script
    // form.
    CheckAll({
        {"00", "sub", 0, D("5"), D("1.5"), Real(3.5), kSame},
        {"02", "sub", 0, D("5"), I("1"), Real(4), kSame},
        {"20", "sub", 0, I("5"), D("0.5"), Real(4.5), kSame},
        {"22", "sub", 0, I("5"), I("7"), Int32(-2), kSame},
        {"22 wraps", "sub", 0, I("-2147483648"), I("1"), Int32(2147483647), nullptr},
        {"23", "sub", 0, I("5"), L("7"), Int64(-2), nullptr},
        {"33", "sub", 0, L("5"), L("7"), Int64(-2), kSame},
        {"06 parses", "sub", 0, D("10"), S("2.5"), Real(7.5), "strings parse as reals"},
        {"66 parses both", "sub", 0, S("10"), S("4"), Real(6), nullptr},
        {"26 gives a double", "sub", 0, I("10"), S("4"), Real(6), nullptr},
        {"65 gives a variable", "sub", 0, S("10"), V("real 2.5"), Real(7.5, 5), nullptr},
        {"06 without a number", "sub", 0, D("10"), S("x"), Error("unable to convert string \"x\" to float"),
         nullptr},
        {"variable text without a number", "sub", 0, D("10"), V("string x"),
         Error("unable to convert string \"x\" to float"), nullptr},
        {"float", "sub", 0, F("1"), D("1"), Error("DoSub:: Execution Error"), nullptr},
        {"right array", "sub", 0, D("1"), V("array"), Error("DoSub :1: illegal array use"), nullptr},
        {"left ptr", "sub", 0, V("ptr"), D("1"), Error("DoSub :2: illegal pointer use"), nullptr},
        {"mode 2 is typed", "sub", 2, I("5"), I("7"), Int32(-2), nullptr},
    });
}

// Multiplication by text repeats it, and only with the count on the left: 3 * "ab" works, while
// "ab" * 3 is an error. An int64 count is refused as well.
TEST_F(OperatorTest, MulTyped) {
    // A count of 0, a negative one and NaN all give the empty text, and 2.9 is cut to 2 copies.
    // Int32 products keep their low 32 bits: 65536 * 65537 is 2^32 + 65536, which leaves 65536.
    // The array errors differ by side, so swapping the operands of such a row changes the expected
    // text.
    CheckAll({
        {"00", "mul", 0, D("1.5"), D("2"), Real(3), kSame},
        {"22", "mul", 0, I("6"), I("7"), Int32(42), kSame},
        {"22 low 32 bits", "mul", 0, I("65536"), I("65537"), Int32(65536), nullptr},
        {"32", "mul", 0, L("3000000000"), I("3"), Int64(9000000000LL), kSame},
        {"26 repeats", "mul", 0, I("3"), S("ab"), Str("ababab"), kSame},
        {"26 zero times", "mul", 0, I("0"), S("ab"), Str(""), kSame},
        {"26 negative count", "mul", 0, I("-3"), S("ab"), Str(""), nullptr},
        {"06 truncates the count", "mul", 0, D("2.9"), S("ab"), Str("abab"), nullptr},
        {"06 NaN count", "mul", 0, D("nan"), S("ab"), Str(""), nullptr},
        {"56 repeats", "mul", 0, V("int32 7"), S("x"), Str("xxxxxxx", 5), nullptr},
        {"62", "mul", 0, S("ab"), I("3"), Error("DoMul :: Execution Error"), nullptr},
        {"66", "mul", 0, S("ab"), S("cd"), Error("DoMul :: Execution Error"), nullptr},
        {"36", "mul", 0, L("2"), S("ab"), Error("DoMul :: Execution Error"), nullptr},
        {"right array", "mul", 0, D("1"), V("array"), Error("illegal array use"), nullptr},
        {"left array", "mul", 0, V("array"), D("1"), Error("Variable is malformed"), nullptr},
        {"undefined", "mul", 0, D("1"), V("undefined"), Error("undefined value"), nullptr},
        {"struct", "mul", 0, D("1"), V("struct"), Error("Variable is malformed"), nullptr},
    });
}

// rem gives the truncated integer quotient and mod the remainder: 7 rem 2 is 3, -7 mod 2 is -1. A
// remainder takes the sign of the left operand.
TEST_F(OperatorTest, DivRemModTyped) {
    // rem truncates real operands before dividing, so 7.9 rem 2.5 is 7 / 2 = 3, and a divisor of
    // 0.5 becomes 0 and is a divide by zero. NaN becomes the smallest int64, whose third is the
    // long expected value. For div, a zero divisor is an error between integers but gives an
    // infinity once a real takes part. mod on reals already refuses 1e-11 as zero, yet lets NaN
    // through. The smallest integer over -1 overflows in C++, so its rows pin the wrapped quotient
    // and a remainder of 0.
    CheckAll({
        {"div 00", "div", 0, D("7"), D("2"), Real(3.5), kSame},
        {"div 00 by zero", "div", 0, D("1"), D("0"), Real(kInf), kSame},
        {"div 02 by zero", "div", 0, D("-1"), I("0"), Real(-kInf), nullptr},
        {"div 22 truncates", "div", 0, I("7"), I("-2"), Int32(-3), "22 truncates to an integer"},
        {"div 22 by zero", "div", 0, I("1"), I("0"), Error("DoDiv :: Divide by zero"),
         "\"DoDiv :: Divide by zero\" against the real division"},
        {"div 22 smallest by -1", "div", 0, I("-2147483648"), I("-1"), Int32(-2147483648LL), nullptr},
        {"div 33 smallest by -1", "div", 0, L("-9223372036854775808"), L("-1"),
         Int64(std::numeric_limits<int64_t>::min()), nullptr},
        {"div 32", "div", 0, L("-9"), I("2"), Int64(-4), nullptr},
        {"div 06 parses", "div", 0, D("9"), S("3"), Real(3), nullptr},
        {"div right variable text", "div", 0, D("9"), V("string x"),
         Error("unable to convert string \"x\" to float"), nullptr},
        {"div ptr", "div", 0, D("9"), V("ptr"), Error("DoDiv :1: illegal pointer use"), nullptr},
        {"div bool item", "div", 0, B("true"), D("1"), Error("DoDiv :: Execution Error"), nullptr},
        {"rem float", "rem", 0, D("1"), F("1"), Error("DoRem :: Execution Error"), nullptr},
        {"rem undefined", "rem", 0, V("undefined"), D("1"), Error("DoRem :2: undefined value"), nullptr},
        {"mod null", "mod", 0, D("1"), V("null"), Error("DoMod :1: Malformed variable"), nullptr},
        {"rem 22", "rem", 0, I("7"), I("2"), Int32(3), nullptr},
        {"rem 22 negative", "rem", 0, I("-7"), I("2"), Int32(-3), nullptr},
        {"rem 00 truncates both", "rem", 0, D("7.9"), D("2.5"), Real(3), nullptr},
        {"rem 00 below one", "rem", 0, D("7"), D("0.5"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 00 NaN", "rem", 0, D("nan"), D("3"), Real(-3074457345618258602.0), nullptr},
        {"rem 02", "rem", 0, D("9.5"), I("2"), Real(4), nullptr},
        {"rem 03", "rem", 0, D("9.5"), L("2"), Int64(4), nullptr},
        {"rem 20", "rem", 0, I("9"), D("2.5"), Real(4), nullptr},
        {"rem 20 below one", "rem", 0, I("9"), D("-0.9"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 30", "rem", 0, L("9"), D("2.5"), Real(4), nullptr},
        {"rem 33 by zero", "rem", 0, L("9"), L("0"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 22 smallest by -1", "rem", 0, I("-2147483648"), I("-1"), Int32(-2147483648LL), nullptr},
        {"rem mode 1 is typed", "rem", 1, I("7"), I("2"), Int32(3), nullptr},
        {"rem 26 parses", "rem", 0, I("7"), S("2"), Real(3), nullptr},
        {"mod 22", "mod", 0, I("-7"), I("2"), Int32(-1), nullptr},
        {"mod 22 by zero", "mod", 0, I("7"), I("0"), Error("DoMod :: Divide by zero"), nullptr},
        {"mod 22 smallest by -1", "mod", 0, I("-2147483648"), I("-1"), Int32(0), nullptr},
        {"mod 33 smallest by -1", "mod", 0, L("-9223372036854775808"), L("-1"), Int64(0), nullptr},
        {"mod 00", "mod", 0, D("5.5"), D("2"), Real(1.5), nullptr},
        {"mod 00 tiny divisor", "mod", 0, D("5.5"), D("1e-11"), Error("DoMod :: Divide by zero"), nullptr},
        {"mod 00 NaN divisor", "mod", 0, D("5.5"), D("nan"), Real(std::nan("")), nullptr},
        {"mod 02", "mod", 0, D("5.5"), I("2"), Real(1.5), nullptr},
        {"mod 20", "mod", 0, I("-7"), D("2"), Real(-1), nullptr},
        {"mod 32", "mod", 0, L("-7"), I("2"), Int64(-1), nullptr},
        {"mod text", "mod", 0, D("7"), S("y"), Error("unable to convert string \"y\" to float"), nullptr},
        {"mod float", "mod", 0, D("7"), F("2"), Error("DoMod :: Execution Error"), nullptr},
    });
}

// In mode 1 these instructions compute in doubles whatever the operand types are: int32 7 / int64
// 5 is 1.4, and 1 / 0 is infinity rather than an error.
TEST_F(OperatorTest, ScriptNumericForms) {
    // The remainder of -0 must keep its sign, which ExpectResult checks through signbit because -0
    // == 0 would hide the loss. An infinite divisor returns the dividend; a zero divisor or an
    // infinite dividend gives NaN. An array becomes NaN here, though the mode 1 add reports an
    // error for it.
    CheckAll({
        {"sub", "sub", 1, I("5"), S("1.5"), Real(3.5, 5), nullptr},
        {"sub bool", "sub", 1, B("true"), D("3"), Real(-2, 5), nullptr},
        {"mul", "mul", 1, S("3"), D("2"), Real(6, 5), nullptr},
        {"div", "div", 1, I("1"), I("0"), Real(kInf, 5), nullptr},
        {"div variables", "div", 1, V("int32 7"), V("int64 5"), Real(1.4, 5), nullptr},
        {"mod -0", "mod", 1, D("-0"), D("5"), Real(-0.0, 5), nullptr},
        {"mod infinite divisor", "mod", 1, D("5"), D("inf"), Real(5, 5), nullptr},
        {"mod zero divisor", "mod", 1, D("5"), D("0"), Real(std::nan(""), 5), nullptr},
        {"mod infinite dividend", "mod", 1, D("-inf"), D("2"), Real(std::nan(""), 5), nullptr},
        {"mod", "mod", 1, D("-7"), I("2"), Real(-1, 5), nullptr},
        {"sub unset left", "sub", 1, E(), D("1"), Raise("could not find variable before '-'"), nullptr},
        {"sub unset right", "sub", 1, D("1"), V("unset"), Raise("could not find variable after '-'"),
         nullptr},
        {"mul unset right", "mul", 1, D("1"), E(), Raise("could not find lhs variable on multiply"), nullptr},
        {"div unset left", "div", 1, V("unset"), D("1"), Raise("could not find lhs variable on div"),
         nullptr},
        {"mod unset right", "mod", 1, D("1"), E(), Raise("could not find lhs variable on mod"), nullptr},
        {"undefined is 0", "sub", 1, U(), D("1"), Real(-1, 5), nullptr},
        {"array is NaN", "mul", 1, V("array"), D("1"), Real(std::nan(""), 5), nullptr},
        {"struct without valueOf", "mul", 1, V("struct"), D("1"),
         Error("Could not convert left-hand-side of '*' operator to a number"), nullptr},
        {"div struct right", "div", 1, D("1"), V("struct"),
         Error("Could not convert right-hand-side of '/' operator to a number"), nullptr},
    });
}

// The table rows accept any NaN, so the exact bits of the script remainder 5 mod 0 are pinned
// separately.
TEST_F(OperatorTest, ScriptRemainderNaNHasTheOneBitPattern) {
    Load(".code main\n push.d 5\n push.d 0\n mod.d.d 1\n ret.v\n");
    const RValue got = Run();
    uint64_t bits;
    // The bits are copied out because a NaN compares unequal even to itself, so a comparison of
    // doubles could not check it.
    std::memcpy(&bits, &got.real, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
}

TEST_F(OperatorTest, ConcatenationMakesOneRecordAndReleasesBoth) {
    Load(".code main\n push.s \"ab\"\n" + Push(V("string cd")) + " add.v.s\n ret.v\n");
    // A borrowed pointer to the table's own record, with no reference added, so the count read at
    // the end is not disturbed by the test.
    RefString* right = g_values[static_cast<size_t>(names_["string cd"])].str;
    RValue got = Run();
    ASSERT_EQ(got.Kind(), kValueString);
    EXPECT_STREQ(got.str->m_text, "abcd");
    EXPECT_EQ(got.str->m_length, 4);
    // The joined text is a new record owned by the result alone; a higher count would mean that it
    // is never freed.
    EXPECT_EQ(got.str->m_refCount, 1);
    // The table holds one reference and the pushed copy makes it two; the add has to give that one
    // back when it consumes the operand.
    EXPECT_EQ(right->m_refCount, 1) << "the variable's copy was released";
    RValue_Free(&got);
}

TEST_F(OperatorTest, ARepetitionPastTheTextLimitIsRefused) {
    // 2^30 + 1 copies of two bytes pass 2^31 - 1: one allocation-failure report, the empty text.
    static std::vector<std::string> reports;
    // The vector is static so that the handler below can reach it without a capture. It therefore
    // outlives the test body and must be emptied in case the test is repeated in one process.
    reports.clear();
    const MemoryFailureHandler saved = MemoryManager_GetFailureHandler();
    MemoryManager_SetFailureHandler([](const char* text, int) { reports.push_back(text); });
    Load(".code main\n push.i 1073741825\n push.s \"ab\"\n mul.s.i\n ret.s\n");
    RValue got = Run();
    // The handler is put back before the checks, since a failing ASSERT_EQ leaves the function at
    // once and would keep the test's handler installed for later tests.
    MemoryManager_SetFailureHandler(saved);
    EXPECT_EQ(reports.size(), 1u);
    // Even the refused repetition must leave a proper string on the stack, because ret.s returns
    // it and the caller frees it.
    ASSERT_EQ(got.Kind(), kValueString);
    EXPECT_STREQ(RValue_StringText(&got), "");
    RValue_Free(&got);
}

// The reader turns raw stack bytes into a value and returns the address just past the item, so a
// wrong width would misplace the items that follow. Int32, int64 and float items all come out as
// doubles; only a bool keeps its own kind.
TEST_F(OperatorTest, ReadStackItemByTypeCode) {
    uint8_t item[16] = {};
    // `real` serves twice: it is encoded into the item according to `type`, and it is the number
    // expected back.
    struct Case {
        int type;
        int width;
        uint32_t kind;
        double real;
    };
    // The numbers survive each encoding exactly: 2.5 fits a float without rounding, and 1e12 needs
    // more than 32 bits, so an int64 read at half width would show. Codes 9, 7 and 15 take no
    // bytes: 9 reads as undefined, the other two as unset, which is what sets U() apart from E()
    // in the script forms.
    const Case cases[] = {
        {0, 8, kValueNumber, 2.5},  {1, 4, kValueNumber, 2.5}, {2, 4, kValueNumber, -3},
        {3, 8, kValueNumber, 1e12}, {4, 4, kValueBool, 1},     {9, 0, kValueUndefined, 0},
        {7, 0, kValueUnset, 0},     {15, 0, kValueUnset, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the bytes of the previous case, so that a shorter item is not followed by
        // leftovers.
        std::memset(item, 0, sizeof item);
        if (c.type == 0) std::memcpy(item, &c.real, 8);
        if (c.type == 1) {
            const float f = static_cast<float>(c.real);
            std::memcpy(item, &f, 4);
        }
        // A bool item is stored as a 32-bit integer, the same four bytes as an int32; only the
        // type code tells them apart.
        if (c.type == 2 || c.type == 4) {
            const int32_t i = static_cast<int32_t>(c.real);
            std::memcpy(item, &i, 4);
        }
        if (c.type == 3) {
            const int64_t i = static_cast<int64_t>(c.real);
            std::memcpy(item, &i, 8);
        }
        RValue v;
        EXPECT_EQ(VM_ReadStackItem(&v, c.type, item), item + c.width);
        EXPECT_EQ(v.Kind(), c.kind);
        // Undefined and unset carry no number, so only their kind and width are compared.
        if (c.kind == kValueNumber || c.kind == kValueBool) {
            EXPECT_EQ(v.real, c.real);
        }
    }
    // A variable and a string item: their references move into the value.
    RValue s = RValue_Undefined();
    RValue_InitString(&s, "t");
    // A bytewise copy adds no reference: `s` and the item now share the single one that `s` owns.
    std::memcpy(item, &s, 16);
    RValue v;
    EXPECT_EQ(VM_ReadStackItem(&v, 5, item), item + 16);
    EXPECT_EQ(v.str, s.str);
    // A string item is the bare 8-byte record pointer, without the kind that a variable item
    // carries, so the reader has to supply kValueString itself.
    std::memcpy(item, &s.str, 8);
    EXPECT_EQ(VM_ReadStackItem(&v, 6, item), item + 8);
    EXPECT_EQ(v.Kind(), kValueString);
    EXPECT_EQ(v.str, s.str);
    // One release for the whole sequence: `s`, the item and `v` all name the same record, which
    // has a single reference, so freeing `s` as well would release it twice.
    RValue_Free(&v);
}

// Truncation goes toward zero, and whatever does not fit gives INT32_MIN regardless of sign, so
// +infinity does not clamp to the largest integer. 2147483647.5 still fits because its fraction is
// dropped first, while 2147483648.0 is the first value too large. A plain C++ cast is undefined
// for such input, so callers depend on this function for a fixed answer.
TEST(OperatorTruncation, OutOfRangeGivesTheSmallestInteger) {
    const struct {
        double x;
        int32_t want;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {2147483647.5, 2147483647},
                 {2147483648.0, INT32_MIN},
                 {-1e300, INT32_MIN},
                 {std::nan(""), INT32_MIN},
                 {kInf, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(VM_TruncateToInt32(c.x), c.want) << c.x;
}

}  // namespace
