/*
 * Runs the arithmetic instructions, each in a typed form and, except for rem, in a script form. A
 * typed handler builds a frame that takes ownership of both stack items, resolves variables to the
 * type they hold and reports bad operands; the handler then picks the arithmetic by the pair of
 * types and pushes through the frame. A script handler reads both items as values, converts them
 * by the script rules and either pushes a value or abandons the instruction. The right operand is
 * on top of the stack in both forms, and results end where the left operand ended.
 */
#include "vm/vm_operators.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/conversions.h"
#include "core/error_object.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/stack_items.h"

namespace {

using namespace vm_stack;

constexpr int kItem = 16;
// The longest text an operator builds: 2147483647 bytes, so that lengths fit a signed 32-bit
// integer.
constexpr size_t kTextLimit = static_cast<size_t>(std::numeric_limits<int32_t>::max());

int Width(int type) {
    return VM_StackTypeSize(type);
}

// Integer arithmetic that wraps instead of overflowing.
int32_t Add32(int32_t a, int32_t b) {
    // Signed overflow is undefined in C++, so the sum is made on unsigned values: 2147483647 + 1
    // gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul32(int32_t a, int32_t b) {
    // Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Truncated quotient and remainder; the smallest integer divided by -1 wraps to itself (remainder
// 0) instead of faulting. The divisor is not zero.
template <typename Int>
Int Quotient(Int a, Int b) {
    using U = std::make_unsigned_t<Int>;
    return b == -1 ? static_cast<Int>(U{0} - static_cast<U>(a)) : static_cast<Int>(a / b);
}
template <typename Int>
Int Remainder(Int a, Int b) {
    // Otherwise the sign follows the dividend: -7 and 3 give -1.
    return b == -1 ? Int{0} : static_cast<Int>(a % b);
}

// An operand as a 64-bit integer / as a double, by its resolved type (0, 2 or 3).
int64_t As64(const VMOperand& o) {
    // Any type but 0 and 2 reads v64, so callers sort the operands with NumberClass or the type
    // pair first.
    switch (o.type) {
        case 0:
            return Real_ToInt64(o.real);
        case 2:
            return o.v32;
        default:
            return o.v64;
    }
}
double AsReal(const VMOperand& o) {
    switch (o.type) {
        case 0:
            return o.real;
        case 2:
            return o.v32;
        default:
            // Integers beyond 2^53 may be rounded to the nearest double.
            return static_cast<double>(o.v64);
    }
}
bool IsNumber(const VMOperand& o) {
    // Floats (1) and booleans (4) typed as such do not count, so arithmetic on them ends in the
    // operator's error.
    return o.type == 0 || o.type == 2 || o.type == 3;
}

RefString* NewRecord() {
    // Raw memory for a record: the caller must check for null and call Init before using it.
    return static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
}

RefString* EmptyString() {
    RefString* record = NewRecord();
    if (record) record->Init("");
    return record;
}

// One stack item as a value (the rules of VM_ReadStackItem).
RValue ItemValue(int type, const uint8_t* item) {
    switch (type) {
        case 0:
            return RValue_Real(Load<double>(item));
        case 1:
            return RValue_Real(Load<float>(item));
        case 2:
            return RValue_Real(Load<int32_t>(item));
        case 3:
            // Script values see 64-bit integers as doubles, so large ones may lose their low
            // digits.
            return RValue_Real(static_cast<double>(Load<int64_t>(item)));
        case 4: {
            RValue v = RValue_Real(Load<int32_t>(item));
            // The payload stays a double, as for any boolean variable; only the kind marks it.
            v.kind = kValueBool;
            return v;
        }
        case 5:
            return LoadValue(item);
        case 6: {
            RValue v = RValue_Undefined();
            v.str = Load<RefString*>(item);
            v.kind = kValueString;
            return v;
        }
        case 9:
            return RValue_Undefined();
        default:
            // An unknown type reads as unset, which the script forms report as a variable that
            // could not be found.
            return RValue_Unset();
    }
}

// ---- Typed forms ----

const VMOperatorRules kAddRules{"DoAdd"};
const VMOperatorRules kSubRules{"DoSub", false, true, false};
const VMOperatorRules kMulRules{"DoMul", true, false, false};
const VMOperatorRules kDivRules{"DoDiv", false, true, true};
const VMOperatorRules kRemRules{"DoRem", false, true, true};
const VMOperatorRules kModRules{"DoMod", false, true, false};

uint8_t* AddTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    double left, right;
    uint8_t* past;
    // Two plain reals are added without building a frame, which skips its ownership work and type
    // checks.
    if (VM_QuickReals(word, sp, &left, &right, &past)) return VM_PlaceQuickReal(word, past, left + right);
    VMOperatorFrame f(kAddRules, word, sp, a);
    const VMOperand& l = f.left;
    const VMOperand& r = f.right;
    // The pair's high digit is the left type and the low digit the right one: 0x26 is a 32-bit
    // integer plus a string. A string on the left is accepted only with another string.
    switch (f.Pair()) {
        case 0x00:
            return f.PushReal(l.real + r.real);
        case 0x02:
            return f.PushReal(l.real + r.v32);
        case 0x03:
            return f.PushReal(l.real + static_cast<double>(r.v64));
        case 0x06:
            // The parsed text is truncated to a 32-bit integer before the addition, so 1.5 + "2.7"
            // gives 3.5.
            return f.PushReal(l.real + VM_TruncateToInt32(String_ParseFloat(r.Text(), nullptr, true)));
        case 0x20:
            return f.PushReal(l.v32 + r.real);
        case 0x22:
            return f.PushInt32(Add32(l.v32, r.v32));
        case 0x23:
            return f.PushInt64(Add64(l.v32, r.v64));
        case 0x26: {
            const int64_t n = String_ParseInt64(r.Text(), nullptr, true);
            // The text is parsed with 64 bits and only the low 32 take part, matching the 32-bit
            // result.
            return f.PushInt32(Add32(l.v32, static_cast<int32_t>(static_cast<uint32_t>(n))));
        }
        case 0x30:
            return f.PushReal(static_cast<double>(l.v64) + r.real);
        case 0x32:
            return f.PushInt64(Add64(l.v64, r.v32));
        case 0x33:
            return f.PushInt64(Add64(l.v64, r.v64));
        case 0x36:
            return f.PushInt64(Add64(l.v64, String_ParseInt64(r.Text(), nullptr, true)));
        case 0x66:
            // The joined text is a new record, so the frame can still release both operands.
            return f.PushString(VM_JoinStrings(l.Text(), l.Length(), r.Text(), r.Length()));
        default:
            return f.Fail("DoAdd :: Execution Error");
    }
}

// The pairs of two numbers: 0 when both are doubles or one is a double, 2 when both are 32-bit,
// 3 when a 64-bit integer meets an integer; -1 when either is not a number.
int NumberClass(const VMOperatorFrame& f) {
    if (!IsNumber(f.left) || !IsNumber(f.right)) return -1;
    // Tested before the integer cases: a double with a 64-bit integer is class 0, and the integer
    // is turned into a double.
    if (f.left.type == 0 || f.right.type == 0) return 0;
    if (f.left.type == 2 && f.right.type == 2) return 2;
    return 3;
}

uint8_t* SubTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    double left, right;
    uint8_t* past;
    if (VM_QuickReals(word, sp, &left, &right, &past)) return VM_PlaceQuickReal(word, past, left - right);
    VMOperatorFrame f(kSubRules, word, sp, a);
    switch (NumberClass(f)) {
        case 0:
            return f.PushReal(AsReal(f.left) - AsReal(f.right));
        case 2:
            return f.PushInt32(Sub32(f.left.v32, f.right.v32));
        case 3:
            // A 32-bit operand is widened first, so the result has 64 bits whichever side was the
            // wide one.
            return f.PushInt64(Sub64(As64(f.left), As64(f.right)));
        default:
            return f.Fail("DoSub:: Execution Error");
    }
}

