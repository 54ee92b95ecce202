/*
 * Converts values to primitives, numbers, strings and booleans, and compares them, by rules close
 * to JavaScript's. Objects go through JS_Object_DefaultValue, which calls their valueOf and
 * toString methods, and the primitive it yields is fed back into the conversion or comparison that
 * asked. Most functions return a code: kJSConverted, kJSFailed, or kJSUnwinding when a called
 * method is being unwound, which has to be passed up without running more methods. Results go to
 * an out value that must already be valid, because its old content is released before it is
 * overwritten.
 */
#include "core/js_conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/function_object.h"
#include "core/hooks.h"
#include "core/number_text.h"
#include "core/object_model.h"
#include "core/runtime_error.h"
#include "core/unicode_table.h"
#include "core/utf8.h"

namespace {

// Every exponent and mantissa bit set, the sign clear.
double ConversionNaN() {
    constexpr uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double nan;
    // Copying the bytes keeps this exact bit pattern, with no numeric conversion between.
    std::memcpy(&nan, &bits, sizeof nan);
    return nan;
}

void SetNumber(RValue* out, double number) {
    // Whatever out held is released first; the number came by value, so it is unaffected even if
    // it was read from out.
    RValue_Free(out);
    out->real = number;
    out->flags = 0;
    out->kind = kValueNumber;
}

void SetInt64(RValue* out, int64_t number) {
    RValue_Free(out);
    out->v64 = number;
    out->flags = 0;
    out->kind = kValueInt64;
}

void SetBool(RValue* out, bool b) {
    RValue_Free(out);
    out->real = b ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = kValueBool;
}

// Moves past white space code points; ASCII without decoding.
const char* SkipSpace(const char* text) {
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c < 0x80) {
            // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The
            // terminator is no space, so the walk ends there at the latest.
            if (c == ' ' || (c >= 9 && c <= 13)) {
                ++text;
                continue;
            }
            return text;
        }
        // Decoding moves a copy of the pointer, so a code point that is no space is left unread
        // for the caller.
        const char* next = text;
        if (!Unicode_IsNumberSpace(UTF8_Decode(&next))) return text;
        text = next;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void ParseNumberText(RValue* out, const char* text, bool int64_allowed) {
    // The whole text must be one number, with space allowed on both sides: " 12 " gives 12, "12px"
    // gives NaN, and a text of nothing but space gives 0.
    const char* p = SkipSpace(text);
    if (*p == '\0') {
        SetNumber(out, 0.0);
        return;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* digits = p + 2;
        if (HexDigit(*digits) < 0) {
            SetNumber(out, ConversionNaN());
            return;
        }
        // Unsigned arithmetic wraps, so of more than 16 digits the low 64 bits remain.
        uint64_t value = 0;
        for (; HexDigit(*digits) >= 0; ++digits)
            value = value * 16 + static_cast<uint64_t>(HexDigit(*digits));
        if (*SkipSpace(digits) != '\0') {
            SetNumber(out, ConversionNaN());
            return;
        }
        const auto signed_value = static_cast<int64_t>(value);
        if (!int64_allowed && signed_value >= INT32_MIN && signed_value <= INT32_MAX) {
            SetNumber(out, static_cast<double>(signed_value));
        } else {
            SetInt64(out, signed_value);
        }
        return;
    }
    double number;
    const char* end;
    if (std::strncmp(p, "Infinity", 8) == 0) {
        number = HUGE_VAL;
        end = p + 8;
    } else if ((p[0] == '+' || p[0] == '-') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        number = p[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        end = p + 9;
    } else if (p[0] == '+' || p[0] == '-' || p[0] == '.' || (p[0] >= '0' && p[0] <= '9')) {
        char* parsed_end = nullptr;
        number = std::strtod(p, &parsed_end);
        // strtod leaves its end at the start when it finds no number, as for "+" or "."; the null
        // end then gives NaN.
        end = parsed_end == p ? nullptr : parsed_end;
    } else {
        // Text that starts with another letter never reaches strtod, which would take "inf" as
        // infinity.
        end = nullptr;
    }
    SetNumber(out, end && *SkipSpace(end) == '\0' ? number : ConversionNaN());
}

bool IsNumeric(uint32_t kind) {
    // Booleans are left out; the comparisons below deal with them separately.
    return kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64;
}

double NumericValue(const RValue* value) {
    return RValue_NumericPayload(value);
}

// The number a value converts to, as a double (int64 results widened); false on failure.
int ToDouble(const RValue* value, double* number) {
    // Starts as a valid number because JS_ToNumber may leave it untouched, on failure or for a
    // kind it has no case for. The code returned is the one from JS_ToNumber and is to be compared
    // with kJSConverted.
    RValue converted = RValue_Real(0.0);
    const int result = JS_ToNumber(&converted, value, false);
    *number = NumericValue(&converted);
    RValue_Free(&converted);
    return result;
}

int ResolveHint(const HbObjectBase* obj, int hint) {
    if (hint == 0 || hint == 7 || hint == 10) return kJSHintNumber;
    if (hint == 1) return kJSHintString;
    // Any other hint leaves the choice to the object: a "Date" prefers its string, the rest,
    // including those without a class name, their number.
    return obj->m_className && std::strcmp(obj->m_className, "Date") == 0 ? kJSHintString : kJSHintNumber;
}

// Low 32 bits of sign(x) * floor(|x|); 0 for NaN, zeros, infinities and |x| >= 2^63.
int64_t Low32Bits(double x, bool* in_range) {
    *in_range = !(std::isnan(x) || x == 0.0 || std::isinf(x) || std::fabs(x) >= 9223372036854775808.0);
    // This test has to come before the casts, since converting a double that does not fit int64 is
    // undefined.
    if (!*in_range) return 0;
    // The unsigned casts reduce modulo 2^32: -1.5 becomes -1 and then 4294967295. The result is
    // therefore 0 to 4294967295 and never negative.
    const double truncated = std::trunc(x);
    return static_cast<int64_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated))));
}

}  // namespace

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    if (JS_IsPrimitive(value)) {
        // out is released before value is copied, so the two must not be the same RValue.
        RValue_Free(out);
        RValue_CopyConstruct(out, value);
        return kJSConverted;
    }
    if (value->Kind() == kValueStruct) {
        // A struct without an object has no methods to ask.
        if (!value->obj) return kJSFailed;
        return JS_Object_DefaultValue(value->obj, out, hint);
    }
    Runtime_Error("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(value->Kind()));
    return kJSFailed;
}

