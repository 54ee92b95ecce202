/*
 * Checks two ways of turning an RValue into a C++ value: strict argument readers, whose messages
 * name the built-in and the argument, and general conversions, which follow other rules for text
 * and word their errors differently. Tables pair a closure with the expected text, and Outcome
 * turns either a result or a raised message into one string, so both are compared in the same way.
 * Values makes the inputs and releases the strings and arrays at the end. The built-in's name and
 * the error switches are globals, so the fixture sets them before a test starts. The last tests
 * cover the text parsers and the runtime's memory functions.
 */
#include "core/arg_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/conversions.h"
#include "core/crc32.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/temp_string.h"

namespace {

// Values of every kind, released when the test ends.
class Values {
public:
    // Covers strings and arrays, the two builders that add to owned_.
    ~Values() {
        for (RValue& value : owned_) RValue_Free(&value);
    }
    RValue Number(double x) { return RValue_Real(x); }
    // The payload is the real 1.0 or 0.0; the kind is what makes it a bool.
    RValue Bool(bool b) { return Make(kValueBool, b ? 1.0 : 0.0); }
    RValue Int32(int32_t i) {
        RValue v = Make(kValueInt32, 0);
        v.v32 = i;
        return v;
    }
    RValue Int64(int64_t i) {
        RValue v = Make(kValueInt64, 0);
        v.v64 = i;
        return v;
    }
    RValue Ptr(void* p) {
        RValue v = Make(kValuePtr, 0);
        v.ptr = p;
        return v;
    }
    RValue String(const char* text) {
        RValue v = Make(kValueString, 0);
        RValue_InitString(&v, text);
        // The list and the caller now have plain copies that point at the same text. The
        // destructor frees it, so a test must not free the returned value itself.
        owned_.push_back(v);
        return v;
    }
    // Has the string kind but no string record behind it. The conversions are expected to treat it
    // as empty: 0 as a number, false as a bool, and empty as text.
    RValue NullString() {
        RValue v = Make(kValueString, 0);
        v.str = nullptr;
        return v;
    }
    RValue Struct() {
        RValue v = Make(kValueStruct, 0);
        RValue_NewStruct(&v);
        return v;
    }
    // Recorded like a string, so the same rule holds: the array belongs to this object, and tests
    // just borrow it.
    RValue Array() {
        RValue v = Make(kValueArray, 0);
        v.arr = RefDynamicArrayOfRValue::New();
        owned_.push_back(v);
        return v;
    }
    // For cases where the kind alone decides the outcome; the payload is 0, so nothing may be read
    // through it as a pointer.
    RValue Kind(uint32_t kind) { return Make(kind, 0); }

private:
    // Starts from a number value, so the other members are filled in, and then replaces just the
    // kind. The real passed in stays as the payload, which is what Bool relies on.
    static RValue Make(uint32_t kind, double real) {
        RValue v = RValue_Real(real);
        v.kind = kind;
        return v;
    }
    std::vector<RValue> owned_;
};

// What a reader or conversion gave: its result as text, or the message it raised.
template <typename F>
std::string Outcome(F read) {
    // The prefix keeps results and errors apart: an empty text result shows as "= " and cannot be
    // confused with an empty message. Exceptions of another type are not caught here and fail the
    // test.
    try {
        return "= " + read();
    } catch (const HbTSKException& e) {
        return std::string("! ") + e.Message();
    }
}

template <typename T>
std::string Text(T x) {
    // Must come before the general pointer branch, since a C string is a pointer too and would
    // otherwise print as "ptr".
    if constexpr (std::is_same_v<T, const char*>) {
        return x;
    } else if constexpr (std::is_same_v<T, bool>) {
        // Without this branch std::to_string would print a bool as 1 or 0.
        return x ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
        char text[64];
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // small error in a conversion shows up in the text.
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(x));
        return text;
    } else if constexpr (std::is_pointer_v<T>) {
        // An address changes from run to run, so the table can just tell null from not null.
        return x ? "ptr" : "null";
    } else {
        return std::to_string(x);
    }
}