// R's text `count` times in a new record; a count of 0 or less gives the empty text.
RefString* Repeat(const VMOperand& text, int64_t count) {
    const size_t length = text.Length();
    // A zero length must leave here, because the limit check below divides by it.
    if (count <= 0 || length == 0) return EmptyString();
    // Divides instead of multiplying, so the test itself cannot overflow: a text of 3 bytes may be
    // repeated at most 715827882 times.
    if (static_cast<uint64_t>(count) > kTextLimit / length) {
        MemoryManager_ReportFailure(static_cast<size_t>(count) * length + 1);
        return EmptyString();
    }
    const size_t total = length * static_cast<size_t>(count);
    auto* buffer = static_cast<char*>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false));
    if (!buffer) return EmptyString();
    // Doubling copies: log2(count) memcpy calls instead of count.
    std::memcpy(buffer, text.Text(), length);
    size_t filled = length;
    // For 3 bytes repeated 5 times, `filled` goes 3, 6, 12, 15.
    while (filled < total) {
        // Never more than is already filled, so source and destination do not overlap, and never
        // more than is left.
        const size_t step = filled < total - filled ? filled : total - filled;
        std::memcpy(buffer + filled, buffer, step);
        filled += step;
    }
    buffer[total] = '\0';
    RefString* record = NewRecord();
    if (record) record->Init(buffer, total);
    // The buffer is only scratch space and is released even when no record could be allocated.
    MemoryManager::Free(buffer);
    return record;
}

