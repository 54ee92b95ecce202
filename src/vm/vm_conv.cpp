/*
 * Converts the top stack item into an item of another type. Typed conversions first resolve the
 * source, looking inside a variable for its kind, then one function per kind of source fills a
 * Result, which is written so that it ends where the source ended. Script conversions read the
 * source as a value and give its truth or its number. A local owner releases what the source held
 * as the handler returns, unless a string reference moved into the result. Plain number variables
 * bound for a 32-bit integer take a shorter handler that falls back to the general one.
 */
#include "vm/vm_conv.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

constexpr int kItem = 16;

// The source after resolution: type 0 double, 1 float, 2 int32, 3 int64, 4 boolean or 6 string.
struct Source {
    // Never 5 once resolved: ConvTyped replaces a variable's type with that of its contents, or
    // returns before converting.
    int type = 0;
    double real = 0;
    float f = 0;
    int32_t v32 = 0;
    int64_t v64 = 0;
    RefString* str = nullptr;
};

// What the source item owned: released when the handler ends unless a string reference moved on.
struct Owned {
    // Starts undefined, so a number or boolean item, which never fills it, leaves no string to
    // release.
    RValue value = RValue_Undefined();
    ~Owned() { RValue_Free(&value); }
};

// A null record and a record without text both read as the empty text.
const char* TextOf(const RefString* str) {
    return str && str->m_text ? str->m_text : "";
}

RefString* NewText(const char* text) {
    RValue v = RValue_Undefined();
    RValue_InitString(&v, text);
    return v.str;
}

// A number's text: the formats never pass the buffer.
template <typename T>
RefString* Formatted(const char* format, T value) {
    // The longest text is the smallest 64-bit integer, 20 characters and the terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return NewText(buffer);
}

// The result as a stack item of the destination type.
struct Result {
    int type;
    // Payload of any destination type, kept in the low bytes; Write copies the first `width`
    // bytes, which are the low ones on a little-endian machine.
    uint64_t bits = 0;
    uint32_t kind = kValueNumber;  // variables only

    void Real(double x) { std::memcpy(&bits, &x, sizeof x); }
    void Float(float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        bits = b;
    }
    // Goes through uint32_t so the upper half stays zero: -1 becomes 0x00000000FFFFFFFF.
    void Int32(int32_t x) { bits = static_cast<uint32_t>(x); }
    void Int64(int64_t x) { bits = static_cast<uint64_t>(x); }
    void Text(RefString* str) {
        bits = reinterpret_cast<uintptr_t>(str);
        kind = kValueString;
    }
    // The stack grows downwards and `end` is the address just past the source. A 16-byte variable
    // at sp turned into a 4-byte integer therefore lands at sp + 12, and that address becomes the
    // new stack top.
    uint8_t* Write(uint8_t* end) const {
        const int width = VM_StackTypeSize(type);
        uint8_t* at = end - width;
        if (type == 5) {
            RValue v;
            v.v64 = static_cast<int64_t>(bits);
            v.flags = 0;
            v.kind = kind;
            StoreValue(at, v);
        } else {
            std::memcpy(at, &bits, static_cast<size_t>(width));
        }
        return at;
    }
};

// A double (or a widened float) into the destination.
void FromReal(double x, Result* r) {
    switch (r->type) {
        case 0:
        case 5:
            // A variable destination needs nothing more, as `kind` already starts as a number.
            r->Real(x);
            break;
        case 1:
            r->Float(static_cast<float>(x));
            break;
        case 2:
            r->Int32(VM_TruncateToInt32(x));
            break;
        case 3:
            r->Int64(Real_ToInt64(x));
            break;
        case 4:
            // The threshold is one half, not zero: 0.5, -3 and NaN give 0, while 0.6 gives 1.
            r->Int32(x > 0.5 ? 1 : 0);
            break;
        default:
            // Only strings get here. %g keeps six significant digits, so 1234567 becomes
            // "1.23457e+06".
            r->Text(Formatted("%g", x));
            break;
    }
}

