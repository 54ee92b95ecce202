/*
 * Calls the script array functions by name and checks their results, exact error texts, growth,
 * references, immutability and sorting. Array and Show turn C++ lists into script arrays and
 * arrays into short text, so a check can compare a whole array with one string. ScriptErrorOf runs
 * a callback and gives the text of the script error raised in it. Some tests also call
 * Array_GetEntry and Array_SetEntry directly. The comparators at the end share the counter
 * g_calls, which a test resets before it sorts with one that counts.
 */
#include "builtins/array_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "support/script_error_catch.h"

namespace {

using ArrayBuiltinsTest = MathFamilyTest;

// Creates the array at its final length and then fills it through array_set. Copies of a V hold
// the same array, so the writes made through the argument show in `a`. An empty list gives an
// empty array.
V Array(const std::vector<V>& items) {
    V a = Call("array_create", {static_cast<int>(items.size())});
    for (size_t i = 0; i < items.size(); ++i) Call("array_set", {a, static_cast<int>(i), items[i]});
    return a;
}

// The elements as text: numbers plain, strings quoted, arrays bracketed.
std::string Show(const RValue& v) {
    if (v.Kind() == kValueNumber) {
        // The text has six decimals, so 2 starts as "2.000000", loses its zeros and then its
        // point. The point also stops the stripping, which keeps 100 from turning into 1. Values
        // that differ only beyond the sixth decimal look alike.
        std::string t = std::to_string(v.real);
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
        return t;
    }
    if (v.Kind() == kValueString) return std::string("\"") + RValue_StringText(&v) + "\"";
    // An array value without an array object fails this test and is shown by its kind number
    // instead.
    if (v.Kind() == kValueArray && v.arr) {
        std::string t = "[";
        // Elements are shown by recursion, so nested arrays appear as nested brackets. An array
        // that contained itself would never finish.
        for (int32_t i = 0; i < v.arr->Length(); ++i) t += (i ? "," : "") + Show(*v.arr->ElementAt(i));
        return t + "]";
    }
    return "kind " + std::to_string(v.Kind());
}
std::string Show(const V& v) {
    return Show(v.Raw());
}

// Makes a value of any kind with an all-zero payload, such as a pointer to nothing or an array
// value with no array behind it.
V Kind(uint32_t kind) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return V::Of(v);
}

TEST_F(ArrayBuiltinsTest, LengthsAndReads) {
    const V a = Array({1, 2});
    // An undefined argument gives undefined back, not a length of 0 or an error.
    EXPECT_TRUE(Call("array_length", {V::Undefined()}).Raw().Kind() == kValueUndefined);
    EXPECT_EQ(Call("array_length", {a}).Real(), 2);
    EXPECT_EQ(Call("array_length_1d", {a}).Real(), 2);
    const V nested = Array({1, Array({1, 2, 3})});
    EXPECT_EQ(Call("array_length_2d", {nested, 1}).Real(), 3);
    // Row 0 holds the number 1, not an array, and row 99 of the next check does not exist. Both
    // give length 0 rather than an error.
    EXPECT_EQ(Call("array_length_2d", {nested, 0}).Real(), 0);
    EXPECT_EQ(Call("array_length_2d", {a, 99}).Real(), 0);
    EXPECT_EQ(Call("array_height_2d", {nested}).Real(), 2);
    EXPECT_EQ(Call("array_height_2d", {5}).Real(), 0);
    EXPECT_EQ(Call("array_get", {a, 1}).Real(), 2);
    // The second number in the message is the length, so with 2 elements the valid indices are 0
    // and 1.
    EXPECT_EQ(ScriptErrorOf([&] { Call("array_get", {a, 2}); }), "array_get :: Index [2] out of range [2]");
    EXPECT_EQ(Call("array_get", {a, 0}).Real(), 1);
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_get", {5, 0});
              }),
              "array_get :: argument 0 is not an array 0(00000000)");
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_get", {Kind(kValuePtr), 0});
              }),
              "array_get :: argument 0 is not an array 3(00000003)");
    EXPECT_EQ(Call("array_get_2D", {nested, 1, 2}).Real(), 3);

    V entry = V::Undefined();
    V not_array(7);
    // The direct call raises no script error for a value that is no array; the entry is simply
    // undefined.
    Array_GetEntry(&entry.Raw(), &not_array.Raw(), 0, false);
    EXPECT_TRUE(entry.Raw().Kind() == kValueUndefined);
    V held = a;
    Array_GetEntry(&entry.Raw(), &held.Raw(), 1, false);
    EXPECT_EQ(entry.Real(), 2);
}