uint8_t* MulTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMOperatorFrame f(kMulRules, word, sp, a);
    // Only a double or a 32-bit integer on the left repeats a string on the right. The reverse
    // order and a 64-bit count are errors.
    switch (f.Pair()) {
        case 0x06:
            // A fractional count is truncated: 2.9 gives two copies.
            return f.PushString(Repeat(f.right, VM_TruncateToInt32(f.left.real)));
        case 0x26:
            return f.PushString(Repeat(f.right, f.left.v32));
        default:
            break;
    }
    switch (NumberClass(f)) {
        case 0:
            return f.PushReal(AsReal(f.left) * AsReal(f.right));
        case 2:
            return f.PushInt32(Mul32(f.left.v32, f.right.v32));
        case 3:
            return f.PushInt64(Mul64(As64(f.left), As64(f.right)));
        default:
            return f.Fail("DoMul :: Execution Error");
    }
}

uint8_t* DivTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMOperatorFrame f(kDivRules, word, sp, a);
    switch (NumberClass(f)) {
        case 0:
            // No zero check: a zero divisor gives an infinity or NaN, even when it is an integer
            // paired with a double.
            return f.PushReal(AsReal(f.left) / AsReal(f.right));
        case 2:
            if (f.right.v32 == 0) return f.Fail("DoDiv :: Divide by zero");
            return f.PushInt32(Quotient(f.left.v32, f.right.v32));
        case 3:
            // The test must come before Quotient, which requires a divisor other than zero.
            if (As64(f.right) == 0) return f.Fail("DoDiv :: Divide by zero");
            return f.PushInt64(Quotient(As64(f.left), As64(f.right)));
        default:
            return f.Fail("DoDiv :: Execution Error");
    }
}