void FromInt64(int64_t x, bool narrow, Result* r) {
    // `narrow` tells that the source had 32 bits; it matters only for the variable and string
    // destinations.
    switch (r->type) {
        case 0:
            r->Real(static_cast<double>(x));
            break;
        case 1:
            r->Float(static_cast<float>(x));
            break;
        case 2:
            // Keeps the low 32 bits instead of clamping: 4294967297 becomes 1.
            r->Int32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))));
            break;
        case 3:
            r->Int64(x);
            break;
        case 4:
            // Only positive integers are true; -3 gives 0.
            r->Int32(x > 0 ? 1 : 0);
            break;
        case 5:
            // A 32-bit integer comes out as a real, a 64-bit one keeps its kind.
            if (narrow) {
                r->Real(static_cast<double>(x));
            } else {
                r->Int64(x);
                r->kind = kValueInt64;
            }
            break;
        default:
            r->Text(narrow ? Formatted("%d", static_cast<int32_t>(x))
                           : Formatted("%lld", static_cast<long long>(x)));
            break;
    }
}

void FromBool(bool b, Result* r) {
    switch (r->type) {
        case 0:
            r->Real(b ? 1.0 : 0.0);
            break;
        case 1:
            r->Float(b ? 1.0f : 0.0f);
            break;
        case 2:
        case 4:
            r->Int32(b ? 1 : 0);
            break;
        case 3:
            r->Int64(b ? 1 : 0);
            break;
        case 5:
            r->Real(b ? 1.0 : 0.0);
            // A boolean variable stores its payload as a double, which is how ConvTyped reads it
            // back, so only the kind differs from a number.
            r->kind = kValueBool;
            break;
        default:
            r->Text(NewText(b ? "true" : "false"));
            break;
    }
}

// A string source: parsed for the number destinations (a text without a number is reported and
// reads as 0), moved for the variable and string ones. Answers whether the reference moved.
bool FromString(RefString* str, Result* r) {
    const char* text = TextOf(str);
    bool failed = false;
    switch (r->type) {
        case 0:
            r->Real(String_ParseFloat(text, &failed, true));
            if (failed) r->Real(0);
            return false;
        case 1: {
            const double x = String_ParseFloat(text, &failed, true);
            r->Float(failed ? 0.0f : static_cast<float>(x));
            return false;
        }
        case 2: {
            const int64_t x = String_ParseInt64(text, &failed, true);
            // The text is parsed with 64 bits and then cut to the low 32, like an integer source.
            r->Int32(failed ? 0 : static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))));
            return false;
        }
        case 3: {
            const int64_t x = String_ParseInt64(text, &failed, true);
            r->Int64(failed ? 0 : x);
            return false;
        }
        case 4: {
            const bool b = String_ParseBool(text, &failed, true);
            r->Int32(!failed && b ? 1 : 0);
            return false;
        }
        case 5:
            // A variable never holds a string without its record.
            r->Text(str ? str : NewText(""));
            return true;
        default:
            // A null reference stays a null string item here, unlike in a variable.
            r->Text(str);
            return true;
    }
}

