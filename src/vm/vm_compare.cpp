/*
 * Carries out the comparison instruction: DoSet reads the kind from the opcode and passes it to a
 * typed, relational, in or equality routine, which consumes both operands and returns the new
 * stack pointer. The typed path sorts each operand into a category, reduces the pair to one
 * difference d and tests d against a band of epsilon around zero; a pair that yields no difference
 * is a mismatch. The script path works through VMScriptOperands and the JS conversions, and leaves
 * by Abandon when an operand is unset or a conversion does not complete. In the typed path the top
 * item is the right operand and the one beneath it the left.
 */
#include "vm/vm_compare.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/conversions.h"
#include "core/error_object.h"
#include "core/js_conversions.h"
#include "core/object_model.h"
#include "core/runtime_error.h"
#include "core/value_operators.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/stack_items.h"
#include "vm/vm_operators.h"

namespace {

using namespace vm_stack;

// What a typed comparison sees of an operand.
enum class Cat { Real, Float, Int32, Int64, Bool, String, Ref, Undef, None };

// A borrowed view: str points into a value that Owned keeps, so a Side must not be used after its
// Owned is gone. Which of real, integer and str counts depends on cat.
struct Side {
    Cat cat = Cat::None;
    bool array = false;
    double real = 0;
    int64_t integer = 0;  // int32, int64, boolean items, references and undefined payloads
    const RefString* str = nullptr;

    bool HasText() const { return str && str->m_text; }
    // A null string or null text reads as empty, so the parsers never receive a null pointer.
    const char* Text() const { return HasText() ? str->m_text : ""; }
};

// Both operands' references, released when the comparison ends (also when a report raises).
struct Owned {
    // Both start as undefined because only stack types 5 and 6 fill them; the destructor frees the
    // two slots whatever the operand types were.
    RValue values[2] = {RValue_Undefined(), RValue_Undefined()};
    ~Owned() {
        RValue_Free(&values[0]);
        RValue_Free(&values[1]);
    }
};

// Reads the item; false (after the report) for the variable kinds a comparison cannot use.
bool Read(Side* side, int type, const uint8_t* item, int number, VMActivation* a) {
    switch (type) {
        case 0:
            side->cat = Cat::Real;
            side->real = Load<double>(item);
            return true;
        case 1:
            side->cat = Cat::Float;
            side->real = Load<float>(item);
            return true;
        case 2:
            side->cat = Cat::Int32;
            side->integer = Load<int32_t>(item);
            return true;
        case 3:
            side->cat = Cat::Int64;
            side->integer = Load<int64_t>(item);
            return true;
        case 4:
            side->cat = Cat::Bool;
            side->integer = Load<int32_t>(item);
            return true;
        case 6:
            side->cat = Cat::String;
            side->str = Load<RefString*>(item);
            return true;
        case 5:
            break;
        default:
            // cat stays None, which no branch of Difference accepts, so only the unequal test
            // holds.
            return true;  // no operand: every comparison with it is a mismatch
    }
    const RValue v = LoadValue(item);
    switch (v.Kind()) {
        case kValueNumber:
        case kValueBool:
            // A boolean held in a value compares as a real, unlike the 4-byte boolean of stack
            // type 4, which keeps the category Bool and its own rules.
            side->cat = Cat::Real;
            side->real = v.real;
            return true;
        case kValueInt32:
            side->cat = Cat::Int32;
            side->integer = v.v32;
            return true;
        case kValueInt64:
            side->cat = Cat::Int64;
            side->integer = v.v64;
            return true;
        case kValueString:
            side->cat = Cat::String;
            side->str = v.str;
            return true;
        case kValueArray:
            // Arrays compare by address like the other references; the flag lets SetTyped refuse
            // to order them.
            side->array = true;
            [[fallthrough]];
        case kValuePtr:
        case kValueStruct:
            side->cat = Cat::Ref;
            side->integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(v.ptr));
            return true;
        case kValueUndefined:
            side->cat = Cat::Undef;
            side->integer = v.v64;
            return true;
        default:
            VM_Error(a, "DoSet :%d: Malformed variable", number);
            return false;
    }
}

bool IsInteger(Cat c) {
    return c == Cat::Int32 || c == Cat::Int64;
}