// Gives the whole-number quotient, not the remainder: 7 and 2 give 3. The result's type depends on
// the pair, and a double on either side usually gives a real, but a double divided by a 64-bit
// integer gives a 64-bit integer.
uint8_t* RemTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMOperatorFrame f(kRemRules, word, sp, a);
    const VMOperand& l = f.left;
    const VMOperand& r = f.right;
    constexpr const char* kZero = "DoRem :: Divide by zero";
    switch (f.Pair()) {
        case 0x00: {
            // Both doubles become integers before dividing, so the zero test looks at the
            // converted divisor: a small fraction that converts to 0 counts as zero.
            const int64_t divisor = Real_ToInt64(r.real);
            if (divisor == 0) return f.Fail(kZero);
            return f.PushReal(static_cast<double>(Quotient(Real_ToInt64(l.real), divisor)));
        }
        case 0x02:
            if (r.v32 == 0) return f.Fail(kZero);
            return f.PushReal(static_cast<double>(Quotient<int64_t>(Real_ToInt64(l.real), r.v32)));
        case 0x03:
            if (r.v64 == 0) return f.Fail(kZero);
            return f.PushInt64(Quotient(Real_ToInt64(l.real), r.v64));
        case 0x20: {
            const int32_t divisor = VM_TruncateToInt32(r.real);
            if (Real_ToInt64(r.real) == 0) return f.Fail(kZero);
            return f.PushReal(Quotient(l.v32, divisor));
        }
        case 0x22:
            if (r.v32 == 0) return f.Fail(kZero);
            return f.PushInt32(Quotient(l.v32, r.v32));
        case 0x23:
        case 0x32:
        case 0x33:
            if (As64(r) == 0) return f.Fail(kZero);
            return f.PushInt64(Quotient(As64(l), As64(r)));
        case 0x30: {
            const int64_t divisor = Real_ToInt64(r.real);
            if (divisor == 0) return f.Fail(kZero);
            return f.PushReal(static_cast<double>(Quotient(l.v64, divisor)));
        }
        default:
            return f.Fail("DoRem :: Execution Error");
    }
}

uint8_t* ModTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMOperatorFrame f(kModRules, word, sp, a);
    constexpr const char* kZero = "DoMod :: Divide by zero";
    const int pair = f.Pair();
    // Every pair of numbers with a double on the right is handled here, which leaves only a double
    // on the left for class 0 below.
    if (pair == 0x00 || pair == 0x20 || pair == 0x30) {
        // A NaN divisor passes: fmod gives NaN.
        if (std::fabs(f.right.real) < 1e-10) return f.Fail(kZero);
        return f.PushReal(std::fmod(AsReal(f.left), f.right.real));
    }
    switch (NumberClass(f)) {
        case 0:  // 02, 03
            if (As64(f.right) == 0) return f.Fail(kZero);
            // The left operand is known to be a double here, so its payload is read directly.
            return f.PushReal(std::fmod(f.left.real, AsReal(f.right)));
        case 2:
            if (f.right.v32 == 0) return f.Fail(kZero);
            return f.PushInt32(Remainder(f.left.v32, f.right.v32));
        case 3:
            if (As64(f.right) == 0) return f.Fail(kZero);
            return f.PushInt64(Remainder(As64(f.left), As64(f.right)));
        default:
            return f.Fail("DoMod :: Execution Error");
    }
}

// ---- Script forms ----

// JS_ToNumber with the form's type error on a plain failure; false when the instruction ends.
bool ToNumber(RValue* out, const RValue* value, const char* failure) {
    const int result = JS_ToNumber(out, value, false);
    if (result == kJSConverted) return true;
    // Only a plain failure gets the message; other unconverted results just end the instruction.
    if (result == kJSFailed) JS_ThrowTypeError(failure);
    return false;
}

struct ScriptTexts {
    // The messages in the order in which ScriptNumbers can need them.
    const char* leftUnset;
    const char* rightUnset;
    const char* leftNumber;
    const char* rightNumber;
};

// Reads both operands and converts them to numbers (L, then R); false when the instruction ended.
bool ScriptNumbers(VMScriptOperands& s, const ScriptTexts& texts, double* l, double* r) {
    // Both operands are checked for presence before either is converted, so a missing right
    // operand is reported even if the left one could not be converted.
    if (s.left.Kind() == kValueUnset) {
        JS_ThrowReferenceError(texts.leftUnset);
        return false;
    }
    if (s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError(texts.rightUnset);
        return false;
    }
    // The converted values go into temporaries that the operands object releases; when the left
    // conversion fails, the right one is never tried.
    if (!ToNumber(&s.leftTemp, &s.left, texts.leftNumber)) return false;
    if (!ToNumber(&s.rightTemp, &s.right, texts.rightNumber)) return false;
    *l = VM_NumberOf(s.leftTemp);
    *r = VM_NumberOf(s.rightTemp);
    return true;
}