TEST_F(ArrayBuiltinsTest, Writes) {
    V a = Array({1, 2});
    // Writing at index 5 of a two-element array makes it 6 long, and the gap at 2 to 4 is filled
    // with the number 0.
    Call("array_set", {a, 5, 1});
    EXPECT_EQ(Show(a), "[1,2,0,0,0,1]");
    V one = Array({1});
    // The "post" form returns the value that was there before the write, here 1, and the "pre"
    // form below returns the new one.
    EXPECT_EQ(Call("array_set_post", {one, 0, 9}).Real(), 1);
    EXPECT_EQ(Show(one), "[9]");
    EXPECT_EQ(Call("array_set_pre", {one, 0, 8}).Real(), 8);
    EXPECT_EQ(Show(one), "[8]");
    // The "post" form has to return an old value, so an index equal to the length is an error,
    // where plain array_set would grow the array.
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_set_post", {one, 1, 7});
              }),
              "array_set_post :: variable Index [1] out of range [1]");
    EXPECT_EQ(Show(one), "[8]");
    V grid = Array({});
    // In an empty grid this creates rows 0 to 2. Only the row written to becomes an array; the
    // ones before it are plain zeros.
    Call("array_set_2D", {grid, 2, 1, "x"});
    EXPECT_EQ(Show(grid), "[0,0,[0,\"x\"]]");
    EXPECT_EQ(Call("array_set_2D_pre", {grid, 2, 0, 4}).Real(), 4);
    EXPECT_EQ(Call("array_set_2D_post", {grid, 2, 0, 5}).Real(), 4);
    EXPECT_EQ(Show(grid), "[0,0,[5,\"x\"]]");
}

// array_get(a, i, true) hands out a reference the engine issued: it reaches the slot again from the
// array and index, so it survives the array growing; a pointer made any other way is no array.
TEST_F(ArrayBuiltinsTest, ByReferenceReadsStayValidWhenTheArrayGrows) {
    V outer = Array({5, 6});
    // The third argument asks for a reference. The slot held the number 5, which is replaced by an
    // empty array that later writes can fill.
    const V ref = Call("array_get", {outer, 0, true});
    ASSERT_EQ(ref.Raw().Kind(), kValuePtr);
    EXPECT_EQ(Show(outer), "[[],6]");  // the element became an array to write into
    Call("array_push", {ref, 1});
    Call("array_resize", {outer, 5000});  // moves the block the first slot lived in
    // A raw pointer to the old slot would dangle after the resize, so this push reaches the right
    // array only if the reference looks the slot up again.
    Call("array_push", {ref, 2});
    // The referenced array holds 1 and 2 at this point, so writing index 3 fills index 2 with 0.
    Call("array_set", {ref, 3, "x"});
    EXPECT_EQ(Show(Call("array_get", {outer, 0})), "[1,2,0,\"x\"]");
    EXPECT_EQ(Call("array_length", {ref}).Real(), 4);
    EXPECT_EQ(Call("array_get", {ref, 1}).Real(), 2);
    // The same slot gives the same reference.
    EXPECT_EQ(Call("array_get", {outer, 0, true}).Raw().ptr, ref.Raw().ptr);

    V entry = V::Undefined();
    // The direct call must give the same reference as the script function, so the pointers are
    // compared and not just the contents.
    Array_GetEntry(&entry.Raw(), &outer.Raw(), 0, true);
    EXPECT_EQ(entry.Raw().ptr, ref.Raw().ptr);
    Array_GetEntry(&entry.Raw(), const_cast<RValue*>(&ref.Raw()), 3, false);
    EXPECT_EQ(entry.Text(), "x");

    // A pointer to a real array value, made without the engine, is never followed.
    RValue forged = RValue_Undefined();
    forged.ptr = &outer.Raw();
    forged.kind = kValuePtr;
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_push", {V::Of(forged), 1});
              }),
              "array_push :: argument 0 is not an array");
    // The entry still holds "x" from the read above, so finding it undefined shows that the call
    // overwrote it and did not merely leave it alone.
    Array_GetEntry(&entry.Raw(), &forged, 0, false);
    EXPECT_EQ(entry.Raw().Kind(), kValueUndefined);
    // Once the array shrinks below the index the reference names nothing.
    Call("array_resize", {outer, 0});
    // Slot 0 is gone, so the reference no longer counts as an array. The failed read must not
    // bring the slot back either, which the last check confirms.
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_get", {ref, 0});
              }),
              "array_get :: argument 0 is not an array 3(00000003)");
    EXPECT_EQ(Show(outer), "[]");
}