int JS_Object_DefaultValue(HbObjectBase* obj, RValue* out, int hint) {
    const bool number_first = ResolveHint(obj, hint) == kJSHintNumber;
    // Both methods are tried in the preferred order, and the first primitive returned is the
    // answer. A method that is missing, not callable or returns an object passes the turn to the
    // other.
    const char* const methods[2] = {number_first ? "valueOf" : "toString",
                                    number_first ? "toString" : "valueOf"};
    for (const char* name : methods) {
        RValue method;
        JS_Get(obj, &method, name);
        const bool callable = JS_IsCallable(&method);
        if (callable) {
            RValue returned = RValue_Undefined();
            int result;
            try {
                // The object is passed as both instances of the call, with no arguments.
                result = JS_CallFunctionObject(reinterpret_cast<CInstance*>(obj),
                                               reinterpret_cast<CInstance*>(obj), &returned, method.obj, 0,
                                               nullptr);
            } catch (...) {
                // These values are released by hand, so an exception has to free them here before
                // it goes on.
                RValue_Free(&returned);
                RValue_Free(&method);
                throw;
            }
            RValue_Free(&method);
            // The second method must not run while the first one's call is being unwound.
            if (result == kJSUnwinding) {
                RValue_Free(&returned);
                return kJSUnwinding;
            }
            if (JS_IsPrimitive(&returned)) {
                RValue_Free(out);
                // The bytes move to out together with what they own, so returned must not be freed
                // after this.
                std::memcpy(static_cast<void*>(out), &returned, sizeof(RValue));
                return kJSConverted;
            }
            RValue_Free(&returned);
        } else {
            RValue_Free(&method);
        }
    }
    return kJSFailed;
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64_allowed) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            // A boolean stores 1.0 or 0.0 in the same field, so it needs no conversion.
            SetNumber(out, value->real);
            return kJSConverted;
        case kValueInt32:
            SetNumber(out, value->v32);
            return kJSConverted;
        case kValueInt64:
            // Beyond 2^53 a double cannot hold every integer, so the lowest digits may be rounded.
            SetNumber(out, static_cast<double>(value->v64));
            return kJSConverted;
        case kValueUndefined:
        case kValueNull:
            // Undefined gives 0 like null, not NaN.
            SetNumber(out, 0.0);
            return kJSConverted;
        case kValueString:
            ParseNumberText(out, RValue_StringText(value), int64_allowed);
            return kJSConverted;
        case kValueStruct: {
            HbObjectBase* obj = value->obj;
            if (!obj) return kJSFailed;
            // An instance stands for its id, and none of its methods is called.
            if (obj->m_kind == kObjectInstance) {
                SetNumber(out, CInstance_GetId(obj));
                return kJSConverted;
            }
            RValue primitive = RValue_Undefined();
            const int result = JS_Object_DefaultValue(obj, &primitive, kJSHintNumber);
            if (result != kJSConverted) {
                RValue_Free(&primitive);
                return result;
            }
            // This goes one level deep: kJSConverted from JS_Object_DefaultValue means that
            // primitive is no longer an object.
            const int converted = JS_ToNumber(out, &primitive, int64_allowed);
            RValue_Free(&primitive);
            return converted;
        }
        default:
            return kJSConverted;
    }
}

