/*
 * Runs the bitwise, shift and unary instructions on the value stack. The seven handlers look at
 * the mode in the instruction word and pick either a typed form, which dispatches on the operand
 * types, or a script form, which converts its operands with the JS conversions and raises
 * reference or type errors. The binary forms read their operands through VMOperatorFrame or
 * VMScriptOperands, while the unary ones work on the top item directly. Each handler returns the
 * new stack pointer. VM_InstallBitwise must run before a block is decoded, since decoding copies
 * the handler pointers.
 */
#include "vm/vm_bitwise.h"

#include <cstdint>
#include <cstring>

#include "core/conversions.h"
#include "core/error_object.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/runtime_error.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/stack_items.h"
#include "vm/vm_operators.h"

namespace {

using namespace vm_stack;

// Bytes of a whole RValue on the stack. The stack grows downwards, so making room for a value
// subtracts this.
constexpr int kItem = 16;

enum class Bit { And, Or, Xor };

const VMOperatorRules kAndRules{"DoAnd", false, true, false};
const VMOperatorRules kOrRules{"DoOr", false, true, false};
const VMOperatorRules kXorRules{"DoXor", false, true, false};
const VMOperatorRules kShlRules{"DoShl", false, true, false, true};
const VMOperatorRules kShrRules{"DoShr", false, true, false};

// A resolved operand (0 double, 2 int32, 3 int64, 4 boolean) as a 64-bit integer.
int64_t Wide(const VMOperand& o) {
    switch (o.type) {
        case 0:
            return Real_ToInt64(o.real);
        case 3:
            return o.v64;
        // Int32 and boolean operands both live in v32 and are sign-extended here.
        default:
            return o.v32;
    }
}

int64_t Apply(Bit op, int64_t l, int64_t r) {
    switch (op) {
        case Bit::And:
            return l & r;
        case Bit::Or:
            return l | r;
        default:
            return l ^ r;
    }
}

uint8_t* BitwiseTyped(Bit op, const VMOperatorRules& rules, uint32_t word, uint8_t* sp, VMActivation* a) {
    VMOperatorFrame f(rules, word, sp, a);
    const VMOperand& l = f.left;
    const VMOperand& r = f.right;
    // The pair holds the left type in its high four bits and the right type in its low four: 0x23
    // is an int32 on the left and an int64 on the right. A real on either side makes the result
    // real, two int32 stay int32, and an int64 with an integer gives int64.
    switch (f.Pair()) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30:
            return f.PushReal(static_cast<double>(Apply(op, Wide(l), Wide(r))));
        case 0x04:
        case 0x40:
            // A real with a boolean has no xor form, so that case leaves the switch and fails.
            // With 6.0 and true, and gives 6 & 1 = 0, while or gives 7.
            if (op == Bit::Xor) break;
            if (op == Bit::And) return f.PushReal(static_cast<double>(Wide(l) & Wide(r)));
            // or takes a boolean as 1 only when it is exactly 1.
            if (f.Pair() == 0x04) return f.PushReal(static_cast<double>(Wide(l) | (r.v32 == 1 ? 1 : 0)));
            return f.PushReal(static_cast<double>((l.v32 == 1 ? 1 : 0) | Wide(r)));
        case 0x22:
            return f.PushInt32(static_cast<int32_t>(Apply(op, l.v32, r.v32)));
        case 0x23:
        case 0x32:
        case 0x33:
            return f.PushInt64(Apply(op, Wide(l), Wide(r)));
        case 0x44: {
            // Two booleans are compared by truth and not by bits: stored values 2 and 1 both count
            // as true, so and gives 1 where 2 & 1 would give 0.
            const bool x = l.v32 != 0, y = r.v32 != 0;
            const bool v = op == Bit::And ? x && y : op == Bit::Or ? x || y : x != y;
            return f.PushInt32(v ? 1 : 0);
        }
        default:
            break;
    }
    return f.Fail(op == Bit::And  ? "DoAnd :: Execution Error"
                  : op == Bit::Or ? "DoOr :: Execution Error"
                                  : "DoXor :: Execution Error");
}