TEST_F(ArrayBuiltinsTest, TypedWriteOfCompiledCode) {
    V a = Array({1, 2});
    const V value(7);
    // This entry point takes a plain C++ index and a value pointer, but grows and fills like
    // array_set.
    Array_SetEntry(&a.Raw(), 5, &value.Raw());
    EXPECT_EQ(Show(a), "[1,2,0,0,0,7]");
    // The range in the message is 6 because the write above has already lengthened the array. A
    // negative index is refused, never counted from the end.
    EXPECT_EQ(ScriptErrorOf([&] { Array_SetEntry(&a.Raw(), -1, &value.Raw()); }),
              "array_set :: variable Index [-1] out of range [6]");
    V number(3);
    EXPECT_EQ(ScriptErrorOf([&] { Array_SetEntry(&number.Raw(), 0, &value.Raw()); }),
              "array_set :: argument 0 is not an array");
    EXPECT_EQ(Show(a), "[1,2,0,0,0,7]");
}

TEST_F(ArrayBuiltinsTest, EveryMessageOfTheReadsAndWrites) {
    const V a = Array({1, 2});
    const V flat = Array({1});
    const V no_object = Kind(kValueArray);
    // Each row gives a function, its arguments and the exact text expected. The texts do not
    // follow one spelling: array_get_2D uses its own name in some messages and "array_get_2d" in
    // the range error. An array value with no object behind it gets the message about the number
    // of arguments.
    const struct {
        const char* name;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"array_get", {no_object, 0}, "array_get :: takes 2 arguments"},
        {"array_get_2D", {a, 0}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {5, 0}, "array_get_2D :: argument 0 is not an array"},
        {"array_get_2D", {no_object, 0, 0}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {flat, 0, 0}, "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {flat, 3, 0}, "array_get_2d :: variable Index [3] out of range [1]"},
        {"array_set", {a, 0}, "array_set :: takes 3 arguments"},
        {"array_set", {5, 0, 0}, "array_set :: argument 0 is not an array"},
        {"array_set", {a, -1, 0}, "array_set :: variable Index [-1] out of range [2]"},
        {"array_set_pre", {a, 0}, "array_set_pre :: takes 3 arguments"},
        {"array_set_pre", {5, 0, 0}, "array_set_pre :: argument 0 is not an array"},
        {"array_set_pre", {a, -1, 0}, "array_set_pre :: variable Index [-1] out of range [2]"},
        {"array_set_post", {a, 0}, "array_set_post :: takes 3 arguments"},
        {"array_set_post", {5, 0, 0}, "array_set_post :: argument 0 is not an array"},
        {"array_set_post", {a, 2, 0}, "array_set_post :: variable Index [2] out of range [2]"},
        {"array_set_2D", {a, 0, 0}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D", {5, 0, 0, 0}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D", {a, -1, 0, 0}, "array_set_2d :: variable Index [-1] out of range [2]"},
        {"array_set_2D_pre", {a, 0, 0}, "array_set_2d_pre :: takes 4 arguments"},
        {"array_set_2D_pre", {5, 0, 0, 0}, "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_pre", {a, -1, 0, 0}, "array_set_2d_pre :: variable Index [-1] out of range [2]"},
        {"array_set_2D_post", {a, 0, 0}, "array_set_2d_post :: takes 4 arguments"},
        {"array_set_2D_post", {5, 0, 0, 0}, "array_set_2d_post :: argument 0 is not an array"},
        {"array_set_2D_post", {a, -1, 0, 0}, "array_set_2d_post :: variable Index [-1] out of range [2]"},
        {"array_equals", {a}, "array_equals :: takes 2 arguments"},
        {"array_equals", {5, a}, "array_equals :: argument 0 is not an array"},
        {"array_equals", {a, 5}, "array_equals :: argument 1 is not an array"},
        {"array_copy", {a, 0, a, 0}, "array_copy :: takes 5 arguments"},
        {"array_copy", {5, 0, a, 0, 1}, "array_copy :: argument 0 is not an array"},
        {"array_copy", {a, 0, 5, 0, 1}, "array_copy :: argument 2 is not an array"},
        {"array_resize", {5, 1}, "array_resize :: argument 0 is not an array"},
        {"array_resize", {a, -1}, "array_resize :: size cannot be negative"},
        {"array_push", {5, 1}, "array_push :: argument 0 is not an array"},
        {"array_pop", {5}, "array_pop :: argument 0 is not an array"},
        {"array_insert", {a, -1, 1}, "array_insert :: base index cannot be negative"},
        {"array_insert", {5, 0, 1}, "array_insert :: argument 0 is not an array"},
        {"array_delete", {a, -1, 1}, "array_delete :: base index cannot be negative"},
        {"array_delete", {a, 0, -1}, "array_delete :: count delete cannot be negative"},
        {"array_delete", {5, 0, 1}, "array_delete :: argument 0 is not an array"},
        {"array_delete", {a, 3, 1}, "array_delete :: index is not within the array bounds"},
    };
    // The name is added to a failure because the rows share this one line.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(c.name, c.args); }), c.message) << c.name;
    // The rows share `a`, so its unchanged contents show that none of the refused calls wrote to
    // it or resized it.
    EXPECT_EQ(Show(a), "[1,2]");
    // A 2D write makes a row that is not an array into one.
    const V with_text = Array({"s"});
    // The text "s" in row 0 is replaced by a new array, whose index 0 is filled with 0 ahead of
    // the write at index 1.
    Call("array_set_2D", {with_text, 0, 1, 1});
    EXPECT_EQ(Show(with_text), "[[0,1]]");
}