int JS_ToInt32(RValue* out, const RValue* value) {
    double number;
    const int result = ToDouble(value, &number);
    if (result != kJSConverted) return result;
    bool in_range;
    int64_t low = Low32Bits(number, &in_range);
    // The upper half of the unsigned range stands for the negatives: 4294967295 becomes -1 and
    // 2147483648 becomes -2147483648. Numbers out of range arrive as 0, so the flag needs no test.
    if (low >= 2147483648LL) low -= 4294967296LL;
    SetNumber(out, static_cast<double>(low));
    return kJSConverted;
}

int JS_ToUint32(RValue* out, const RValue* value) {
    double number;
    const int result = ToDouble(value, &number);
    if (result != kJSConverted) return result;
    bool in_range;
    // No sign step here, so -1 gives 4294967295.
    SetNumber(out, static_cast<double>(Low32Bits(number, &in_range)));
    return kJSConverted;
}

double JS_ToInteger(const RValue* value) {
    double number;
    // Failure and NaN both give 0, and the caller cannot tell them apart. Other numbers are cut
    // toward zero: -2.7 gives -2.
    if (ToDouble(value, &number) != kJSConverted || std::isnan(number)) return 0.0;
    if (number == 0.0 || std::isinf(number)) return number;
    return std::trunc(number);
}

int JS_ToString(RValue* out, const RValue* value) {
    const char* result = "[[unknown]]";
    // Declared outside the switch because result may point into it until the assignment at the
    // end.
    char text[256];
    switch (value->Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64: {
            // An int64 passes through a double too, so 9007199254740993 is written as
            // 9007199254740992.
            double number = NumericValue(value);
            if (std::isnan(number)) {
                result = "NaN";
            } else if (std::isinf(number)) {
                result = number > 0 ? "Infinity" : "-Infinity";
            } else if (number == 0.0) {
                // Negative zero compares equal to 0.0 and so loses its sign.
                result = "0";
            } else {
                result = Number_FormatShortest(text, &number, 0, sizeof text) ? text : "NaN";
            }
            break;
        }
        case kValueString:
            RValue_Free(out);
            RValue_CopyConstruct(out, value);
            return kJSConverted;
        case kValueUndefined:
            result = "undefined";
            break;
        case kValueNull:
            result = "null";
            break;
        case kValueBool:
            result = value->real == 0.0 ? "false" : "true";
            break;
        case kValueStruct: {
            if (!value->obj) return kJSFailed;
            RValue primitive = RValue_Undefined();
            const int converted = JS_Object_DefaultValue(value->obj, &primitive, kJSHintString);
            if (converted != kJSConverted) {
                RValue_Free(&primitive);
                return converted;
            }
            const int written = JS_ToString(out, &primitive);
            RValue_Free(&primitive);
            return written == kJSConverted ? kJSConverted : kJSFailed;
        }
        default:
            break;
    }
    RValue_AssignString(out, result);
    return kJSConverted;
}

bool JS_ToBoolean(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
            return !(value->real == 0.0 || std::isnan(value->real));
        case kValueInt32:
            return value->v32 != 0;
        case kValueInt64:
            return value->v64 != 0;
        case kValueString:
            // Only the empty text is false; "0" and "false" are both true.
            return RValue_StringText(value)[0] != '\0';
        case kValueStruct:
            // True without a look at the object pointer, so even a null one counts.
            return true;
        case kValueUndefined:
        case kValueNull:
            return false;
        case kValueBool:
            return value->real != 0.0;
        default:
            Runtime_Error("unhandled type (%d) for JS_ToBoolean", static_cast<int>(value->Kind()));
            return false;
    }
}