// Shifts within 32 or 64 bits; the count is masked to the width first and left shifts run on the
// unsigned value, so no count and no value is undefined.
int32_t Shift32(int32_t v, int64_t count, bool left, bool unsigned_shift) {
    // Count 33 becomes 1, so 5 shifted left by 33 gives 10, and count -1 becomes 31. To the right
    // by 1, -8 gives -4 in the signed form and 0x7FFFFFFC in the unsigned one.
    const unsigned c = static_cast<unsigned>(count) & 31u;
    const auto u = static_cast<uint32_t>(v);
    if (left) return static_cast<int32_t>(u << c);
    return unsigned_shift ? static_cast<int32_t>(u >> c) : v >> c;
}
int64_t Shift64(int64_t v, int64_t count, bool left, bool unsigned_shift) {
    // Here a count of 64 becomes 0 and returns the value unchanged.
    const unsigned c = static_cast<unsigned>(count) & 63u;
    const auto u = static_cast<uint64_t>(v);
    if (left) return static_cast<int64_t>(u << c);
    return unsigned_shift ? static_cast<int64_t>(u >> c) : v >> c;
}

uint8_t* ShiftTyped(bool left, uint32_t word, uint8_t* sp, VMActivation* a) {
    // The flag bit matters for right shifts alone; a left shift ignores it.
    const bool unsigned_shift = !left && (word & 0x8000u);
    VMOperatorFrame f(left ? kShlRules : kShrRules, word, sp, a);
    const VMOperand& l = f.left;
    const int64_t count = Wide(f.right);
    // Wide has already read the right operand whatever its type; this test keeps a boolean or
    // other unsuitable count from being used, and the instruction fails instead.
    const bool counted = f.right.type == 0 || f.right.type == 2 || f.right.type == 3;
    if (counted) {
        switch (f.Pair()) {
            case 0x00:
            case 0x02:
            case 0x03:
            case 0x30:
                return f.PushReal(static_cast<double>(Shift64(Wide(l), count, left, unsigned_shift)));
            // An int32 on the left is shifted within 32 bits even though the result is pushed as a
            // real. Int32 1 shifted left by 40.0 uses count 8 and gives 256, while a real 1.0
            // takes the 64-bit path and gives 1099511627776.
            case 0x20:
                return f.PushReal(Shift32(l.v32, count, left, unsigned_shift));
            case 0x22:
                return f.PushInt32(Shift32(l.v32, count, left, unsigned_shift));
            case 0x23:
            // An int32 on the left with an int64 count is widened first, so it shifts within 64
            // bits.
            case 0x32:
            case 0x33:
                return f.PushInt64(Shift64(Wide(l), count, left, unsigned_shift));
            default:
                break;
        }
    }
    return f.Fail(left ? "DoShl :: Execution Error" : "DoShr :: Execution Error");
}

// ---- Script binary forms ----

enum class ScriptBit { And, Or, Xor, Shl, Shr };

struct BitTexts {
    const char* before;
    const char* after;
    const char* lhs;
    const char* rhs;
};

// Indexed by the value of ScriptBit, so the rows must stay in the order of that enum.
constexpr BitTexts kBitTexts[] = {
    {"could not find variable before '&'", "could not find variable after '&'",
     "DoAnd - could not convert lhs expr to a number", "DoAnd - could not convert rhs expr to a number"},
    {"could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {"could not find variable before '<<'", "could not find variable after '<<'",
     "DoShl - could not convert lhs expr to a number", "DoShl - could not convert rhs expr to a number"},
    {"could not find variable before '>>'", "could not find variable after '>>'",
     "DoShr - could not convert lhs expr to a number", "DoShr - could not convert rhs expr to a number"},
};

// JS_ToInt32 / JS_ToUint32 with the form's type error on a plain failure; false when the
// instruction ends.
bool ToInteger(RValue* out, const RValue* value, bool unsigned_form, const char* failure) {
    const int result = unsigned_form ? JS_ToUint32(out, value) : JS_ToInt32(out, value);
    if (result == kJSConverted) return true;
    if (result == kJSFailed) JS_ThrowTypeError(failure);
    return false;
}

// The 32 bits of a converted integer (already inside the signed or unsigned 32-bit range).
uint32_t Bits32(const RValue& v) {
    // Going through a 64-bit integer lets both ranges fit: -1 and 4294967295 both come out as
    // 0xFFFFFFFF.
    return static_cast<uint32_t>(Real_ToInt64(VM_NumberOf(v)));
}