// Sets up the globals that the readers consult. Read wraps one call so that a table row can give
// the reader and the value and get back comparable text.
class ArgAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentBuiltinName = "test_builtin";
        // If suppression were left on, a wrong argument would give a default value and the rows
        // that expect a message would fail.
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
    }
    void TearDown() override { CurrentBuiltinName = ""; }

    // Reads argument 1 (so messages say "argument 2") of [undefined, value].
    template <typename R>
    std::string Read(R (*reader)(const RValue*, int), const RValue& value) {
        // The value sits in slot 1 behind an undefined, so a reader that ignored its index would
        // meet the wrong value.
        RValue args[2] = {RValue_Undefined(), value};
        return Outcome([&] { return Text(reader(args, 1)); });
    }

    Values v;
};

// The closure delays both making the value and reading it until the loop reaches the row. The
// label is printed when a row fails, since the closure itself says nothing.
struct ReaderCase {
    const char* what;
    std::function<std::string()> read;
    const char* expected;
};

// Text is where the strict readers differ most. Arg_GetReal takes "12.5" but refuses " 1", "-2.5"
// and ".5", while Arg_GetFloat does take "-2.5" and refuses a lone minus; Arg_GetBool refuses even
// "true". A message is built from the built-in's name, the argument number counted from one, the
// name of the value's kind and what was wanted. Tags such as (HBWR) and (HBWF) differ between
// readers, so a row also shows which reader raised the message.
TEST_F(ArgAccessTest, ReadersAcceptTheirKindsAndNameTheRest) {
    // Just the address matters: it gives the pointer rows something that is not null.
    int local = 0;
    // Fractions drop toward zero: 3.99 gives 3 and -3.99 gives -3. Arg_GetInt32 keeps the low 32
    // bits, so 2^32 + 5 gives 5 and (7 << 32) | 9 gives 9, while NaN and 1e300 give 0. Infinity as
    // int64 gives the lowest value. A bool needs a number above 0.5, so 0.5 and the int64 -1 are
    // false. As text, 2 has no decimals and 2.5 has two; 1e20 is whole but still prints with .00.
    // A struct read as a real gives NaN, not an error.
    const ReaderCase cases[] = {
        // Reals.
        {"real of number", [&] { return Read(Arg_GetReal, v.Number(2.5)); }, "= 2.5"},
        {"real of bool", [&] { return Read(Arg_GetReal, v.Bool(true)); }, "= 1"},
        {"real of int32", [&] { return Read(Arg_GetReal, v.Int32(-7)); }, "= -7"},
        {"real of int64", [&] { return Read(Arg_GetReal, v.Int64(1LL << 40)); }, "= 1099511627776"},
        {"real of digit string", [&] { return Read(Arg_GetReal, v.String("12.5")); }, "= 12.5"},
        {"real of struct", [&] { return Read(Arg_GetReal, v.Struct()); }, "= nan"},
        {"real of blank string", [&] { return Read(Arg_GetReal, v.String(" 1")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number (HBWR)"},
        {"real of signed string", [&] { return Read(Arg_GetReal, v.String("-2.5")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number (HBWR)"},
        {"real of point string", [&] { return Read(Arg_GetReal, v.String(".5")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number (HBWR)"},
        {"real of undefined", [&] { return Read(Arg_GetReal, v.Kind(kValueUndefined)); },
         "! test_builtin argument 2 incorrect type (undefined) expecting a Number (HBWR)"},
        {"real of array", [&] { return Read(Arg_GetReal, v.Array()); },
         "! test_builtin argument 2 incorrect type (array) expecting a Number (HBWR)"},
        {"real of unset", [&] { return Read(Arg_GetReal, v.Kind(kValueUnset)); },
         "! test_builtin argument 2 incorrect type (unknown) expecting a Number (HBWR)"},
        // Floats.
        {"float of signed string", [&] { return Read(Arg_GetFloat, v.String("-2.5")); }, "= -2.5"},
        {"float of lone minus", [&] { return Read(Arg_GetFloat, v.String("-")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number (HBWF)"},
        {"float of ptr", [&] { return Read(Arg_GetFloat, v.Ptr(&local)); },
         "! test_builtin argument 2 incorrect type (ptr) expecting a Number (HBWF)"},
        // 32-bit integers.
        {"int32 of 3.99", [&] { return Read(Arg_GetInt32, v.Number(3.99)); }, "= 3"},
        {"int32 of -3.99", [&] { return Read(Arg_GetInt32, v.Number(-3.99)); }, "= -3"},
        {"int32 of 2^32 + 5", [&] { return Read(Arg_GetInt32, v.Number(4294967301.0)); }, "= 5"},
        {"int32 of NaN", [&] { return Read(Arg_GetInt32, v.Number(std::nan(""))); }, "= 0"},
        {"int32 of 1e300", [&] { return Read(Arg_GetInt32, v.Number(1e300)); }, "= 0"},
        {"int32 of int64", [&] { return Read(Arg_GetInt32, v.Int64((7LL << 32) | 9)); }, "= 9"},
        {"int32 of string 12", [&] { return Read(Arg_GetInt32, v.String("12")); }, "= 12"},
        {"int32 of blank string", [&] { return Read(Arg_GetInt32, v.String(" 12")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number (HBWI32)"},
        {"uint32 of -1", [&] { return Read(Arg_GetUint32, v.Number(-1)); }, "= 4294967295"},
        {"uint32 of 4294967295", [&] { return Read(Arg_GetUint32, v.Number(4294967295.0)); }, "= 4294967295"},
        {"uint32 of vec3", [&] { return Read(Arg_GetUint32, v.Kind(kValueVec3)); },
         "! test_builtin argument 2 incorrect type (vec3) expecting a Number (HBWU32)"},
        // 64-bit integers.
        {"int64 of int32", [&] { return Read(Arg_GetInt64, v.Int32(-5)); }, "= -5"},
        {"int64 of 2^40 + 0.5", [&] { return Read(Arg_GetInt64, v.Number(1099511627776.5)); },
         "= 1099511627776"},
        {"int64 of infinity", [&] { return Read(Arg_GetInt64, v.Number(INFINITY)); },
         "= -9223372036854775808"},
        {"int64 of null", [&] { return Read(Arg_GetInt64, v.Kind(kValueNull)); },
         "! test_builtin argument 2 incorrect type (null) expecting a Number"},
        // Booleans.
        {"bool of 0.6", [&] { return Read(Arg_GetBool, v.Number(0.6)); }, "= true"},
        {"bool of 0.5", [&] { return Read(Arg_GetBool, v.Number(0.5)); }, "= false"},
        {"bool of bool", [&] { return Read(Arg_GetBool, v.Bool(true)); }, "= true"},
        {"bool of int64", [&] { return Read(Arg_GetBool, v.Int64(-1)); }, "= false"},
        {"bool of ptr", [&] { return Read(Arg_GetBool, v.Ptr(&local)); }, "= true"},
        {"bool of undefined", [&] { return Read(Arg_GetBool, v.Kind(kValueUndefined)); }, "= false"},
        {"bool of string", [&] { return Read(Arg_GetBool, v.String("true")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Boolean (HBWB)"},
        // Pointers.
        {"ptr of ptr", [&] { return Read(Arg_GetPtr, v.Ptr(&local)); }, "= ptr"},
        {"ptr of number", [&] { return Read(Arg_GetPtr, v.Number(1)); },
         "! test_builtin argument 2 incorrect type (number) expecting a Pointer"},
        {"ptr of int32", [&] { return Read(Arg_GetPtr, v.Int32(1)); },
         "! test_builtin argument 2 incorrect type (int32) expecting a Pointer"},
        {"ptr of int64", [&] { return Read(Arg_GetPtr, v.Int64(1)); },
         "! test_builtin argument 2 incorrect type (int64) expecting a Pointer"},
        {"ptr of bool", [&] { return Read(Arg_GetPtr, v.Bool(false)); },
         "! test_builtin argument 2 incorrect type (bool) expecting a Pointer"},
        {"ptr or int of number", [&] { return Read(Arg_GetPtrOrInt, v.Number(-9.9)); }, "= -9"},
        {"ptr or int of int32", [&] { return Read(Arg_GetPtrOrInt, v.Int32(-2)); }, "= -2"},
        {"ptr or int of int64", [&] { return Read(Arg_GetPtrOrInt, v.Int64(1LL << 50)); },
         "= 1125899906842624"},
        {"ptr or int of string", [&] { return Read(Arg_GetPtrOrInt, v.String("1")); },
         "! test_builtin argument 2 incorrect type (string) expecting a Number or Pointer"},
        // Strings.
        {"string of string", [&] { return Read(Arg_GetString, v.String("abc")); }, "= abc"},
        {"string of null record", [&] { return Read(Arg_GetString, v.NullString()); }, "= "},
        {"string of 2", [&] { return Read(Arg_GetString, v.Number(2)); }, "= 2"},
        {"string of 2.5", [&] { return Read(Arg_GetString, v.Number(2.5)); }, "= 2.50"},
        {"string of -0", [&] { return Read(Arg_GetString, v.Number(-0.0)); }, "= 0"},
        {"string of 1e20", [&] { return Read(Arg_GetString, v.Number(1e20)); }, "= 100000000000000000000.00"},
        {"string of true", [&] { return Read(Arg_GetString, v.Bool(true)); }, "= 1"},
        {"string of int64", [&] { return Read(Arg_GetString, v.Int64(-1LL << 40)); }, "= -1099511627776"},
        {"string of array", [&] { return Read(Arg_GetString, v.Array()); },
         "! test_builtin argument 2 incorrect type (array) expecting a String (HBWS)"},
        {"string of undefined", [&] { return Read(Arg_GetString, v.Kind(kValueUndefined)); },
         "! test_builtin argument 2 incorrect type (undefined) expecting a String (HBWS)"},
    };
    for (const ReaderCase& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
    // Converted texts live in the temporary arena. Text has already copied them into std::string,
    // so the arena can be emptied here.
    TempString_Reset();
}

// The same wrong argument that raises in the table above now returns a fallback chosen by the
// reader, so a caller cannot tell it from a real 0, false or empty text by the result alone.
TEST_F(ArgAccessTest, DefaultsComeBackWhileErrorsAreSuppressed) {
    g_RuntimeErrorsSuppressed = true;
    const RValue array = v.Array();
    EXPECT_EQ(Read(Arg_GetReal, array), "= 0");
    EXPECT_EQ(Read(Arg_GetInt32, array), "= 0");
    EXPECT_EQ(Read(Arg_GetBool, array), "= false");
    EXPECT_EQ(Read(Arg_GetPtr, array), "= null");
    // This fallback is -1 and not 0, unlike the null that Arg_GetPtr gives for the same value.
    EXPECT_EQ(Read(Arg_GetPtrOrInt, array), "= -1");
    EXPECT_EQ(Read(Arg_GetString, array), "= ");
    // Suppression holds back the exception but not the flag, which is how an error can still be
    // noticed afterwards.
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // The switch is global, so it is turned off here and not left on for tests of other fixtures.
    g_RuntimeErrorsSuppressed = false;
}

// A built-in may hold several converted texts at once, so growing the arena must not move those
// already handed out. A single block that was reallocated would leave the first two pointers
// dangling.
TEST_F(ArgAccessTest, ConvertedTextsSurviveArenaGrowthUntilTheReset) {
    // Starts from an empty arena, so that the reservations below really go past the first chunk.
    TempString_Reset();
    RValue args[2] = {v.Number(2.5), v.Number(-17)};
    const char* first = Arg_GetString(args, 0);
    const char* second = Arg_GetString(args, 1);
    // Far more than the arena's first chunk, so it grows while both texts are held.
    for (int i = 0; i < 64; ++i) ASSERT_NE(TempString_Reserve(40000), nullptr);
    // Read after 64 * 40000 = 2560000 bytes were reserved, through the same pointers as before.
    EXPECT_STREQ(first, "2.50");
    EXPECT_STREQ(second, "-17");
    // From here on first and second must not be read.
    TempString_Reset();
}

// These reads happen on the way into built-ins, so the kinds that need no text conversion are held
// to zero allocations. A number read as a string is not part of this promise.
TEST_F(ArgAccessTest, NumberAndStringReadsAllocateNothing) {
    // Both values are made before the count is taken, so building the string is not counted.
    RValue args[2] = {v.Number(3.25), v.String("text")};
    const int64_t before = MemoryManager_GetAllocationCount();
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        // One round adds 3.25, then 3 from the truncated integer, then 1 for true, and the next
        // line adds 4 for the length of "text".
        sum += Arg_GetReal(args, 0) + Arg_GetInt32(args, 0) + Arg_GetBool(args, 0);
        sum += static_cast<double>(std::strlen(Arg_GetString(args, 1)));
    }
    EXPECT_EQ(MemoryManager_GetAllocationCount(), before);
    // A round gives 11.25, so the total is 11250. Checking it shows that the reads gave the right
    // values as well as leaving the count alone.
    EXPECT_DOUBLE_EQ(sum, 1000 * (3.25 + 3 + 1 + 4));
}

// Has the same shape as ReaderCase, but its closures call the general conversions, which know
// nothing of argument numbers or of the current built-in.
struct ConversionCase {
    const char* what;
    std::function<std::string()> convert;
    const char* expected;
};

// Undefined is false as a bool but an error for the other conversions, and unset is an error for
// all five. Some messages name the kind, such as "undefined", while others print its number, such
// as 12 for kValueNull or 14 for kValueIterator, so the wording has to be matched per conversion.
TEST_F(ArgAccessTest, GeneralConversionsOverEveryKind) {
    int local = 0;
    // Each of these lambdas runs one conversion inside Outcome, so that the rows below need to
    // name just the value.
    const auto real = [](const RValue& x) { return Outcome([&] { return Text(RValue_ToReal(&x)); }); };
    const auto i32 = [](const RValue& x) { return Outcome([&] { return Text(RValue_ToInt32(&x)); }); };
    const auto i64 = [](const RValue& x) { return Outcome([&] { return Text(RValue_ToInt64(&x)); }); };
    const auto boolean = [](const RValue& x) { return Outcome([&] { return Text(RValue_ToBool(&x)); }); };
    // Prints the pointer as a signed integer, because here the exact value matters: the int32 -1
    // must come out as -1, which shows that the sign is carried to the full pointer width.
    const auto ptr = [](const RValue& x) {
        return Outcome([&] { return std::to_string(reinterpret_cast<intptr_t>(RValue_ToPtr(&x))); });
    };
    // Numbers in text are read as far as they go: "12abc" gives 12 and "-42x" gives -42. So "0x10"
    // as int32 stops at the x and gives 0, while pointer text is hexadecimal and "ff" gives 255.
    // Text with no number at its start raises. Bool text may be true or false in either case, or a
    // number compared with one half: "0.7" is true, "0.2" false. The int64 0x100000003 keeps its
    // low 32 bits, 3. As int64, 1e19 is past the largest value, near 9.22e18, and gives the lowest
    // one.
    const ConversionCase cases[] = {
        {"real of 12abc", [&] { return real(v.String("12abc")); }, "= 12"},
        {"real of abc", [&] { return real(v.String("abc")); },
         "! unable to convert string \"abc\" to number"},
        {"real of null string", [&] { return real(v.NullString()); }, "= 0"},
        {"real of int64", [&] { return real(v.Int64(-3)); }, "= -3"},
        {"real of bool", [&] { return real(v.Bool(true)); }, "= 1"},
        {"real of ptr", [&] { return real(v.Ptr(&local)); }, "! REAL argument incorrect type ptr"},
        {"real of undefined", [&] { return real(v.Kind(kValueUndefined)); },
         "! REAL argument incorrect type undefined"},
        {"real of array", [&] { return real(v.Array()); }, "! REAL argument incorrect type array"},
        {"real of vec4", [&] { return real(v.Kind(kValueVec4)); }, "! REAL argument incorrect type vec4"},
        {"real of unset", [&] { return real(v.Kind(kValueUnset)); }, "! REAL argument is unset"},
        {"int32 of 0x10", [&] { return i32(v.String("0x10")); }, "= 0"},
        {"int32 of -42x", [&] { return i32(v.String("-42x")); }, "= -42"},
        {"int32 of x", [&] { return i32(v.String("x")); }, "! unable to convert string \"x\" to integer"},
        {"int32 of null string", [&] { return i32(v.NullString()); }, "= 0"},
        {"int32 of -2.9", [&] { return i32(v.Number(-2.9)); }, "= -2"},
        {"int32 of NaN", [&] { return i32(v.Number(std::nan(""))); }, "= 0"},
        {"int32 of int64", [&] { return i32(v.Int64(0x100000003LL)); }, "= 3"},
        {"int32 of undefined", [&] { return i32(v.Kind(kValueUndefined)); }, "! I32 argument is undefined"},
        {"int32 of unset", [&] { return i32(v.Kind(kValueUnset)); }, "! I32 argument is unset"},
        {"int32 of array", [&] { return i32(v.Array()); }, "! I32 argument is array"},
        {"int32 of null", [&] { return i32(v.Kind(kValueNull)); }, "! I32 argument incorrect type 12"},
        {"int64 of 1e19", [&] { return i64(v.Number(1e19)); }, "= -9223372036854775808"},
        {"int64 of string", [&] { return i64(v.String("-9000000000")); }, "= -9000000000"},
        {"int64 of word", [&] { return i64(v.String("no")); }, "! unable to convert string \"no\" to int64"},
        {"int64 of int32", [&] { return i64(v.Int32(-1)); }, "= -1"},
        {"int64 of undefined", [&] { return i64(v.Kind(kValueUndefined)); }, "! I64 argument is undefined"},
        {"int64 of unset", [&] { return i64(v.Kind(kValueUnset)); }, "! I64 argument is unset"},
        {"int64 of array", [&] { return i64(v.Array()); }, "! INT64 argument is array"},
        {"int64 of vec3", [&] { return i64(v.Kind(kValueVec3)); }, "! I64 argument incorrect type 4"},
        {"bool of TRUE", [&] { return boolean(v.String("TRUE")); }, "= true"},
        {"bool of False", [&] { return boolean(v.String("False")); }, "= false"},
        {"bool of 0.7", [&] { return boolean(v.String("0.7")); }, "= true"},
        {"bool of 0.2", [&] { return boolean(v.String("0.2")); }, "= false"},
        {"bool of yes", [&] { return boolean(v.String("yes")); },
         "! unable to convert string \"yes\" to bool"},
        {"bool of null string", [&] { return boolean(v.NullString()); }, "= false"},
        {"bool of int32", [&] { return boolean(v.Int32(2)); }, "= true"},
        {"bool of struct", [&] { return boolean(v.Struct()); }, "= true"},
        {"bool of undefined", [&] { return boolean(v.Kind(kValueUndefined)); }, "= false"},
        {"bool of unset", [&] { return boolean(v.Kind(kValueUnset)); }, "! bool argument is unset"},
        {"bool of array", [&] { return boolean(v.Array()); }, "! bool argument is array"},
        {"bool of iterator", [&] { return boolean(v.Kind(kValueIterator)); },
         "! bool argument incorrect type 14"},
        {"ptr of hex text", [&] { return ptr(v.String("ff")); }, "= 255"},
        {"ptr of null string", [&] { return ptr(v.NullString()); }, "= 0"},
        {"ptr of int32", [&] { return ptr(v.Int32(-1)); }, "= -1"},
        {"ptr of 12.7", [&] { return ptr(v.Number(12.7)); }, "= 12"},
        {"ptr of undefined", [&] { return ptr(v.Kind(kValueUndefined)); }, "! PTR argument is undefined"},
        {"ptr of unset", [&] { return ptr(v.Kind(kValueUnset)); }, "! PTR argument is unset"},
        {"ptr of array", [&] { return ptr(v.Array()); }, "! PTR argument is array"},
        {"ptr of null", [&] { return ptr(v.Kind(kValueNull)); }, "! PTR argument incorrect type 12"},
    };
    for (const ConversionCase& c : cases) EXPECT_EQ(c.convert(), c.expected) << c.what;
}

// The hash is 32 bits wide and its source depends on the kind: text goes through CRC32, numbers
// use their integer part, so 77.9 gives 77, and undefined has the fixed key 1.
TEST_F(ArgAccessTest, HashKeysOfEveryKind) {
    const RValue array = v.Array();
    const RValue text = v.String("key");
    const RValue unset = v.Kind(kValueUnset);
    EXPECT_EQ(RValue_ToHash(&text), CRC32_String("key"));
    const RValue null_text = v.NullString();
    // With no string record there is nothing to run the checksum over, and the key is 0.
    EXPECT_EQ(RValue_ToHash(&null_text), 0u);
    const RValue number = v.Number(77.9);
    EXPECT_EQ(RValue_ToHash(&number), 77u);
    const RValue undefined = v.Kind(kValueUndefined);
    EXPECT_EQ(RValue_ToHash(&undefined), 1u);
    // The key comes from the address of the element storage, not from the contents or the array
    // object. It is cut to 32 bits and changes if the storage moves.
    EXPECT_EQ(RValue_ToHash(&array), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(array.arr->m_items)));
    // The upper half, 0x12345678, is dropped, so int64 values with the same low 32 bits share a
    // key.
    const RValue big = v.Int64(0x1234567800000009LL);
    EXPECT_EQ(RValue_ToHash(&big), 9u);
    EXPECT_EQ(Outcome([&] { return Text(RValue_ToHash(&unset)); }), "! HASH argument is unset");
    // Without the exception the result is 0, the same key that the string without a record gives.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(RValue_ToHash(&unset), 0u);
    g_RuntimeErrorsSuppressed = false;
}

// Covers two styles of parser: those that return success and write the result through a pointer,
// and those that return the result and report failure through a flag or by raising.
TEST_F(ArgAccessTest, ParsersReportWhenAsked) {
    double real = -1;
    // Text after the number is ignored, and the exponent counts: 1.5e3 is 1500.
    EXPECT_TRUE(String_ParseReal("1.5e3xyz", &real));
    EXPECT_EQ(real, 1500);
    EXPECT_FALSE(String_ParseReal("xyz", &real));
    int32_t i32 = -1;
    // The value is 2^32 + 1, and its low 32 bits give 1. Running over the range counts as success,
    // not as a failure to parse.
    EXPECT_TRUE(String_ParseInt32("4294967297", &i32));
    EXPECT_EQ(i32, 1);
    // Empty text has no digits, so it is a failure and not a 0.
    EXPECT_FALSE(String_ParseInt32("", &i32));
    bool b = false;
    EXPECT_TRUE(String_ParseBoolText("tRuE", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(String_ParseBoolText("0.51", &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(String_ParseBoolText("maybe", &b));

    // The last argument of these parsers decides whether bad text raises. Either way good text
    // leaves the flag false.
    bool failed = false;
    EXPECT_EQ(String_ParseInt64("123456789012", &failed, true), 123456789012LL);
    EXPECT_FALSE(failed);
    // Without raising, the result 0 looks like a parsed zero, so a caller has to look at the flag
    // to tell them apart.
    EXPECT_EQ(String_ParseInt64("z", &failed, false), 0);
    EXPECT_TRUE(failed);
    // A null flag pointer is accepted when the failure is raised instead.
    EXPECT_EQ(Outcome([] { return Text(String_ParseInt64("z", nullptr, true)); }),
              "! unable to convert string \"z\" to int64");
    // The earlier failure left this true. Without clearing it, the check after the next call would
    // pass even if the parser never touched the flag.
    failed = false;
    EXPECT_FALSE(String_ParseBool("nope", &failed, false));
    EXPECT_TRUE(failed);
    EXPECT_EQ(Outcome([] { return Text(String_ParseBool("nope", nullptr, true)); }),
              "! unable to convert string \"nope\" to bool");
    // Cleared again because the next parse succeeds, and the flag is expected to be false after
    // it.
    failed = false;
    // -0.25 has an exact binary form, so it can be compared without a tolerance even as a float.
    EXPECT_EQ(String_ParseFloat("-0.25", &failed, true), -0.25);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Outcome([] { return Text(String_ParseFloat("f", nullptr, true)); }),
              "! unable to convert string \"f\" to float");
}

// Follows one block through allocation, growth and release, using the manager's own counter and
// size query as evidence that the runtime functions go through it.
TEST_F(ArgAccessTest, RuntimeMemoryGoesThroughTheMemoryManager) {
    const int64_t before = MemoryManager_GetAllocationCount();
    char* block = static_cast<char*>(Runtime_Alloc(100));
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, 100);
    // Growing may move the block, so the old pointer is replaced by the result and not used again.
    block = static_cast<char*>(Runtime_Realloc(block, 5000));
    ASSERT_NE(block, nullptr);
    // The last of the 100 bytes filled before the growth, so the old contents were carried over up
    // to their end.
    EXPECT_EQ(block[99], 7);
    // The manager knows the block and reports the size asked for last, 5000.
    EXPECT_EQ(MemoryManager::GetBlockSize(block), 5000);
    Runtime_Free(block);
    // The allocation and the growth must both count. The check is a lower bound, so further
    // allocations made on the way do not fail it.
    EXPECT_GE(MemoryManager_GetAllocationCount(), before + 2);
}

}  // namespace