bool JS_IsCallable(const RValue* value) {
    // An unset value is tested by itself so that it answers false without raising the error below.
    if (JS_IsPrimitive(value) || value->Kind() == kValueUnset) return false;
    if (value->Kind() == kValueStruct) return JS_IsFunctionObject(value->obj);
    Runtime_Error("unhandled type for JS_IsCallable %d", static_cast<int>(value->Kind()));
    return false;
}

int JS_TypesComparable(uint32_t a, uint32_t b) {
    auto in_group = [](uint32_t kind) { return IsNumeric(kind) || kind == kValueBool; };
    // 0 means comparable and 1 means not, the reverse of a truth value. Numbers, int32, int64 and
    // booleans form one group; other kinds match only themselves.
    return a == b || (in_group(a) && in_group(b)) ? 0 : 1;
}

int JS_AbstractRelationalCompare(RValue* out, const RValue* x, const RValue* y, bool left_first) {
    RValue px = RValue_Undefined();
    RValue py = RValue_Undefined();
    // Frees both primitives on each return, and also when a called method throws.
    struct Release {
        RValue* a;
        RValue* b;
        ~Release() {
            RValue_Free(a);
            RValue_Free(b);
        }
    } release{&px, &py};
    int rx;
    int ry;
    // Sets only the order of conversion, which matters because valueOf and toString may have side
    // effects; the question stays whether x is less than y. Unwinding on the first side keeps the
    // second from being converted.
    if (left_first) {
        rx = F_JS_ToPrimitive(&px, x, kJSHintNumber);
        ry = rx == kJSUnwinding ? rx : F_JS_ToPrimitive(&py, y, kJSHintNumber);
    } else {
        ry = F_JS_ToPrimitive(&py, y, kJSHintNumber);
        rx = ry == kJSUnwinding ? ry : F_JS_ToPrimitive(&px, x, kJSHintNumber);
    }
    if (rx == kJSUnwinding || ry == kJSUnwinding) return kJSUnwinding;
    if (rx != kJSConverted || ry != kJSConverted) {
        Runtime_ErrorText("Comparison failed to convert left argument to primitive value.");
        return kJSFailed;
    }
    if (px.Kind() == kValueString && py.Kind() == kValueString) {
        const char* a = RValue_StringText(&px);
        const char* b = RValue_StringText(&py);
        const size_t la = std::strlen(a);
        const size_t lb = std::strlen(b);
        // y is the start of x or equal to it, so x is not less: "abc" < "ab" gives 0. The next
        // branch is the opposite case, where "ab" < "abc" gives 1.
        if (lb <= la && std::memcmp(a, b, lb) == 0) {
            SetNumber(out, 0.0);
        } else if (la < lb && std::memcmp(a, b, la) == 0) {
            SetNumber(out, 1.0);
        } else {
            // Neither text is a prefix of the other here, so they differ before either ends, and
            // the first differing code point decides.
            bool less = true;
            for (;;) {
                const uint32_t ca = UTF8_Decode(&a);
                const uint32_t cb = UTF8_Decode(&b);
                if (ca == 0 || cb == 0) {
                    Runtime_ErrorText("I don't think we should get here...");
                    break;
                }
                if (ca != cb) {
                    less = ca < cb;
                    break;
                }
            }
            SetNumber(out, less ? 1.0 : 0.0);
        }
        return kJSConverted;
    }
    double nx;
    double ny;
    // Both sides are primitives by now, so no method is called. A string next to a number is read
    // as one: "10" < 9 compares 10 with 9 and gives 0.
    ToDouble(&px, &nx);
    ToDouble(&py, &ny);
    if (std::isnan(nx) || std::isnan(ny)) {
        // With NaN on either side the answer is undefined, neither true nor false.
        RValue_Free(out);
        RValue_MakeUndefined(out);
    } else {
        SetNumber(out, nx < ny ? 1.0 : 0.0);
    }
    return kJSConverted;
}