uint8_t* ScriptAdd(uint32_t word, uint8_t* sp, VMActivation* a) {
    VMScriptOperands s(word, sp);
    if (s.left.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find variable before '+' operator");
        return s.Abandon(a);
    }
    if (s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find variable after '+' operator");
        return s.Abandon(a);
    }
    // Both sides become primitives first, because the choice between joining and adding depends on
    // the primitive, not on the original value.
    int result = F_JS_ToPrimitive(&s.leftTemp, &s.left, kJSHintNone);
    if (result != kJSConverted) {
        if (result == kJSFailed)
            JS_ThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
        return s.Abandon(a);
    }
    result = F_JS_ToPrimitive(&s.rightTemp, &s.right, kJSHintNone);
    if (result != kJSConverted) {
        if (result == kJSFailed)
            JS_ThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
        return s.Abandon(a);
    }
    // One string is enough to join: 1 + "2" gives "12", while 1 + 2 gives 3.
    if (s.leftTemp.Kind() == kValueString || s.rightTemp.Kind() == kValueString) {
        if (JS_ToString(&s.leftText, &s.leftTemp) != kJSConverted) return s.Abandon(a);
        if (JS_ToString(&s.rightText, &s.rightTemp) != kJSConverted) return s.Abandon(a);
        const RefString* l = s.leftText.str;
        const RefString* r = s.rightText.str;
        // A null record, a record without text and a length of 0 or less all count as empty.
        const auto length = [](const RefString* record) {
            return record && record->m_text && record->m_length > 0 ? static_cast<size_t>(record->m_length)
                                                                    : 0;
        };
        RValue joined = RValue_Undefined();
        joined.str = VM_JoinStrings(RValue_StringText(&s.leftText), length(l),
                                    RValue_StringText(&s.rightText), length(r));
        joined.kind = kValueString;
        // The joined record is new, so releasing the operand slots afterwards does not touch the
        // result.
        return s.Push(joined);
    }
    // The text slots are free on this path: they take the numbers.
    if (!ToNumber(&s.leftText, &s.leftTemp, "Could not convert left-hand-side of add operator to a number"))
        return s.Abandon(a);
    if (!ToNumber(&s.rightText, &s.rightTemp,
                  "Could not convert right-hand-side of add operator to a number"))
        return s.Abandon(a);
    return s.Push(RValue_Real(VM_NumberOf(s.leftText) + VM_NumberOf(s.rightText)));
}

// Never joins: strings go through JS_ToNumber like any other operand.
uint8_t* ScriptNumericAdd(uint32_t word, uint8_t* sp, VMActivation* a) {
    static constexpr ScriptTexts kTexts{"could not find variable before '+'",
                                        "could not find variable after '+'",
                                        "Could not convert left-hand-side of add operator to a number # 2",
                                        "Could not convert right-hand-side of add operator to a number # 2"};
    VMScriptOperands s(word, sp);
    double l, r;
    if (!ScriptNumbers(s, kTexts, &l, &r)) return s.Abandon(a);
    return s.Push(RValue_Real(l + r));
}

// The values index the message table in ScriptArithmetic, so the order here and there must match.
enum class ScriptOp { Sub, Mul, Div, Mod };

// The script remainder: NaN for a NaN operand, an infinite dividend or a zero divisor; the dividend
// itself for an infinite divisor or a zero dividend.
double ScriptRemainder(double l, double r) {
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0) {
        // One fixed NaN pattern, so each of these cases gives the same bits.
        const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
        double nan;
        std::memcpy(&nan, &bits, sizeof nan);
        return nan;
    }
    // Returning the dividend itself keeps the sign of a negative zero.
    if (std::isinf(r) || l == 0) return l;
    return std::fmod(l, r);
}