double Sign(int64_t x) {
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

int64_t Wrapped(int64_t l, int64_t r) {
    // Subtracts as unsigned because signed overflow is undefined; the result wraps modulo 2^64.
    return static_cast<int64_t>(static_cast<uint64_t>(l) - static_cast<uint64_t>(r));
}

// A string taken against a number of the other side's category; a text without a number fails.
bool ParseAgainst(const Side& text, Cat other, Side* out, bool report) {
    bool failed = false;
    // The number's category picks the parser. Either integer width parses as int64, which
    // NumberDifference can pair with both.
    if (IsInteger(other)) {
        out->cat = Cat::Int64;
        out->integer = String_ParseInt64(text.Text(), &failed, report);
    } else if (other == Cat::Bool) {
        out->cat = Cat::Bool;
        out->integer = String_ParseBool(text.Text(), &failed, report) ? 1 : 0;
    } else {
        out->cat = Cat::Real;
        out->real = String_ParseFloat(text.Text(), &failed, report);
    }
    // An ordering continues after a failed parse if the report returns, so the value must be a
    // definite 0: a text without a number against 5 gives d = -5, and less-than holds.
    if (failed) {
        out->integer = 0;
        out->real = 0;
    }
    return !failed;
}

// The difference of two numbers (no strings); NaN makes every test false.
bool NumberDifference(const Side& l, const Side& r, double e, bool parsed, double* d) {
    const bool lr = l.cat == Cat::Real || l.cat == Cat::Float;
    const bool rr = r.cat == Cat::Real || r.cat == Cat::Float;
    if (l.cat == Cat::Float || r.cat == Cat::Float) {
        // A float item compares only with a text.
        if (!parsed) return false;
    }
    if (lr && rr) {
        *d = l.real - r.real;
        // Infinities of the same sign subtract to NaN and are made equal here. Two NaN items get 2
        // * e, which for a positive epsilon lies just outside the band, so they test as unequal.
        // With a single NaN d stays NaN, and even the unequal test fails.
        if (std::isnan(*d)) {
            if (std::isinf(l.real) && std::isinf(r.real))
                *d = 0;
            else if (!parsed && std::isnan(l.real) && std::isnan(r.real))
                *d = 2 * e;
        }
        return true;
    }
    // The integer is converted to double, so an int64 beyond 2^53 may be rounded before the
    // subtraction.
    if (lr && IsInteger(r.cat)) {
        *d = l.real - static_cast<double>(r.integer);
        return true;
    }
    if (IsInteger(l.cat) && rr) {
        *d = static_cast<double>(l.integer) - r.real;
        return true;
    }
    // The difference passes through VM_TruncateToInt32 before the epsilon test, so the test sees a
    // whole number here and not the raw difference.
    if ((lr && r.cat == Cat::Bool) || (l.cat == Cat::Bool && rr)) {
        const double lv = lr ? l.real : static_cast<double>(l.integer);
        const double rv = rr ? r.real : static_cast<double>(r.integer);
        *d = VM_TruncateToInt32(lv - rv);
        return true;
    }
    const bool l32 = l.cat == Cat::Int32 || l.cat == Cat::Bool;
    const bool r32 = r.cat == Cat::Int32 || r.cat == Cat::Bool;
    // Both values fit in 32 bits and are held in 64, so the subtraction cannot overflow and the
    // double holds it exactly.
    if (l32 && r32) {
        *d = static_cast<double>(l.integer - r.integer);
        return true;
    }
    if (IsInteger(l.cat) && IsInteger(r.cat)) {
        *d = static_cast<double>(Wrapped(l.integer, r.integer));
        return true;
    }
    return false;
}

bool IsNumeric(Cat c) {
    return c == Cat::Real || c == Cat::Float || c == Cat::Int32 || c == Cat::Int64 || c == Cat::Bool;
}

// The difference d for the pair; false for a mismatch.
bool Difference(const Side& l, const Side& r, int kind, double e, double* d) {
    if (l.cat == Cat::String && r.cat == Cat::String) {
        // A missing text equals an empty one. Against a text with characters d is 1, whichever
        // side the missing one is on.
        if (!l.HasText() || !r.HasText()) {
            const Side& other = l.HasText() ? l : r;
            *d = other.HasText() && other.Text()[0] != '\0' ? 1 : 0;
        } else {
            *d = Sign(std::strcmp(l.Text(), r.Text()));
        }
        return true;
    }
    if (l.cat == Cat::String || r.cat == Cat::String) {
        const bool left_text = l.cat == Cat::String;
        const Side& number = left_text ? r : l;
        // Text against a reference, an undefined or no operand is a mismatch; nothing is parsed.
        if (!IsNumeric(number.cat)) return false;
        Side parsed;
        const bool equality = kind == 3 || kind == 4;
        // Without a number the text is unequal to it, silently; an ordering goes on with 0.
        if (!ParseAgainst(left_text ? l : r, number.cat, &parsed, !equality) && equality) return false;
        // The parsed side keeps its place so that d remains left minus right: "12" against 10
        // gives 2, and 10 against "12" gives -2.
        return left_text ? NumberDifference(parsed, r, e, true, d) : NumberDifference(l, parsed, e, true, d);
    }
    // The addresses are reduced to -1, 0 or 1, so d says only whether they differ and in which
    // direction.
    if (l.cat == Cat::Ref && r.cat == Cat::Ref) {
        *d = Sign(Wrapped(l.integer, r.integer));
        return true;
    }
    if (l.cat == Cat::Undef && r.cat == Cat::Undef) {
        // Only the low 32 bits of the payloads count; two undefined values with the same low half
        // give 0.
        const uint32_t diff = static_cast<uint32_t>(l.integer) - static_cast<uint32_t>(r.integer);
        *d = static_cast<int32_t>(diff);
        return true;
    }
    return NumberDifference(l, r, e, false, d);
}

bool Test(int kind, double d, double e) {
    // Shares VM_TypedTest with VM_QuickComparison so both decide alike. With e = 0.01, d = 0.005
    // counts as equal, less-or-equal and greater-or-equal, but neither as less nor as greater.
    return VM_TypedTest(kind, d, e);
}

uint8_t* SetTyped(int kind, uint32_t word, uint8_t* sp, VMActivation* a) {
    {
        // Numbers with a plain difference; a NaN one keeps the rules below.
        double left, right;
        uint8_t* past;
        // Infinity minus infinity is NaN too, so equal infinities also take the full path, where
        // they are made equal.
        if (VM_QuickReals(word, sp, &left, &right, &past) && !std::isnan(left - right)) {
            Store<int32_t>(past - 4, Test(kind, left - right, MathEpsilon) ? 1 : 0);
            return past - 4;
        }
    }
    const VMOpcode op{word};
    const int t1 = op.T1();
    const int t2 = op.T2();
    uint8_t* const left_item = sp + VM_StackTypeSize(t1);
    uint8_t* const end = left_item + VM_StackTypeSize(t2);
    Owned owned;
    // The references are taken before Read, which can report an error, so that Owned releases them
    // on every way out.
    if (t1 == 5 || t1 == 6) VM_ReadStackItem(&owned.values[0], t1, sp);
    if (t2 == 5 || t2 == 6) VM_ReadStackItem(&owned.values[1], t2, left_item);
    Side r, l;
    // On an error both operands are dropped and no result is stored.
    if (!Read(&r, t1, sp, 1, a) || !Read(&l, t2, left_item, 2, a)) return end;
    // Arrays allow only equal and unequal, except that a left array against undefined passes: the
    // pair has no difference, so an ordering is simply false.
    if ((l.array || r.array) && kind != 3 && kind != 4 && !(l.array && r.cat == Cat::Undef)) {
        VM_Error(a, "illegal array use");
        return end;
    }
    // Read at every comparison: math_set_epsilon may change it between two.
    const double e = MathEpsilon;
    double d = 0;
    // A mismatch satisfies only kind 4. Equality of references bypasses the epsilon, since their d
    // is at most 1 in size and an epsilon of 1 would make different objects equal.
    bool result;
    if (!Difference(l, r, kind, e, &d))
        result = kind == 4;
    else if (l.cat == Cat::Ref && r.cat == Cat::Ref && (kind == 3 || kind == 4))
        result = (d == 0) == (kind == 3);
    else
        result = Test(kind, d, e);
    // The result overwrites the last 4 bytes of the operands: for two 8-byte items it lies at sp +
    // 12, which becomes the new stack pointer. Owned frees from its own copies, so the overwrite
    // does not disturb it.
    Store<int32_t>(end - 4, result ? 1 : 0);
    return end - 4;
}

// ---- Script kinds ----

uint8_t* SetRelational(int kind, uint32_t word, uint8_t* sp, VMActivation* a) {
    VMScriptOperands s(word, sp);
    if (s.left.Kind() == kValueUnset || s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find lhs variable on assignment");
        return s.Abandon(a);
    }
    // Only a less-than primitive exists, so greater (8) and less-or-equal (9) exchange the
    // operands. The last argument tells which is converted first, keeping the script's left
    // operand first in both cases.
    const bool swapped = kind == 8 || kind == 9;
    const int result = swapped ? JS_AbstractRelationalCompare(&s.leftTemp, &s.right, &s.left, false)
                               : JS_AbstractRelationalCompare(&s.leftTemp, &s.left, &s.right, true);
    if (result != kJSConverted) return s.Abandon(a);
    // This must precede the negation below, or kinds 9 and 10 would turn "not less" into true for
    // a NaN.
    if (s.leftTemp.Kind() == kValueUndefined) return s.PushBool(false);  // a NaN took part
    const bool less = VM_NumberOf(s.leftTemp) != 0;
    // Kinds 9 and 10 negate: 5 <= 3 asks whether 3 < 5, gets true and pushes false.
    return s.PushBool(kind == 7 || kind == 8 ? less : !less);
}

uint8_t* SetIn(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMScriptOperands s(word, sp);
    if (s.left.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find variable before 'in'");
        return s.Abandon(a);
    }
    if (s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find variable after 'in'");
        return s.Abandon(a);
    }
    // Checked before the left side is converted, so a bad right side raises without running that
    // conversion.
    if (s.right.Kind() != kValueStruct || !s.right.obj) {
        JS_ThrowTypeError("right-hand side of in operator must be an object");
        return s.Abandon(a);
    }
    const int result = JS_ToString(&s.leftText, &s.left);
    if (result != kJSConverted) {
        // Only kJSFailed raises an error here; any other unfinished result just abandons the
        // operands.
        if (result == kJSFailed)
            JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
        return s.Abandon(a);
    }
    return s.PushBool(JS_HasProperty(s.right.obj, RValue_StringText(&s.leftText)));
}

uint8_t* SetEquality(int kind, uint32_t word, uint8_t* sp, VMActivation* a) {
    const bool strict = kind >= 14;
    VMScriptOperands s(word, sp);
    if (s.left.Kind() == kValueUnset) {
        JS_ThrowReferenceError(strict ? "could not find variable before '==='/'!=='"
                                      : "could not find variable before comparison");
        return s.Abandon(a);
    }
    if (s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError(strict ? "could not find variable after '==='/'!=='"
                                      : "could not find variable after comparison");
        return s.Abandon(a);
    }
    // Kind 14 pushes the answer as it is, and a higher kind pushes its opposite. Strict equality
    // converts nothing, so it has no failure to check.
    if (strict) return s.PushBool(JS_StrictEquals(&s.left, &s.right) == (kind == 14));
    if (JS_AbstractEquals(&s.leftTemp, &s.left, &s.right) != kJSConverted) return s.Abandon(a);
    const bool equal = VM_NumberOf(s.leftTemp) != 0;
    // Kind 13 is the negation of kind 12: unequal operands give false == false, which is true.
    return s.PushBool(equal == (kind == 12));
}

uint8_t* DoSet(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int kind = VMOpcode{word}.Mode();
    if (kind >= 1 && kind <= 6) return SetTyped(kind, word, sp, a);
    if (kind >= 7 && kind <= 10) return SetRelational(kind, word, sp, a);
    if (kind == 11) return SetIn(word, sp, a);
    if (kind >= 12) return SetEquality(kind, word, sp, a);
    // Kind 0 compares nothing: false, in place of both operands.
    VMScriptOperands s(word, sp);
    return s.PushBool(false);
}

}  // namespace

void VM_InstallComparison() {
    g_VMHandlers[21] = DoSet;
}