uint8_t* ScriptBitwise(ScriptBit op, uint32_t word, uint8_t* sp, VMActivation* a) {
    const BitTexts& texts = kBitTexts[static_cast<int>(op)];
    const bool unsigned_flag = op == ScriptBit::Shr && (word & 0x8000u);
    VMScriptOperands s(word, sp);
    // Both operands are checked for being unset before either is converted, so a missing right
    // operand is reported ahead of a left one that cannot be converted.
    if (s.left.Kind() == kValueUnset) {
        JS_ThrowReferenceError(texts.before);
        return s.Abandon(a);
    }
    if (s.right.Kind() == kValueUnset) {
        JS_ThrowReferenceError(texts.after);
        return s.Abandon(a);
    }
    if (!ToInteger(&s.leftTemp, &s.left, unsigned_flag, texts.lhs)) return s.Abandon(a);
    // A right shift converts its count as unsigned in both forms, while the left operand is
    // unsigned only when the flag bit is set.
    if (!ToInteger(&s.rightTemp, &s.right, op == ScriptBit::Shr, texts.rhs)) return s.Abandon(a);
    const uint32_t l = Bits32(s.leftTemp);
    const uint32_t r = Bits32(s.rightTemp);
    // As in the typed 32-bit shift, just the low five bits count.
    const unsigned count = r & 31u;
    double result = 0;
    switch (op) {
        case ScriptBit::And:
            result = static_cast<int32_t>(l & r);
            break;
        case ScriptBit::Or:
            result = static_cast<int32_t>(l | r);
            break;
        case ScriptBit::Xor:
            result = static_cast<int32_t>(l ^ r);
            break;
        case ScriptBit::Shl:
            result = static_cast<int32_t>(l << count);
            break;
        case ScriptBit::Shr:
            // The unsigned form must reach double without passing through int32, or large results
            // would turn negative. With l at 0xFFFFFFFF and count 28 it gives 15, while the signed
            // form gives -1.
            result = unsigned_flag ? static_cast<double>(l >> count) : static_cast<int32_t>(l) >> count;
            break;
    }
    return s.Push(RValue_Real(result));
}

uint8_t* DoAnd(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    // For the five binary handlers any mode other than 0 means the script form.
    if (VMOpcode{word}.Mode() != 0) return ScriptBitwise(ScriptBit::And, word, sp, a);
    return BitwiseTyped(Bit::And, kAndRules, word, sp, a);
}
uint8_t* DoOr(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() != 0) return ScriptBitwise(ScriptBit::Or, word, sp, a);
    return BitwiseTyped(Bit::Or, kOrRules, word, sp, a);
}
uint8_t* DoXor(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() != 0) return ScriptBitwise(ScriptBit::Xor, word, sp, a);
    return BitwiseTyped(Bit::Xor, kXorRules, word, sp, a);
}
uint8_t* DoShl(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() != 0) return ScriptBitwise(ScriptBit::Shl, word, sp, a);
    return ShiftTyped(true, word, sp, a);
}
uint8_t* DoShr(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.Mode() != 0) return ScriptBitwise(ScriptBit::Shr, word, sp, a);
    return ShiftTyped(false, word, sp, a);
}

// ---- Unary forms ----

enum class Unary { Neg, Not };

// These helpers copy bytes because reading a float through an integer pointer would break the
// language's aliasing rules.
float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
double DoubleOf(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
uint64_t BitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

int32_t Negate32(int32_t v) {
    // Unsigned subtraction wraps, so the smallest int32 negates to itself instead of overflowing.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
}
int64_t Negate64(int64_t v) {
    return static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(v));
}
// A real negated by its sign bit, or complemented through a 64-bit integer.
double RealResult(Unary op, double x) {
    // Flipping the sign bit turns 0.0 into -0.0, which subtracting from 0 would not do. The
    // complement of 5.0 is -6.0.
    if (op == Unary::Neg) return DoubleOf(BitsOf(x) ^ 0x8000000000000000ull);
    return static_cast<double>(~Real_ToInt64(x));
}

