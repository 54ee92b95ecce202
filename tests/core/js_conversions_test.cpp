/*
 * Exercises the JavaScript-style conversions between script values: to number, integer, text,
 * truth and primitive, and the comparisons built on them. Structs reach a primitive through their
 * valueOf and toString members, which the fixture attaches as native handlers. Results come back
 * through an output value with a converted or failed status, while unsupported kinds raise a
 * script error whose text is checked. The last test covers the character table and digit helpers
 * used for reading text.
 */
#include "core/js_conversions.h"
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "core/unicode_table.h"
#include "support/script_error_catch.h"
#include "value_test_values.h"

using namespace value_test;

namespace {

// Owns the structs and functions the tests create, through objects_, and restores the
// CInstance_GetId hook after each test, so a replacement cannot leak into the next one even when a
// check fails.
class JSConversionsTest : public ::testing::Test {
protected:
    void TearDown() override { CInstance_GetId = saved_id_; }
    // Read when the fixture is built, before the test body can replace the hook.
    decltype(CInstance_GetId) saved_id_ = CInstance_GetId;
    TrackedObjects objects_;

    // Works on a copy because the property flags are set on the value itself, and the caller's
    // value is const.
    void SetMember(HbObjectBase* obj, const char* name, const RValue& value) {
        RValue stored = value;
        stored.flags = kPropertyDefault;
        JS_DefineOwnProperty(obj, name, &stored, false);
    }
    // A struct with "valueOf" and "toString" calling the handlers (null: no such member).
    RValue Convertible(BuiltinHandler value_of, BuiltinHandler to_string) {
        RValue s = objects_.Struct();
        if (value_of) SetMember(s.obj, "valueOf", objects_.Function(value_of));
        if (to_string) SetMember(s.obj, "toString", objects_.Function(to_string));
        return s;
    }
};

// NaN is unequal to itself, so the exact pattern is compared as an integer.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// For an int64 kind only integer is compared; for the others only number is.
struct NumberCase {
    const char* text;
    bool int64_flag;
    uint32_t kind;
    double number;  // NaN: expect NaN
    int64_t integer;
};

TEST_F(JSConversionsTest, NumberText) {
    const double nan = NAN;
    // Blank text counts as 0, but a digit string followed by other characters is NaN. A hex value
    // that outgrows 32 bits becomes an int64: 0x1F stays the number 31, while 0x100000000 gives
    // the int64 4294967296. With int64_flag set even 0x10 comes back as the int64 16.
    const NumberCase cases[] = {
        {"  \t42\xE2\x80\xA8", false, kValueNumber, 42, 0},
        {"42abc", false, kValueNumber, nan, 0},
        {"", false, kValueNumber, 0, 0},
        {"   ", false, kValueNumber, 0, 0},
        {"\xC2\xA0 7 \xC2\xA0", false, kValueNumber, 7, 0},
        {"0x1F", false, kValueNumber, 31, 0},
        {"0X1f", false, kValueNumber, 31, 0},
        {"0x", false, kValueNumber, nan, 0},
        {"0x1G", false, kValueNumber, nan, 0},
        {"1X10", false, kValueNumber, nan, 0},
        {".5", false, kValueNumber, 0.5, 0},
        {"-2.5e2", false, kValueNumber, -250, 0},
        {"0x100000000", false, kValueInt64, 0, 4294967296},
        {"0x10", true, kValueInt64, 0, 16},
        {"-Infinity", false, kValueNumber, -INFINITY, 0},
        {"Infinity ", false, kValueNumber, INFINITY, 0},
        {"+Infinity", false, kValueNumber, INFINITY, 0},
        {"+Infinityx", false, kValueNumber, nan, 0},
        {"abc", false, kValueNumber, nan, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        RValue text = Str(c.text);
        RValue out = RValue_Undefined();
        EXPECT_EQ(JS_ToNumber(&out, &text, c.int64_flag), kJSConverted);
        EXPECT_EQ(out.Kind(), c.kind);
        if (c.kind == kValueInt64) {
            EXPECT_EQ(out.v64, c.integer);
        } else if (std::isnan(c.number)) {
            // The NaN must have this one bit pattern, so a change to another NaN would be noticed.
            EXPECT_EQ(Bits(out.real), 0x7FFFFFFFFFFFFFFFull);
        } else {
            EXPECT_EQ(out.real, c.number);
        }
        RValue_Free(&text);
    }
}

TEST_F(JSConversionsTest, NumbersOfOtherKinds) {
    RValue out = RValue_Undefined();
    const RValue zeros[] = {RValue_Undefined(), OfKind(kValueNull)};
    for (const RValue& v : zeros) {
        // Starts from 5 so that a conversion that writes nothing cannot pass for 0.
        out = Num(5);
        JS_ToNumber(&out, &v, false);
        EXPECT_EQ(out.real, 0.0);
    }
    const RValue i64 = I64(-3);
    JS_ToNumber(&out, &i64, false);
    EXPECT_EQ(out.real, -3.0);
    out = Num(5);
    // An array reports success but writes no number, so a caller that relies on the status alone
    // keeps whatever the output held before.
    const RValue array = OfKind(kValueArray);
    EXPECT_EQ(JS_ToNumber(&out, &array, false), kJSConverted);
    EXPECT_EQ(out.real, 5.0);  // left as it was

    // An instance converts to its id, obtained through the hook, instead of going through valueOf.
    HbObjectBase* instance = objects_.WithSlots(kObjectInstance, 0);
    CInstance_GetId = [](const HbObjectBase*) { return 100004; };
    RValue instance_value;
    instance_value.obj = instance;
    instance_value.flags = 0;
    instance_value.kind = kValueStruct;
    JS_ToNumber(&out, &instance_value, false);
    EXPECT_EQ(out.real, 100004.0);

    // The kind says struct but there is no object behind it, which must end in a failure and not
    // in a dereference.
    const RValue no_object = OfKind(kValueStruct);
    EXPECT_EQ(JS_ToNumber(&out, &no_object, false), kJSFailed);
}

// Hands back the struct it was called on. That is no primitive, so a default value lookup has to
// reject it and try the other member. The old result is released before its fields are
// overwritten.
void ReturnsStruct(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result.obj = reinterpret_cast<HbObjectBase*>(self);
    result.flags = 0;
    result.kind = kValueStruct;
}
void ReturnsTwelveText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignString(&result, "12");
}
void ReturnsThree(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_Real(3);
}
void ReturnsWord(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignString(&result, "word");
}

TEST_F(JSConversionsTest, ObjectsThroughTheirDefaultValue) {
    RValue out = RValue_Undefined();
    // Number hint: valueOf gives a struct, toString the text "12".
    const RValue texty = Convertible(ReturnsStruct, ReturnsTwelveText);
    RValue primitive = RValue_Undefined();
    EXPECT_EQ(JS_Object_DefaultValue(texty.obj, &primitive, kJSHintNumber), kJSConverted);
    EXPECT_STREQ(RValue_StringText(&primitive), "12");
    RValue_Free(&primitive);
    EXPECT_EQ(JS_ToNumber(&out, &texty, false), kJSConverted);
    EXPECT_EQ(out.real, 12.0);

    // With both members returning structs no primitive can be found. The failure leaves the 5 in
    // place, and the text conversion fails the same way.
    const RValue hopeless = Convertible(ReturnsStruct, ReturnsStruct);
    out = Num(5);
    EXPECT_EQ(JS_ToNumber(&out, &hopeless, false), kJSFailed);
    EXPECT_EQ(out.real, 5.0);
    EXPECT_EQ(JS_ToString(&out, &hopeless), kJSFailed);

    // String hint asks toString first; a class "Date" without hint too.
    const RValue both = Convertible(ReturnsThree, ReturnsWord);
    JS_ToString(&out, &both);
    EXPECT_STREQ(RValue_StringText(&out), "word");
    JS_ToNumber(&out, &both, false);
    EXPECT_EQ(out.real, 3.0);
    both.obj->m_className = "Date";
    EXPECT_EQ(JS_Object_DefaultValue(both.obj, &out, kJSHintNone), kJSConverted);
    EXPECT_STREQ(RValue_StringText(&out), "word");
    // With the class name gone, the same call without a hint asks valueOf first again and yields
    // 3.
    both.obj->m_className = nullptr;
    EXPECT_EQ(JS_Object_DefaultValue(both.obj, &out, kJSHintNone), kJSConverted);
    EXPECT_EQ(out.real, 3.0);

    // A struct with neither member has nothing to convert with.
    const RValue plain = objects_.Struct();
    EXPECT_EQ(JS_ToNumber(&out, &plain, false), kJSFailed);

    // A member of a kind that is neither primitive nor struct is reported.
    const RValue odd = objects_.Struct();
    SetMember(odd.obj, "valueOf", OfKind(kValuePtr));
    EXPECT_EQ(ScriptErrorOf([&] { JS_Object_DefaultValue(odd.obj, &out, kJSHintNumber); }),
              "unhandled type for JS_IsCallable 3");
    RValue_Free(&out);
}

TEST_F(JSConversionsTest, IntegerConversions) {
    // The fraction is cut off and the rest wraps modulo 2^32. 4294967298.7 becomes 4294967298,
    // less 4294967296 leaves 2. -2147483649 plus 4294967296 is 2147483647, which is the same in
    // both forms. -9.3e18 lies below the int64 range and is expected as 0, as NaN and infinity
    // are.
    const struct {
        double in;
        double int32;
        double uint32;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {4294967295.0, -1, 4294967295.0},
        {-1.5, -1, 4294967295.0},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {-0.0, 0, 0},
        {9223372036854775808.0, 0, 0},
        {-9.3e18, 0, 0},
        {4294967298.7, 2, 2},
        {-2147483649.0, 2147483647.0, 2147483647.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const RValue in = Num(c.in);
        RValue out = RValue_Undefined();
        EXPECT_EQ(JS_ToInt32(&out, &in), kJSConverted);
        EXPECT_EQ(out.real, c.int32);
        EXPECT_EQ(JS_ToUint32(&out, &in), kJSConverted);
        EXPECT_EQ(out.real, c.uint32);
    }
    // Truncation goes toward zero, so -2.7 gives -2 and not -3.
    const RValue minus = Num(-2.7);
    EXPECT_EQ(JS_ToInteger(&minus), -2.0);
    const RValue not_a_number = Num(NAN);
    EXPECT_EQ(JS_ToInteger(&not_a_number), 0.0);
}

TEST_F(JSConversionsTest, Texts) {
    // Negative zero loses its sign, and 1e21 switches to exponent form. Pointers and arrays
    // convert successfully to a placeholder, so the status does not tell them apart from real
    // text.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(-0.0), "0"},
        {Num(1e21), "1e+21"},
        {Num(123.456), "123.456"},
        {I32(7), "7"},
        {I64(-9), "-9"},
        {Num(NAN), "NaN"},
        {Num(INFINITY), "Infinity"},
        {Num(-INFINITY), "-Infinity"},
        {RValue_Undefined(), "undefined"},
        {OfKind(kValueNull), "null"},
        {Bool(true), "true"},
        {Bool(false), "false"},
        {OfKind(kValuePtr), "[[unknown]]"},
        {OfKind(kValueArray), "[[unknown]]"},
    };
    for (const auto& c : cases) {
        RValue out = RValue_Unset();
        EXPECT_EQ(JS_ToString(&out, &c.value), kJSConverted) << c.text;
        EXPECT_STREQ(RValue_StringText(&out), c.text);
        RValue_Free(&out);
    }
}

TEST_F(JSConversionsTest, TruthAndCallability) {
    RValue empty = Str("");
    RValue full = Str("x");
    // NaN and empty text are false. A struct is true by its kind alone: this one has no object.
    const struct {
        RValue value;
        bool truth;
    } cases[] = {
        {Num(0), false},
        {Num(NAN), false},
        {Num(2), true},
        {I32(0), false},
        {I64(5), true},
        {empty, false},
        {full, true},
        {OfKind(kValueStruct), true},
        {RValue_Undefined(), false},
        {OfKind(kValueNull), false},
        {Bool(false), false},
        {Bool(true), true},
    };
    for (const auto& c : cases) EXPECT_EQ(JS_ToBoolean(&c.value), c.truth);
    const RValue array = OfKind(kValueArray);
    bool truth = true;
    // The number in the message is the value's kind: 2 for an array here, 16777215 for an unset
    // value below.
    EXPECT_EQ(ScriptErrorOf([&] { truth = JS_ToBoolean(&array); }), "unhandled type (2) for JS_ToBoolean");
    const RValue unset = RValue_Unset();
    EXPECT_EQ(ScriptErrorOf([&] { JS_ToBoolean(&unset); }), "unhandled type (16777215) for JS_ToBoolean");

    // A text and an unset value are quietly not callable, and so is a plain struct, but an array
    // raises an error.
    EXPECT_FALSE(JS_IsCallable(&full));
    EXPECT_FALSE(JS_IsCallable(&unset));
    const RValue function = objects_.Function(ReturnsThree);
    EXPECT_TRUE(JS_IsCallable(&function));
    const RValue plain = objects_.Struct();
    EXPECT_FALSE(JS_IsCallable(&plain));
    EXPECT_EQ(ScriptErrorOf([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");

    RValue out = RValue_Undefined();
    EXPECT_EQ(ScriptErrorOf([&] { EXPECT_EQ(F_JS_ToPrimitive(&out, &array, kJSHintNumber), kJSFailed); }),
              "unhandled type for F_JS_ToPrimitive (2)");
    // A text is a primitive already, so it passes through unchanged even though the hint asks for
    // a number.
    EXPECT_EQ(F_JS_ToPrimitive(&out, &full, kJSHintNumber), kJSConverted);
    EXPECT_STREQ(RValue_StringText(&out), "x");
    RValue_Free(&out);
    RValue_Free(&empty);
    RValue_Free(&full);

    EXPECT_TRUE(JS_IsNotFinite(INFINITY));
    EXPECT_TRUE(JS_IsNotFinite(NAN));
    // 1e308 is close to the largest double, about 1.8e308, but still finite.
    EXPECT_FALSE(JS_IsNotFinite(1e308));
    // The result reads the opposite way to the name: 0 for two number-like kinds or two texts, 1
    // for a text with a number.
    EXPECT_EQ(JS_TypesComparable(kValueInt32, kValueBool), 0);
    EXPECT_EQ(JS_TypesComparable(kValueString, kValueString), 0);
    EXPECT_EQ(JS_TypesComparable(kValueString, kValueNumber), 1);
}

TEST_F(JSConversionsTest, RelationalComparison) {
    RValue abc = Str("abc");
    RValue ab = Str("ab");
    RValue abd = Str("abd");
    RValue e_acute = Str("\xC3\xA9");
    RValue z = Str("z");
    // A text that is a prefix of another is the smaller one, so "ab" comes before "abc". "z"
    // (U+007A) comes before e acute (U+00E9). Comparing 3 with "abc" turns the text into NaN, and
    // a NaN on either side makes the answer undefined, neither true nor false. False counts as 0,
    // so it is less than 0.5.
    const struct {
        RValue x;
        RValue y;
        int expect;  // 1 true, 0 false, -1 undefined
    } cases[] = {
        {ab, abc, 1},           {abc, ab, 0},
        {abc, abc, 0},          {abc, abd, 1},
        {z, e_acute, 1},        {Num(1), Num(2), 1},
        {Num(2), Num(1), 0},    {Num(0), Num(-0.0), 0},
        {Num(NAN), Num(1), -1}, {Num(-INFINITY), Num(INFINITY), 1},
        {I32(3), abc, -1},      {Bool(false), Num(0.5), 1},
    };
    for (const auto& c : cases) {
        RValue out = RValue_Unset();
        EXPECT_EQ(JS_AbstractRelationalCompare(&out, &c.x, &c.y, true), kJSConverted);
        if (c.expect < 0) {
            // The kind has to be checked here, as undefined carries no number to compare.
            EXPECT_EQ(out.Kind(), kValueUndefined);
        } else {
            EXPECT_EQ(out.Kind(), kValueNumber);
            EXPECT_EQ(out.real, c.expect);
        }
    }
    RValue out = RValue_Unset();
    const RValue plain = objects_.Struct();
    // The struct on the left has no members to convert with, so the comparison stops with an error
    // naming that side.
    EXPECT_EQ(ScriptErrorOf([&] { JS_AbstractRelationalCompare(&out, &plain, &abc, false); }),
              "Comparison failed to convert left argument to primitive value.");
    for (RValue* v : {&abc, &ab, &abd, &e_acute, &z}) RValue_Free(v);
}

TEST_F(JSConversionsTest, Equalities) {
    RValue one_text = Str("1");
    RValue word = Str("word");
    const RValue convertible = Convertible(ReturnsThree, nullptr);
    const RValue hopeless = Convertible(ReturnsStruct, ReturnsStruct);
    // The two answers differ where a conversion is needed: 1 and "1", undefined and null, or a
    // struct whose valueOf gives 3 compared with 3. Number-like kinds, booleans included, are
    // strictly equal when their values are. Two structs are compared by identity without
    // converting either, so the pair with hopeless is false and raises no error.
    const struct {
        RValue x;
        RValue y;
        bool abstract;
        bool strict;
    } cases[] = {
        {Num(1), Num(1), true, true},
        {Num(0), Num(-0.0), true, true},
        {Num(NAN), Num(NAN), false, false},
        {Num(1), one_text, true, false},
        {one_text, Num(1), true, false},
        {word, word, true, true},
        {RValue_Undefined(), OfKind(kValueNull), true, false},
        {OfKind(kValueNull), OfKind(kValueNull), true, true},
        {Bool(true), Num(1), true, true},
        {Num(1), Bool(true), true, true},
        {I32(7), I32(7), true, true},
        {I32(7), Num(7), true, true},
        {convertible, Num(3), true, false},
        {Num(3), convertible, true, false},
        {convertible, convertible, true, true},
        {convertible, hopeless, false, false},
        {RValue_Undefined(), Num(0), false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        RValue out = RValue_Unset();
        EXPECT_EQ(JS_AbstractEquals(&out, &cases[i].x, &cases[i].y), kJSConverted);
        // The abstract form stores its answer in the output value and returns a status; the strict
        // form returns the answer directly.
        EXPECT_EQ(out.real != 0.0, cases[i].abstract);
        EXPECT_EQ(JS_StrictEquals(&cases[i].x, &cases[i].y), cases[i].strict);
    }
    RValue out = RValue_Unset();
    // Against a text the struct must be converted, which fails; the message names the side it
    // stood on.
    EXPECT_EQ(ScriptErrorOf([&] { JS_AbstractEquals(&out, &hopeless, &word); }),
              "Failed to convert left-hand-side of == to a primitive.");
    EXPECT_EQ(ScriptErrorOf([&] { JS_AbstractEquals(&out, &word, &hopeless); }),
              "Failed to convert right-hand-side of == to a primitive.");
    RValue_Free(&one_text);
    RValue_Free(&word);
}

TEST_F(JSConversionsTest, UnicodeTableAndDigits) {
    EXPECT_EQ(Unicode_GetCharInfo('A').category, kUnicodeLu);
    EXPECT_EQ(Unicode_GetCharInfo('A').lower, 'a');
    EXPECT_EQ(Unicode_GetCharInfo(0xA0).category, kUnicodeZs);
    EXPECT_EQ(Unicode_GetCharInfo(0x2028).category, kUnicodeZl);
    EXPECT_EQ(Unicode_GetCharInfo(0xC4).category, kUnicodeLu);
    EXPECT_EQ(Unicode_GetCharInfo(0xC4).lower, 0xE4);
    EXPECT_EQ(Unicode_GetCharInfo(0x4E00).category, kUnicodeLo);  // inside a range of the data
    // 0x10FFFF is the last code point, so 0x110000 is the first value past the end. Such values
    // share record 0, and comparing addresses proves that no index beyond the table is used.
    EXPECT_EQ(&Unicode_GetCharInfo(0x110000), &g_UnicodeRecords[0]);
    EXPECT_EQ(&Unicode_GetCharInfo(0x7FFFFFFF), &g_UnicodeRecords[0]);
    EXPECT_EQ(Unicode_ToLower('Q'), 'q');
    EXPECT_EQ(Unicode_ToUpper(0xE4), 0xC4);
    // A character without an upper case form maps to itself.
    EXPECT_EQ(Unicode_ToUpper('1'), '1');

    // Includes the line and paragraph separators and the byte-order mark; 0x85 is left out and is
    // tested below as no space.
    const std::vector<int64_t> spaces = {9, 10, 11, 12, 13, 32, 0xA0, 0x2028, 0x2029, 0x3000, 0xFEFF};
    for (int64_t c : spaces) EXPECT_TRUE(Unicode_IsNumberSpace(c)) << c;
    const std::vector<int64_t> not_spaces = {0, 8, 14, 'a', 0x85, 0x4E00};
    for (int64_t c : not_spaces) EXPECT_FALSE(Unicode_IsNumberSpace(c)) << c;

    // Letters count on from 10 in either case, so Z is 10 + 25 = 35. A digit must be below the
    // base: 9 is refused in base 8.
    EXPECT_EQ(Radix_DigitValue('Z', 36), 35);
    EXPECT_EQ(Radix_DigitValue('z', 36), 35);
    EXPECT_EQ(Radix_DigitValue('9', 8), -1);
    EXPECT_EQ(Radix_DigitValue('7', 8), 7);
    EXPECT_TRUE(Radix_IsDigit('f', 16));
    EXPECT_FALSE(Radix_IsDigit('g', 16));

    uint16_t first = 0;
    uint16_t second = 0;
    // 0x1F600 less 0x10000 is 0xF600. Its upper bits, 0x3D, are added to 0xD800 and its low ten
    // bits, 0x200, to 0xDC00. The return value is the number of units written.
    EXPECT_EQ(UTF16_EncodeCodePoint(0x1F600, &first, &second), 2);
    EXPECT_EQ(first, 0xD83D);
    EXPECT_EQ(second, 0xDE00);
    EXPECT_EQ(UTF16_EncodeCodePoint(0x41, &first, &second), 1);
    EXPECT_EQ(first, 0x41);
}

}  // namespace