namespace {

// Declared ahead because Equals and EqualsConverted call each other.
int Equals(bool* equal, const RValue* x, const RValue* y, int depth);

// Replaces one side by its number or primitive and compares again.
int EqualsConverted(bool* equal, const RValue* x, const RValue* y, bool convert_left, bool to_number,
                    const char* failure, int depth) {
    RValue converted = RValue_Undefined();
    const RValue* side = convert_left ? x : y;
    // The primitive path uses side->obj unchecked, so callers must have made sure that it is not
    // null.
    const int result = to_number ? JS_ToNumber(&converted, side, false)
                                 : JS_Object_DefaultValue(side->obj, &converted, kJSHintNumber);
    if (result != kJSConverted) {
        RValue_Free(&converted);
        // Unwinding is passed on without a second error on top of the one under way.
        if (result == kJSUnwinding) return kJSUnwinding;
        Runtime_ErrorText(failure);
        return kJSFailed;
    }
    // Each side keeps its place, and converted has to live until the comparison returns.
    const int compared =
        convert_left ? Equals(equal, &converted, y, depth + 1) : Equals(equal, x, &converted, depth + 1);
    RValue_Free(&converted);
    return compared;
}

int Equals(bool* equal, const RValue* x, const RValue* y, int depth) {
    const uint32_t kx = x->Kind();
    const uint32_t ky = y->Kind();
    *equal = false;
    // Numeric kinds are compared as doubles whatever their storage, so int32 5 equals number 5.
    if (IsNumeric(kx) && IsNumeric(ky)) {
        *equal = NumericValue(x) == NumericValue(y);  // NaN never equals, +0 equals -0
        return kJSConverted;
    }
    // Same kinds need no conversion. Objects are equal only when they are the same object, and
    // kinds without a case stay unequal.
    if (kx == ky) {
        switch (kx) {
            case kValueString:
                *equal = std::strcmp(RValue_StringText(x), RValue_StringText(y)) == 0;
                break;
            case kValueUndefined:
            case kValueNull:
                *equal = true;
                break;
            case kValueStruct:
                *equal = x->obj == y->obj;
                break;
            case kValueBool:
                *equal = x->real == y->real;
                break;
            default:
                break;
        }
        return kJSConverted;
    }
    // Null and undefined equal each other, but no rule below converts them, so null == 0 is false.
    if ((kx == kValueUndefined && ky == kValueNull) || (kx == kValueNull && ky == kValueUndefined)) {
        *equal = true;
        return kJSConverted;
    }
    if (depth > 8) return kJSConverted;  // a primitive pair settles within a few rounds
    static constexpr const char* kLeftNumber = "Failed to convert left-hand-side of == to a number.";
    static constexpr const char* kRightNumber = "Failed to convert right-hand-side of == to a number.";
    if (IsNumeric(kx) && ky == kValueString)
        return EqualsConverted(equal, x, y, false, true, kRightNumber, depth);
    // A boolean turns into a number first, and the next round handles the rest: true == "1"
    // becomes 1 == "1", then 1 == 1, which is true.
    if ((kx == kValueString && IsNumeric(ky)) || kx == kValueBool)
        return EqualsConverted(equal, x, y, true, true, kLeftNumber, depth);
    if (ky == kValueBool) return EqualsConverted(equal, x, y, false, true, kRightNumber, depth);
    if ((IsNumeric(kx) || kx == kValueString) && ky == kValueStruct && y->obj)
        return EqualsConverted(equal, x, y, false, false,
                               "Failed to convert right-hand-side of == to a primitive.", depth);
    if (kx == kValueStruct && x->obj && (IsNumeric(ky) || ky == kValueString))
        return EqualsConverted(equal, x, y, true, false,
                               "Failed to convert left-hand-side of == to a primitive.", depth);
    // Pairs that no rule covers are unequal, which is an answer and not a failure.
    return kJSConverted;
}

}  // namespace

int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y) {
    bool equal = false;
    const int result = Equals(&equal, x, y, 0);
    // On failure or unwinding out is left as it was.
    if (result == kJSConverted) SetBool(out, equal);
    return result;
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
    const uint32_t kx = x->Kind();
    const uint32_t ky = y->Kind();
    // No conversion method is called here, but kinds of the numeric group may still be equal: the
    // number 1 strictly equals int32 1 and also true.
    if (kx != ky && JS_TypesComparable(kx, ky) != 0) return false;
    switch (kx) {
        case kValueNumber:
        case kValueBool:
        case kValueInt32:
        case kValueInt64: {
            const double right = ky == kValueBool ? y->real : NumericValue(y);
            return NumericValue(x) == right;
        }
        case kValueString: {
            // Both sides are strings here, as strings are comparable only with strings. A missing
            // string or text counts as empty.
            const RefString* a = x->str;
            const RefString* b = y->str;
            return std::strcmp(a && a->m_text ? a->m_text : "", b && b->m_text ? b->m_text : "") == 0;
        }
        case kValueUndefined:
        case kValueNull:
            return true;
        case kValueStruct:
            return x->obj == y->obj;
        default:
            // Any other kind is unequal even to itself.
            return false;
    }
}