TEST_F(ArrayBuiltinsTest, WholeArrays) {
    EXPECT_EQ(Show(Call("array_create", {3})), "[0,0,0]");
    EXPECT_EQ(Show(Call("array_create", {2, "x"})), "[\"x\",\"x\"]");
    EXPECT_EQ(Show(Call("array_create", {0})), "[]");
    EXPECT_EQ(Show(Call("array_create", {})), "[]");
    V d = Array({});
    // The arguments are destination, its index, source, its index and count. Five elements are
    // asked for from index 1 of three, so the two that exist are copied and the destination grows
    // to hold them.
    Call("array_copy", {d, 0, Array({1, 2, 3}), 1, 5});
    EXPECT_EQ(Show(d), "[2,3]");
    const auto equals = [](const V& a, const V& b) { return Call("array_equals", {a, b}).Raw().real; };
    EXPECT_EQ(equals(Array({1, Array({2})}), Array({1, Array({2})})), 1.0);
    EXPECT_EQ(equals(Array({1}), Array({1, 2})), 0.0);
    // Numbers compare with a small tolerance: a difference of 0.000000001 counts as equal, while
    // 0.1 in the next check does not.
    EXPECT_EQ(equals(Array({1}), Array({1.000000001})), 1.0);
    EXPECT_EQ(equals(Array({1}), Array({1.1})), 0.0);
    V r = Array({1, 2, 3});
    Call("array_resize", {r, 1});
    EXPECT_EQ(Show(r), "[1]");
    // Growing again fills with zeros; the 2 and 3 cut off before do not come back.
    Call("array_resize", {r, 3});
    EXPECT_EQ(Show(r), "[1,0,0]");

    V frozen = Array({1});
    // The flag is set straight on the array object, which the value shares, so the calls below see
    // it.
    frozen.Raw().arr->m_arrayFlags |= RefDynamicArrayOfRValue::kImmutable;
    // One argument list serves all five functions. The message is the same for each, although
    // sorting and a resize to 0 would change the array in quite different ways.
    for (const char* name : {"array_resize", "array_pop", "array_insert", "array_delete", "array_sort"})
        EXPECT_EQ(ScriptErrorOf([&] {
                      Call(name, {frozen, 0, 1});
                  }),
                  "Unable to resize an immutable array")
            << name;
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_set", {frozen, 0, 2});
              }),
              "Unable to write to immutable array");
    // Pushing reports the message of a write, not the one about resizing, although it would
    // lengthen the array.
    EXPECT_EQ(ScriptErrorOf([&] { Call("array_push", {frozen, 2}); }), "Unable to write to immutable array");
    EXPECT_EQ(Show(frozen), "[1]");
}