uint8_t* ScriptArithmetic(ScriptOp op, uint32_t word, uint8_t* sp, VMActivation* a) {
    static constexpr ScriptTexts kTexts[] = {
        {"could not find variable before '-'", "could not find variable after '-'",
         "Could not convert left-hand-side of subtraction operator to a number",
         "Could not convert right-hand-side of subtraction operator to a number"},
        {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
         "Could not convert left-hand-side of '*' operator to a number",
         "Could not convert right-hand-side of '*' operator to a number"},
        {"could not find lhs variable on div", "could not find lhs variable on div",
         "Could not convert left-hand-side of '/' operator to a number",
         "Could not convert right-hand-side of '/' operator to a number"},
        {"could not find lhs variable on mod", "could not find lhs variable on mod",
         "Could not convert left-hand-side of '%' operator to a number",
         "Could not convert right-hand-side of '%' operator to a number"},
    };
    VMScriptOperands s(word, sp);
    double l, r;
    if (!ScriptNumbers(s, kTexts[static_cast<int>(op)], &l, &r)) return s.Abandon(a);
    switch (op) {
        case ScriptOp::Sub:
            return s.Push(RValue_Real(l - r));
        case ScriptOp::Mul:
            return s.Push(RValue_Real(l * r));
        case ScriptOp::Div:
            // Division by zero is not an error in the script form: it gives an infinity or NaN.
            return s.Push(RValue_Real(l / r));
        case ScriptOp::Mod:
            break;
    }
    // Reached only for Mod, which leaves the switch by its break.
    return s.Push(RValue_Real(ScriptRemainder(l, r)));
}

// ---- Handlers ----

uint8_t* DoAdd(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    // Mode 1 may join strings, mode 2 only adds numbers, and any other mode is the typed form.
    switch (VMOpcode{word}.Mode()) {
        case 1:
            return ScriptAdd(word, sp, a);
        case 2:
            return ScriptNumericAdd(word, sp, a);
        default:
            return AddTyped(word, sp, a);
    }
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() == 1) return ScriptArithmetic(ScriptOp::Sub, word, sp, a);
    return SubTyped(word, sp, a);
}

uint8_t* DoMul(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() == 1) return ScriptArithmetic(ScriptOp::Mul, word, sp, a);
    return MulTyped(word, sp, a);
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() == 1) return ScriptArithmetic(ScriptOp::Div, word, sp, a);
    return DivTyped(word, sp, a);
}

uint8_t* DoRem(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    // There is no script form, so the mode is not looked at.
    return RemTyped(word, sp, a);
}

uint8_t* DoMod(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() == 1) return ScriptArithmetic(ScriptOp::Mod, word, sp, a);
    return ModTyped(word, sp, a);
}

}  // namespace

VMScriptOperands::VMScriptOperands(uint32_t word, uint8_t* sp) {
    const VMOpcode op{word};
    // The right operand lies at sp and the left one just above it, so the first read gives the
    // address for the second, and `end_` finishes past both.
    end_ = VM_ReadStackItem(&right, op.T1(), sp);
    end_ = VM_ReadStackItem(&left, op.T2(), end_);
}

VMScriptOperands::~VMScriptOperands() {
    // Runs after Push has stored the result, so a pushed value must not rely on a reference held
    // by these slots.
    for (RValue* v : {&left, &right, &leftTemp, &rightTemp, &leftText, &rightText}) RValue_Free(v);
}

uint8_t* VMScriptOperands::Push(const RValue& result) {
    // The result ends where the left operand ended: two variables at address 100 end at 132, and
    // the result starts at 116.
    uint8_t* at = end_ - kItem;
    StoreValue(at, result);
    return at;
}

uint8_t* VMScriptOperands::PushBool(bool value) {
    // A boolean item takes 4 bytes, not the 16 of a variable.
    uint8_t* at = end_ - 4;
    Store<int32_t>(at, value ? 1 : 0);
    return at;
}