// A string's text parsed as a real; a text without a number is reported and reads as 0.
double ParsedText(Unary op, RefString* str, VMActivation* a) {
    // A missing reference and a missing text are both parsed as an empty text.
    const char* text = str && str->m_text ? str->m_text : "";
    bool failed = false;
    const double x = String_ParseFloat(text, &failed, true);
    if (!failed) return x;
    VM_Error(a, "%s :: Execution Engine - Cannot operate on string type",
             op == Unary::Neg ? "DoNeg" : "DoNot");
    // If VM_Error returns, this 0 still goes through RealResult: negation stores -0.0 and the
    // complement stores -1.
    return 0;
}

// The string reference the item held, released when the handler ends (also when a report raises).
struct OwnedString {
    RefString* str = nullptr;
    ~OwnedString() {
        if (str) RefString::Release(str);
    }
};

uint8_t* UnaryTyped(Unary op, uint32_t word, uint8_t* sp, VMActivation* a) {
    // The item is rewritten in place and sp comes back unchanged, except for a bare string, whose
    // result is larger than the item.
    switch (VMOpcode{word}.T1()) {
        case 0:
            Store<double>(sp, RealResult(op, Load<double>(sp)));
            return sp;
        case 1: {
            const float x = Load<float>(sp);
            const float v = op == Unary::Neg ? FloatOf(BitsOf(x) ^ 0x80000000u)
                                             : static_cast<float>(~VM_TruncateToInt32(x));
            Store<float>(sp, v);
            return sp;
        }
        case 2: {
            const int32_t x = Load<int32_t>(sp);
            Store<int32_t>(sp, op == Unary::Neg ? Negate32(x) : ~x);
            return sp;
        }
        case 3: {
            const int64_t x = Load<int64_t>(sp);
            Store<int64_t>(sp, op == Unary::Neg ? Negate64(x) : ~x);
            return sp;
        }
        case 4: {
            const int32_t x = Load<int32_t>(sp);
            // The typed boolean gets a logical not, so 1 becomes 0, where the int32 case above
            // would give -2. Negation treats it as a plain integer.
            Store<int32_t>(sp, op == Unary::Neg ? Negate32(x) : (x == 0 ? 1 : 0));
            return sp;
        }
        case 5: {
            RValue v = LoadValue(sp);
            const char* error = nullptr;
            switch (v.Kind()) {
                case kValueInt32:
                    v.v32 = op == Unary::Neg ? Negate32(v.v32) : ~v.v32;
                    break;
                case kValueInt64:
                    v.v64 = op == Unary::Neg ? Negate64(v.v64) : ~v.v64;
                    break;
                case kValueNumber:
                case kValueBool:
                    // For these kinds the number is in `real`, so a boolean held in a variable is
                    // complemented as a number: 1 becomes -2.
                    v.real = RealResult(op, v.real);
                    break;
                case kValueString: {
                    OwnedString owned{v.str};
                    // ParsedText may raise, and `owned` then releases the string. Overwriting the
                    // item first keeps the stack from holding a reference to a string already
                    // given up.
                    StoreValue(sp, RValue_Real(0));  // the item no longer holds the reference
                    StoreValue(sp, RValue_Real(RealResult(op, ParsedText(op, owned.str, a))));
                    return sp;
                }
                case kValueArray:
                    error = "illegal array use";
                    break;
                case kValuePtr:
                    error = op == Unary::Neg ? "illegal pointer use" : "Malformed variable";
                    break;
                case kValueUndefined:
                    error = op == Unary::Neg ? "undefined value" : "Malformed variable";
                    break;
                default:
                    error = "Malformed variable";
                    break;
            }
            // The changes were made to a copy, so after an error the item on the stack is still as
            // it was.
            if (error) {
                VM_Error(a, "%s %s", op == Unary::Neg ? "DoNeg :1:" : "DoNot ::", error);
                return sp;
            }
            StoreValue(sp, v);
            return sp;
        }
        case 6: {
            OwnedString owned{Load<RefString*>(sp)};
            // Cleared before parsing for the same reason as in the variable case: `owned` alone
            // must hold the reference.
            Store<RefString*>(sp, nullptr);
            // The 8-byte string pointer is replaced by a 16-byte value with the same upper end, so
            // the result starts at sp - 8 and the stack grows by 8 bytes.
            uint8_t* at = sp + 8 - kItem;
            StoreValue(at, RValue_Real(RealResult(op, ParsedText(op, owned.str, a))));
            return at;
        }
        default:
            return sp;
    }
}