TEST_F(ArrayBuiltinsTest, OverlappingCopiesInsideOneArrayMoveTheBlockIntact) {
    V down = Array({1, 2, 3, 4, 5});
    // The destination lies below the source here. Copying from the last element down would
    // overwrite 3 with 5 before it was read and give [5,4,5,4,5].
    Call("array_copy", {down, 0, down, 2, 3});
    EXPECT_EQ(Show(down), "[3,4,5,4,5]");
    V up = Array({1, 2, 3, 4, 5});
    // The opposite overlap: copying from the first element up would read index 2 after it had been
    // overwritten and give [1,2,1,2,1].
    Call("array_copy", {up, 2, up, 0, 3});
    EXPECT_EQ(Show(up), "[1,2,1,2,3]");
    V grow = Array({1, 2, 3, 4});  // growing past the inline storage while reading from it
    // Index 3 is both the first slot written and the last one read, so the 4 reaches the end only
    // if it is read before it is overwritten.
    Call("array_copy", {grow, 3, grow, 0, 4});
    EXPECT_EQ(Show(grow), "[1,2,3,1,2,3,4]");
}

TEST_F(ArrayBuiltinsTest, StackAndList) {
    V a = Array({});
    V b = a;  // a second holder of the same array
    Call("array_push", {a, 1, 2});
    EXPECT_EQ(Show(b), "[1,2]");
    // Popping an empty array gives undefined and raises no error.
    EXPECT_TRUE(Call("array_pop", {Array({})}).Raw().Kind() == kValueUndefined);
    V p = Array({1, 2});
    EXPECT_EQ(Call("array_pop", {p}).Real(), 2);
    EXPECT_EQ(Show(p), "[1]");
    V ins = Array({1, 2});
    Call("array_insert", {ins, 1, "x", "y"});
    EXPECT_EQ(Show(ins), "[1,\"x\",\"y\",2]");
    V far = Array({1, 2});
    // An insert beyond the end first fills the gap: indices 2 and 3 become 0 and the new values
    // start at index 4.
    Call("array_insert", {far, 4, "x", "y"});
    EXPECT_EQ(Show(far), "[1,2,0,0,\"x\",\"y\"]");
    V del = Array({1, 2, 3});
    // The count is limited to what is there, so 10 removes the two elements from index 1 on.
    Call("array_delete", {del, 1, 10});
    EXPECT_EQ(Show(del), "[1]");
    V keep = Array({1, 2, 3});
    // An index equal to the length is accepted and removes nothing. One further is an error, as
    // index 3 of a two-element array is in the message table above.
    Call("array_delete", {keep, 3, 1});
    EXPECT_EQ(Show(keep), "[1,2,3]");
    Call("array_delete", {keep, 0, 1});
    EXPECT_EQ(Show(keep), "[2,3]");
}

std::vector<std::string> g_failures;
// Records the text and returns, so the test goes on after a failed allocation and can count the
// failures.
void RecordFailure(const char* text, int) {
    g_failures.push_back(text);
}

TEST_F(ArrayBuiltinsTest, GrowthFromHugeScriptIndicesIsAnAllocationFailure) {
    const MemoryFailureHandler saved = MemoryManager_GetFailureHandler();
    MemoryManager_SetFailureHandler(RecordFailure);
    g_failures.clear();
    V a = Array({1});
    // 4294967296 is 2^32, which would become index 0 if cut to 32 bits; the write would then
    // succeed and record no failure. In the next call 2147483647 still fits 32 signed bits, but
    // the length it needs does not.
    Call("array_set", {a, 4294967296.0, 1});
    Call("array_set", {a, 2147483647.0, 1});
    Call("array_insert", {a, 4294967296.0, 1});
    Call("array_set_2D", {a, 4294967296.0, 0, 1});
    Call("array_copy", {a, 4294967296.0, a, 0, 1});
    const V huge = Call("array_create", {4294967296.0});
    // The old handler goes back before the checks, so that it is in place however they turn out.
    MemoryManager_SetFailureHandler(saved);
    // Five calls on `a` and the creation of `huge` make six, so each call must fail exactly once.
    EXPECT_EQ(g_failures.size(), 6u);
    for (const std::string& f : g_failures) EXPECT_NE(f.find("Memory allocation failed"), std::string::npos);
    EXPECT_EQ(Show(a), "[1]");
    // A failed creation still returns a usable array, only an empty one.
    EXPECT_EQ(Show(huge), "[]");
}