// Ends the instruction without a result. Both operands count as consumed, and the activation is
// stopped only if no exception is unwinding.
uint8_t* VMScriptOperands::Abandon(VMActivation* a) {
    if (!VM_Unwinding()) VM_StopActivation(a);
    return end_;
}

bool VM_Unwinding() {
    // A pending exception that is not yet unwinding does not count.
    return g_PendingException.pending && g_PendingException.unwinding;
}

double VM_NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case kValueNumber:
        case kValueBool:
        case kValueInt32:
        case kValueInt64:
            return RValue_NumericPayload(&v);
        default:
            // Any other kind, such as undefined or a string, has no numeric payload and gives NaN.
            return std::numeric_limits<double>::quiet_NaN();
    }
}

uint8_t* VM_ReadStackItem(RValue* value, int type, uint8_t* item) {
    // The value may hold anything: it is written whole, never assigned.
    const RValue v = ItemValue(type, item);
    std::memcpy(static_cast<void*>(value), &v, sizeof v);
    // The address just past the item, which is where the next operand starts.
    return item + Width(type);
}

// The first length is tested alone so that the subtraction in the second test cannot wrap around.
RefString* VM_JoinStrings(const char* a, size_t a_length, const char* b, size_t b_length) {
    // Refused before the record exists, so a report that raises leaves nothing behind.
    if (a_length > kTextLimit || b_length > kTextLimit - a_length) {
        MemoryManager_ReportFailure(a_length + b_length + 1);
        return EmptyString();
    }
    return RefString::NewJoined(a, a_length, b, b_length);
}

VMOperatorFrame::VMOperatorFrame(const VMOperatorRules& rules, uint32_t word, uint8_t* sp,
                                 VMActivation* activation)
    : rules_(rules), activation_(activation) {
    const VMOpcode op{word};
    const int t1 = op.T1();
    const int t2 = op.T2();
    // One variable among the operands is enough to make the result a variable, whatever type the
    // other has.
    variableResult_ = t1 == 5 || t2 == 5;
    uint8_t* const left_item = sp + Width(t1);
    end_ = left_item + Width(t2);
    // Ownership is taken from both items before anything can raise.
    for (int i = 0; i < 2; ++i) {
        const int type = i == 0 ? t1 : t2;
        const uint8_t* item = i == 0 ? sp : left_item;
        RValue& owned = owned_.values[i];
        if (type == 5) {
            // Copied byte for byte, since the stack gives up the item and no new reference is
            // wanted.
            std::memcpy(static_cast<void*>(&owned), item, sizeof owned);
        } else if (type == 6 && (owned.str = Load<RefString*>(item))) {
            owned.kind = kValueString;
        }
    }
    // The numbers are the operand's place in error messages: 1 for the right one, 2 for the left
    // one. The right one is read first, so its error is reported first.
    Read(&right, t1, sp, 1);
    Read(&left, t2, left_item, 2);
}

VMOperatorFrame::~VMOperatorFrame() = default;

VMOperatorFrame::Owned::~Owned() {
    // Frees the operands only when the frame goes away, after the handler has computed and placed
    // its result, so their texts stay usable until then.
    RValue_Free(&values[0]);
    RValue_Free(&values[1]);
}