// Resolves the source into `s`, converts it by its resolved type and writes the result over the
// item's end. An unsupported type or an unset variable leaves sp where it was; the other failures
// consume the item and push nothing.
uint8_t* ConvTyped(uint32_t word, uint8_t* sp, VMActivation* a) {
    const VMOpcode op{word};
    const int t1 = op.T1();
    const int t2 = op.T2();
    if (t1 > 6 || t2 > 6) {
        VM_Error(a, "DoConv :: Execution Error");
        return sp;
    }
    uint8_t* const end = sp + VM_StackTypeSize(t1);
    Owned owned;
    Source s;
    s.type = t1;
    switch (t1) {
        case 0:
            s.real = Load<double>(sp);
            break;
        case 1:
            s.f = Load<float>(sp);
            break;
        case 2:
        case 4:
            s.v32 = Load<int32_t>(sp);
            break;
        case 3:
            s.v64 = Load<int64_t>(sp);
            break;
        case 6:
            s.str = Load<RefString*>(sp);
            // A null reference leaves `owned` undefined, and FromString copes with the null
            // itself.
            if (s.str) {
                owned.value.str = s.str;
                owned.value.kind = kValueString;
            }
            break;
        default: {
            const RValue v = LoadValue(sp);
            const char* error = nullptr;
            switch (v.Kind()) {
                case kValueNumber:
                case kValueBool:
                    // A boolean variable is converted as a number, so a true one becomes the
                    // string "1", whereas a boolean item becomes "true".
                    s.type = 0;
                    s.real = v.real;
                    break;
                case kValueInt32:
                    s.type = 2;
                    s.v32 = v.v32;
                    break;
                case kValueInt64:
                case kValuePtr:
                case kValueStruct:
                    // Pointers and structs are converted by their raw 64-bit payload.
                    s.type = 3;
                    s.v64 = v.v64;
                    break;
                case kValueString:
                    s.type = 6;
                    s.str = v.str;
                    break;
                case kValueUndefined:
                case kValueNull:
                    // Undefined and null convert only to a boolean, as false; every other
                    // destination is an error.
                    if (t2 == 4) {
                        s.type = 4;
                        s.v32 = 0;
                    } else {
                        error = "illegal undefined/null use";
                    }
                    break;
                case kValueArray:
                    error = "illegal array use";
                    break;
                case kValueUnset:
                    // Left on the stack: nothing was consumed.
                    VM_Error(a, "DoConv :1: Could not find variable");
                    return sp;
                default:
                    error = "Malformed variable";
                    break;
            }
            // Taken over only after the switch, so the early return for an unset variable does not
            // release an item that is still on the stack. From here on the error path releases it
            // too.
            Put(&owned.value, v);
            if (error) {
                VM_Error(a, "DoConv :1: %s", error);
                return end;
            }
            break;
        }
    }
    Result r{t2};
    switch (s.type) {
        case 0:
            FromReal(s.real, &r);
            break;
        case 1:
            if (t2 == 1)
                r.Float(s.f);
            else
                FromReal(s.f, &r);
            break;
        case 2:
            FromInt64(s.v32, true, &r);
            break;
        case 3:
            FromInt64(s.v64, false, &r);
            break;
        case 4:
            FromBool(s.v32 != 0, &r);
            break;
        default:
            // Once the reference has moved into the result, the owner must forget it, or its
            // destructor would release the string just pushed.
            if (FromString(s.str, &r)) Put(&owned.value, RValue_Undefined());
            break;
    }
    // The write happens before `owned` is destroyed. It may overwrite the source's bytes, which is
    // why the owner works from its own copy of the value.
    return r.Write(end);
}

// The script forms: the source as a value, its truth as a boolean item or its number as a real
// variable.
uint8_t* ConvScript(bool truth, uint32_t word, uint8_t* sp, VMActivation* a) {
    Owned x;
    Owned number;
    uint8_t* const end = VM_ReadStackItem(&x.value, VMOpcode{word}.T1(), sp);
    if (x.value.Kind() == kValueUnset) {
        JS_ThrowReferenceError("could not find lhs variable on conv");
        // The activation is stopped here only when no exception is already unwinding.
        if (!VM_Unwinding()) VM_StopActivation(a);
        return end;
    }
    if (truth) {
        Store<int32_t>(end - 4, JS_ToBoolean(&x.value) ? 1 : 0);
        return end - 4;
    }
    const int result = JS_ToNumber(&number.value, &x.value, false);
    if (result != kJSConverted) {
        // Only a plain failure gets this message; other unconverted results end the instruction
        // without one from here.
        if (result == kJSFailed) JS_ThrowTypeError("DoConv - could not convert expr to a number");
        if (!VM_Unwinding()) VM_StopActivation(a);
        return end;
    }
    // The result may reach below the source: a 4-byte item at address 100 ends at 104, so the
    // variable starts at 88.
    StoreValue(end - kItem, RValue_Real(VM_NumberOf(number.value)));
    return end - kItem;
}

uint8_t* DoConv(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int mode = VMOpcode{word}.Mode();
    // Bit 0 is tested first, so a mode with both bits set gives the truth value.
    if (mode & 1) return ConvScript(true, word, sp, a);
    if (mode & 2) return ConvScript(false, word, sp, a);
    return ConvTyped(word, sp, a);
}

}  // namespace

uint8_t* DoConvVariableToInt(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const uint32_t kind = Load<uint32_t>(sp + offsetof(RValue, kind)) & kValueKindMask;
    int32_t value;
    // Numbers and booleans share the double payload. The kinds handled here own nothing, so the
    // item can be overwritten without a release.
    if (kind == kValueNumber || kind == kValueBool)
        value = VM_TruncateToInt32(Load<double>(sp));
    else if (kind == kValueInt32)
        value = Load<int32_t>(sp);
    else
        return DoConv(word, sp, operand, a);
    // The 4-byte result occupies the last bytes of the 16-byte variable.
    sp += kItem - 4;
    Store<int32_t>(sp, value);
    return sp;
}

void VM_InstallConversion() {
    g_VMHandlers[7] = DoConv;
    g_VMConvVariableToIntHandler = DoConvVariableToInt;
}