TEST_F(ArrayBuiltinsTest, Sort) {
    V up = Array({3, 1, 2});
    // The flag is built by hand as a value of boolean kind, with 1 for ascending order. The same
    // variable is set to 0 for descending order further down.
    RValue yes;
    yes.real = 1;
    yes.flags = 0;
    yes.kind = kValueBool;
    Call("array_sort", {up, V::Of(yes)});
    EXPECT_EQ(Show(up), "[1,2,3]");
    V down = Array({3, 1, 2});
    yes.real = 0;
    Call("array_sort", {down, V::Of(yes)});
    EXPECT_EQ(Show(down), "[3,2,1]");
    V close = Array({2, 1.000000001, 1, 0});
    yes.real = 1;
    Call("array_sort", {close, V::Of(yes)});
    // The two middle values differ by less than the comparison tolerance seen above, so only the
    // ends have an order worth checking.
    EXPECT_EQ(close.Raw().arr->ElementAt(0)->real, 0);
    EXPECT_EQ(close.Raw().arr->ElementAt(3)->real, 2);
}

void Minus(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A negative result puts the first argument ahead of the second: for 3 and 5 it is -2, so the
    // sort is ascending.
    result = RValue_Real(args[0].real - args[1].real);
}

int g_calls = 0;
void ThrowsOnThird(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Fails in the middle of a sort, when elements may already have moved. The count runs on
    // across calls, so it must be 0 at the start.
    if (++g_calls == 3) Runtime_Error("comparator failed");
    result = RValue_Real(args[0].real - args[1].real);
}

void Inconsistent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The answers repeat as 0, 1, -1 whatever the arguments are, so the same pair can be judged
    // differently each time.
    result = RValue_Real((++g_calls % 3) - 1);
}

// Registers a native function that takes two arguments, looks up its id and wraps it as a method
// with no bound self, the form array_sort is given as a comparator here.
V MethodOf(const char* name, BuiltinHandler handler) {
    Builtin_Register(name, handler, 2);
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return Call("method", {V::Undefined(), id});
}

std::string Sorted(std::string shown) {
    // This orders the characters of the shown text, brackets and commas included, so arrays with
    // the same elements in another order compare equal.
    std::sort(shown.begin(), shown.end());
    return shown;
}

TEST_F(ArrayBuiltinsTest, SortWithAComparator) {
    V a = Array({5, 3, 4, 1, 2});
    Call("array_sort", {a, MethodOf("test_minus", Minus)});
    EXPECT_EQ(Show(a), "[1,2,3,4,5]");

    // An exception from the comparator ends the sort, leaves a permutation and reaches the caller.
    V b = Array({5, 3, 4, 1, 2, 9, 7});
    g_calls = 0;
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("array_sort", {b, MethodOf("test_throws", ThrowsOnThird)});
              }),
              "comparator failed");
    EXPECT_EQ(Sorted(Show(b)), Sorted("[5,3,4,1,2,9,7]"));

    // Answers that are no order at all still give a permutation.
    std::vector<V> many;
    // 37 and 200 have no common factor, so each value from 0 to 199 appears once, in scrambled
    // order.
    for (int i = 0; i < 200; ++i) many.push_back(V((i * 37) % 200));
    V c = Array(many);
    const std::string before = Sorted(Show(c));
    g_calls = 0;
    Call("array_sort", {c, MethodOf("test_inconsistent", Inconsistent)});
    // No particular order can be expected from such answers. What has to hold is that the sort
    // ends and that no element is lost or doubled.
    EXPECT_EQ(Sorted(Show(c)), before);
}

}  // namespace