void VMOperatorFrame::Read(VMOperand* operand, int type, uint8_t* item, int number) {
    operand->type = type;
    operand->variable = type == 5;
    operand->v64 = 0;
    // Types above 6 keep their number and load nothing; no arithmetic case accepts them.
    if (type > 6) return;
    if (type == 5) {
        const RValue v = LoadValue(item);
        const char* error = nullptr;
        switch (v.Kind()) {
            case kValueNumber:
            case kValueBool:
                operand->type = 0;
                // Booleans in variables carry a double, so they take part in arithmetic as
                // numbers.
                break;
            case kValueInt32:
                operand->type = 2;
                break;
            case kValueInt64:
                operand->type = 3;
                break;
            case kValueString:
                operand->type = 6;
                break;
            case kValueArray:
                error =
                    rules_.bareVariableErrors && number == 2 ? "Variable is malformed" : "illegal array use";
                break;
            case kValuePtr:
                error = "illegal pointer use";
                break;
            case kValueUndefined:
                error = "undefined value";
                break;
            default:
                error = rules_.bareVariableErrors ? "Variable is malformed" : "Malformed variable";
                break;
        }
        if (error) {
            // The message appears bare, with the operator's name, or with the name and the
            // operand's number, as the rules ask.
            if (rules_.bareVariableErrors)
                VM_Error(activation_, "%s", error);
            else if (rules_.unnumberedRightErrors && number == 1)
                VM_Error(activation_, "%s :: %s", rules_.name, error);
            else
                VM_Error(activation_, "%s :%d: %s", rules_.name, number, error);
            // The operand keeps type 5, which matches no pair of numbers or strings.
            return;
        }
    }
    // The payload is the item's first bytes whatever the item's shape.
    switch (operand->type) {
        case 0:
            operand->real = Load<double>(item);
            break;
        case 1:
        case 2:
        case 4:
            operand->v32 = Load<int32_t>(item);
            break;
        case 3:
            operand->v64 = Load<int64_t>(item);
            break;
        case 6:
            operand->str = Load<RefString*>(item);
            break;
        default:
            break;
    }
    // A string that parses becomes a double, so "2.5" then behaves as 2.5. One that does not parse
    // is reported and keeps type 6, which NumberClass rejects.
    if (operand->type == 6 && rules_.parseStrings) {
        bool failed = false;
        const double number = String_ParseFloat(operand->Text(), &failed, true);
        if (!failed) {
            operand->type = 0;
            operand->real = number;
            return;
        }
        VM_Error(activation_, "%s :%s: Execution Engine - Cannot operate on string type", rules_.name,
                 rules_.numberRightStringError && number == 1 && operand->variable ? "1" : "");
    }
}

uint8_t* VMOperatorFrame::Place(uint64_t payload, uint32_t kind, int width) {
    // A variable result always takes 16 bytes and records its kind; otherwise the kind is dropped
    // and only the payload is written.
    if (variableResult_) {
        RValue v;
        v.v64 = static_cast<int64_t>(payload);
        v.flags = 0;
        v.kind = kind;
        uint8_t* at = end_ - kItem;
        StoreValue(at, v);
        return at;
    }
    // Two 32-bit integers at address 100 end at 108, so their sum goes to 104. The copied bytes
    // are the payload's low ones on a little-endian machine.
    uint8_t* at = end_ - width;
    std::memcpy(at, &payload, static_cast<size_t>(width));
    return at;
}

uint8_t* VMOperatorFrame::PushReal(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Place(bits, kValueNumber, 8);
}

uint8_t* VMOperatorFrame::PushInt32(int32_t value) {
    // Zero-extended, so a variable's payload has a clear upper half even for a negative number.
    return Place(static_cast<uint32_t>(value), kValueInt32, 4);
}

uint8_t* VMOperatorFrame::PushInt64(int64_t value) {
    return Place(static_cast<uint64_t>(value), kValueInt64, 8);
}

uint8_t* VMOperatorFrame::PushString(RefString* record) {
    // The reference passes to the stack; the frame releases only the operands it took.
    return Place(reinterpret_cast<uintptr_t>(record), kValueString, 8);
}

uint8_t* VMOperatorFrame::Fail(const char* message) {
    VM_Error(activation_, "%s", message);
    // Both operands are consumed and no result is pushed.
    return end_;
}

// The slot is the opcode byte: 12 and 13 are the 0x0C and 0x0D that the fused runs test for add
// and sub, so the numbers must stay in step.
void VM_InstallOperators() {
    g_VMHandlers[8] = DoMul;
    g_VMHandlers[9] = DoDiv;
    g_VMHandlers[10] = DoRem;
    g_VMHandlers[11] = DoMod;
    g_VMHandlers[12] = DoAdd;
    g_VMHandlers[13] = DoSub;
}