// The operand of a script unary form, released when the form ends.
struct ScriptOperand {
    ScriptOperand(uint32_t word, uint8_t* sp) { end = VM_ReadStackItem(&x, VMOpcode{word}.T1(), sp); }
    ~ScriptOperand() {
        RValue_Free(&x);
        RValue_Free(&converted);
    }
    ScriptOperand(const ScriptOperand&) = delete;
    ScriptOperand& operator=(const ScriptOperand&) = delete;

    uint8_t* Push(double value) {
        // The result is placed directly below `end`, so the stack pointer comes out right whatever
        // the size of the item read.
        StoreValue(end - kItem, RValue_Real(value));
        return end - kItem;
    }
    uint8_t* Abandon(VMActivation* a) {
        // Returning `end` consumes the operand without a result. The activation is stopped here
        // unless unwinding is already under way.
        if (!VM_Unwinding()) VM_StopActivation(a);
        return end;
    }

    RValue x = RValue_Unset();
    RValue converted = RValue_Undefined();
    // The stack pointer just past the operand, as VM_ReadStackItem returned it.
    uint8_t* end;
};

uint8_t* ScriptNeg(bool plus, uint32_t word, uint8_t* sp, VMActivation* a) {
    ScriptOperand s(word, sp);
    if (s.x.Kind() == kValueUnset) {
        JS_ThrowReferenceError(plus ? "could not find lhs variable in unary - #2"
                                    : "could not find lhs variable in unary-");
        return s.Abandon(a);
    }
    const int result = JS_ToNumber(&s.converted, &s.x, false);
    if (result != kJSConverted) {
        // Only a plain failure raises the type error; another unsuccessful result ends the form
        // without adding one.
        if (result == kJSFailed) JS_ThrowTypeError("Unary - could not convert expr to a number");
        return s.Abandon(a);
    }
    const double n = VM_NumberOf(s.converted);
    if (plus) return s.Push(n);
    // A comparison with itself is unequal only for NaN, which gets one fixed bit pattern instead
    // of a flipped sign.
    if (n != n) return s.Push(DoubleOf(0x7FFFFFFFFFFFFFFFull));
    return s.Push(DoubleOf(BitsOf(n) ^ 0x8000000000000000ull));
}

uint8_t* ScriptNot(bool bitwise, uint32_t word, uint8_t* sp, VMActivation* a) {
    ScriptOperand s(word, sp);
    if (s.x.Kind() == kValueUnset) {
        JS_ThrowReferenceError(bitwise ? "could not find lhs variable in binary not"
                                       : "could not find lhs variable in logical not");
        return s.Abandon(a);
    }
    if (!bitwise) {
        // The logical form pushes a 4-byte integer and not a 16-byte value, so it returns end - 4.
        uint8_t* at = s.end - 4;
        Store<int32_t>(at, JS_ToBoolean(&s.x) ? 0 : 1);
        return at;
    }
    if (!ToInteger(&s.converted, &s.x, false, "Unary ~ could not convert expr to a number"))
        return s.Abandon(a);
    // The complement is taken on 32 bits and read back as signed: 5 becomes 0xFFFFFFFA, which is
    // pushed as -6.
    return s.Push(static_cast<int32_t>(~Bits32(s.converted)));
}

uint8_t* DoNeg(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int mode = VMOpcode{word}.Mode();
    // Mode 2 is unary plus and mode 1 is minus. Unlike the binary handlers, other modes fall to
    // the typed form.
    if (mode == 1 || mode == 2) return ScriptNeg(mode == 2, word, sp, a);
    return UnaryTyped(Unary::Neg, word, sp, a);
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int mode = VMOpcode{word}.Mode();
    // Here mode 1 is the logical not and mode 2 the bitwise one.
    if (mode == 1 || mode == 2) return ScriptNot(mode == 2, word, sp, a);
    return UnaryTyped(Unary::Not, word, sp, a);
}

}  // namespace

void VM_InstallBitwise() {
    // The slots are handler indices, the low five bits of the opcode. VM_ResetHandlers undoes
    // these assignments.
    g_VMHandlers[14] = DoAnd;
    g_VMHandlers[15] = DoOr;
    g_VMHandlers[16] = DoXor;
    g_VMHandlers[17] = DoNeg;
    g_VMHandlers[18] = DoNot;
    g_VMHandlers[19] = DoShl;
    g_VMHandlers[20] = DoShr;
}
