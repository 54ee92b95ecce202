/*
 * Implements the compound operators of dynamic values: each switches on the kind of the left
 * operand, converts the right one to suit and writes the result back into the left, possibly with
 * a new kind. Integer pairs stay integers and wrap, while a real on the right turns an integer
 * left into a real. Unsupported pairs go to RValue_TypeError, which formats both operands with the
 * same text accumulator that string repetition uses. The copying operators and the helpers for
 * plain numbers, texts and indexing follow the same conventions.
 */
#include "core/value_operators.h"

#include <cstring>

#include "core/conversions.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/value_text.h"

// The tolerance that the comparison helpers below hand to RValue_Compare. It is read at each call,
// so a change takes effect at once; with 1e-05, 1.000001 equals 1.
double MathEpsilon = 1e-05;

namespace {

constexpr int64_t kTextLimit = INT32_MAX;

// The capacity of a block that must hold `needed` bytes (0 when the text would pass the limit).
int64_t GrownCapacity(int64_t capacity, int64_t used, int64_t length, int64_t needed) {
    // The caller reports the failure, since a capacity of 0 can never be a valid result here.
    if (needed > kTextLimit) return 0;
    // Grows by half to keep repeated appends cheap. A first text of length 5 gets (5 + 1) * 3 / 2
    // = 9 bytes, and the next growth gives 13.
    int64_t grown = capacity == 0 ? (length + 1) * 3 / 2 : capacity * 3 / 2;
    // Half more was not enough, so the size comes from the text itself: with 5 bytes used, 20 to
    // add and a capacity of 9, 13 is below the needed 26 and the result is 39.
    if (grown < needed) grown = (used + length + 1) * 3 / 2;
    // Capping is enough, because needed has already been checked against the same limit.
    return grown > kTextLimit ? kTextLimit : grown;
}

bool Resize(TextAccumulator& accumulator, int64_t capacity) {
    auto* grown = static_cast<char*>(
        MemoryManager::ReAlloc(accumulator.text, static_cast<size_t>(capacity), __FILE__, __LINE__));
    // Text and capacity change only on success, so after a failure the accumulator still describes
    // its former block.
    if (!grown) return false;
    accumulator.text = grown;
    // The narrowing is exact because both callers cap the capacity at kTextLimit, which is
    // INT32_MAX.
    accumulator.capacity = static_cast<int32_t>(capacity);
    return true;
}

// The right operand as a number: its payload when it is one, else its conversion.
double RightNumber(const RValue* right) {
    return right->Kind() == kValueNumber ? right->real : RValue_ToReal(right);
}

void SetNumber(RValue* value, double real) {
    // Overwrites the payload without releasing anything, so a value that holds a string must be
    // freed first, as StringToNumber does.
    value->real = real;
    value->kind = kValueNumber;
}

void SetInt64(RValue* value, int64_t v) {
    value->v64 = v;
    value->kind = kValueInt64;
}

// The text of a string operand that is about to be read as a number; the string is released.
double StringToNumber(RValue* left) {
    // The conversion has to come before the release, as it reads the string.
    const double number = RValue_ToReal(left);
    RValue_Free(left);
    SetNumber(left, number);
    return number;
}

// The integer operators calculate in unsigned types, where overflow wraps instead of being
// undefined, and convert back here. In the 32-bit form 2147483647 + 1 becomes -2147483648.
int64_t Wrap64(uint64_t v) {
    return static_cast<int64_t>(v);
}

int32_t Wrap32(uint32_t v) {
    return static_cast<int32_t>(v);
}

// Integer division with the two cases the processor faults on: a zero divisor divides as reals
// (the left becomes a number), and the most negative integer divided by -1 stays itself.
template <typename Int>
bool DivideIntegers(Int dividend, Int divisor, Int* quotient) {
    // The quotient is left unwritten, so callers must test the result before using it.
    if (divisor == 0) return false;
    *quotient = divisor == -1 ? static_cast<Int>(0 - static_cast<std::make_unsigned_t<Int>>(dividend))
                              : static_cast<Int>(dividend / divisor);
    return true;
}

// Replaces a numeric left operand with the right string repeated that many times, so 3 and "ab"
// give "ababab". A count of 0 or less, or an empty or null text, skips the loop and stores the
// text of an empty accumulator. The left is released only after the whole text has been built, so
// a failed allocation leaves it unchanged.
void Repeat(RValue* left, const RValue* right) {
    const int32_t count = RValue_ToInt32(left);
    const char* text = right->str ? right->str->m_text : nullptr;
    const size_t length = text ? std::strlen(text) : 0;
    TextAccumulator repeated;
    if (count > 0 && text && length > 0) {
        const int64_t total = static_cast<int64_t>(length) * count;
        // Checking the full size up front means the int32 used count cannot overflow in the loop.
        if (total + 1 > kTextLimit) {
            MemoryManager_ReportFailure(static_cast<size_t>(total) + 1);
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            // The 1 reserves room for the terminator, which is written once after the loop. With a
            // length of 3 and a count of 4 the capacity goes 4, 10, 15: half more than 4 is 6,
            // below the needed 7, so 7 * 3 / 2 = 10 is taken.
            if (repeated.capacity - repeated.used - 1 < static_cast<int64_t>(length)) {
                const int64_t needed = repeated.used + static_cast<int64_t>(length) + 1;
                int64_t grown = repeated.capacity == 0 ? static_cast<int64_t>(length) + 1
                                                       : int64_t{repeated.capacity} * 3 / 2;
                if (grown < needed) grown = needed * 3 / 2;
                if (grown > kTextLimit) grown = kTextLimit;
                if (!Resize(repeated, grown)) return;
            }
            std::memcpy(repeated.text + repeated.used, text, length);
            repeated.used += static_cast<int32_t>(length);
        }
        repeated.text[repeated.used] = '\0';
    }
    RValue_Free(left);
    left->flags = 0;
    RValue_InitString(left, repeated.Text());
}

}  // namespace

// Frees the block on every way out of a scope, including an exception passing through, which is
// why the functions here can return early without cleaning up.
TextAccumulator::~TextAccumulator() {
    MemoryManager::Free(text);
}

void TextAccumulator_Append(TextAccumulator& accumulator, const char* text, size_t length) {
    const int64_t used = accumulator.used;
    const int64_t needed = used + static_cast<int64_t>(length) + 1;
    // Asks for one byte more than text and terminator need. An accumulator with no capacity
    // therefore always grows, so that even an empty append ends with a terminated block.
    if (int64_t{accumulator.capacity} - used - 1 < static_cast<int64_t>(length) + 1) {
        const int64_t grown = GrownCapacity(accumulator.capacity, used, static_cast<int64_t>(length), needed);
        if (grown == 0) {
            MemoryManager_ReportFailure(static_cast<size_t>(needed));
            // Returning here or after a failed Resize leaves the accumulated text as it was; the
            // caller gets no result to test.
            return;
        }
        if (!Resize(accumulator, grown)) return;
    }
    // Skipped for a length of 0, where text may be null and memcpy must not be given a null
    // pointer.
    if (length) std::memcpy(accumulator.text + used, text, length);
    accumulator.used = static_cast<int32_t>(used + static_cast<int64_t>(length));
    accumulator.text[accumulator.used] = '\0';
}

void ValueText_Append(TextAccumulator& accumulator, const RValue* value) {
    if (value->Kind() == kValueUndefined) {
        Runtime_ErrorText("unable to add undefined to a string");
        return;
    }
    // The text form is written into a block of its own first; it is freed also when the
    // formatting raises.
    TextAccumulator form;
    form.text = static_cast<char*>(MemoryManager::Alloc(256, __FILE__, __LINE__, false));
    if (!form.text) return;
    form.capacity = 256;
    form.text[0] = '\0';
    char* cursor = form.text;
    RValue_FormatText(cursor, form.text, form.capacity, value);
    // The length is the distance from the start of the block to the cursor, taken after
    // formatting, when both have their final values.
    TextAccumulator_Append(accumulator, form.text, static_cast<size_t>(cursor - form.text));
}

// Reports an operator that does not accept its operands, giving the text and the kind number of
// each. An undefined operand is reported by ValueText_Append with its own message before this one
// is built.
void RValue_TypeError(const char* operator_text, const RValue* left, const RValue* right) {
    TextAccumulator left_text;
    TextAccumulator right_text;
    ValueText_Append(left_text, left);
    ValueText_Append(right_text, right);
    Runtime_Error("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", operator_text, left_text.Text(),
                  static_cast<int>(left->Kind()), right_text.Text(), static_cast<int>(right->Kind()));
}

RValue& RValue_AddAssign(RValue* left, const RValue* right) {
    switch (left->Kind()) {
        case kValueNumber:
        case kValueBool:
            // The kind is not changed, so a bool on the left remains a bool. A right operand that
            // is not a real goes through RValue_ToReal.
            left->real += RightNumber(right);
            break;
        case kValueString: {
            // A string accepts only another string; numbers are not turned into text here.
            if (right->Kind() != kValueString) {
                Runtime_ErrorText("unable to add a number to string");
                break;
            }
            const RefString* a = left->str;
            const RefString* b = right->str;
            // A missing string object or a null text joins as an empty text of length 0.
            const char* a_text = a && a->m_text ? a->m_text : "";
            const char* b_text = b && b->m_text ? b->m_text : "";
            RefString* joined = RefString::NewJoined(a_text, a && a->m_text ? a->m_length : 0, b_text,
                                                     b && b->m_text ? b->m_length : 0);
            if (!joined) break;
            // The old string is released only after the join has read it. This keeps x += x
            // working, where both operands are the same value, and a failed join leaves the left
            // untouched.
            RValue_Free(left);
            left->flags = 0;
            left->str = joined;
            left->kind = kValueString;
            break;
        }
        case kValueInt32:
            if (right->Kind() == kValueNumber) {
                // The sum is evaluated before SetNumber is entered, so the integer payload is read
                // before the real one is written.
                SetNumber(left, left->v32 + right->real);
            } else {
                // The left stays an int32 even when the right is an int64, which RValue_ToInt32
                // converts first.
                left->v32 =
                    Wrap32(static_cast<uint32_t>(left->v32) + static_cast<uint32_t>(RValue_ToInt32(right)));
            }
            break;
        case kValueInt64:
            if (right->Kind() == kValueNumber) {
                SetNumber(left, static_cast<double>(left->v64) + right->real);
            } else {
                left->v64 =
                    Wrap64(static_cast<uint64_t>(left->v64) + static_cast<uint64_t>(RValue_ToInt64(right)));
            }
            break;
        default:
            RValue_TypeError("+=", left, right);
            break;
    }
    return *left;
}

RValue& RValue_SubtractAssign(RValue* left, const RValue* right) {
    switch (left->Kind()) {
        case kValueNumber:
        case kValueBool:
            left->real -= RightNumber(right);
            break;
        case kValueString:
            // Unlike +=, subtraction reads a string on the left as a number, so "10" -= 3 leaves
            // the real 7.
            StringToNumber(left);
            left->real -= RightNumber(right);
            break;
        case kValueInt32:
            if (right->Kind() == kValueNumber) {
                SetNumber(left, left->v32 - right->real);
            } else {
                left->v32 =
                    Wrap32(static_cast<uint32_t>(left->v32) - static_cast<uint32_t>(RValue_ToInt32(right)));
            }
            break;
        case kValueInt64:
            if (right->Kind() == kValueNumber) {
                SetNumber(left, static_cast<double>(left->v64) - right->real);
            } else {
                left->v64 =
                    Wrap64(static_cast<uint64_t>(left->v64) - static_cast<uint64_t>(RValue_ToInt64(right)));
            }
            break;
        default:
            RValue_TypeError("-=", left, right);
            break;
    }
    return *left;
}

RValue& RValue_MultiplyAssign(RValue* left, const RValue* right) {
    // A number times a string means repetition and must be picked out before the switch, whose
    // numeric cases would convert the string to a number instead. A string on the left is not
    // repeated and ends in the type error.
    const uint32_t word = left->kind;
    if ((word == kValueNumber || word == kValueInt32 || word == kValueInt64 || word == kValueBool) &&
        right->Kind() == kValueString) {
        Repeat(left, right);
        return *left;
    }
    switch (left->Kind()) {
        case kValueNumber:
        case kValueBool:
            left->real *= RightNumber(right);
            break;
        case kValueInt32:
            if (right->Kind() == kValueInt64) {
                // The int32 is widened with its sign before it becomes unsigned, so a negative
                // factor still gives the right 64-bit product.
                SetInt64(left, Wrap64(static_cast<uint64_t>(int64_t{left->v32}) *
                                      static_cast<uint64_t>(right->v64)));
            } else if (right->Kind() == kValueInt32) {
                // Two int32 values never widen: 65536 * 65536 is 2^32 and wraps to 0.
                left->v32 = Wrap32(static_cast<uint32_t>(left->v32) * static_cast<uint32_t>(right->v32));
            } else {
                SetNumber(left, left->v32 * RightNumber(right));
            }
            break;
        case kValueInt64:
            if (right->Kind() == kValueInt64) {
                left->v64 = Wrap64(static_cast<uint64_t>(left->v64) * static_cast<uint64_t>(right->v64));
            } else if (right->Kind() == kValueInt32) {
                left->v64 =
                    Wrap64(static_cast<uint64_t>(left->v64) * static_cast<uint64_t>(int64_t{right->v32}));
            } else {
                SetNumber(left, static_cast<double>(left->v64) * RightNumber(right));
            }
            break;
        default:
            RValue_TypeError("*=", left, right);
            break;
    }
    return *left;
}

// Divides in place. Integer pairs give an integer cut towards zero, so 7 / 2 is 3 and -7 / 2 is
// -3, and the result is an int64 as soon as one side is. A zero divisor raises no error, unlike in
// RValue_ModAssign.
RValue& RValue_DivideAssign(RValue* left, const RValue* right) {
    switch (left->Kind()) {
        case kValueNumber:
        case kValueBool:
            if (right->Kind() == kValuePtr) {
                RValue_TypeError("/=", left, right);
                break;
            }
            left->real /= RightNumber(right);
            break;
        case kValueString:
            StringToNumber(left);
            left->real /= RightNumber(right);
            break;
        case kValueInt32: {
            if (right->Kind() == kValueInt64) {
                int64_t quotient;
                if (DivideIntegers<int64_t>(left->v32, right->v64, &quotient)) {
                    SetInt64(left, quotient);
                } else {
                    // Division by zero gives a real: infinity with the sign of the dividend, or
                    // NaN for 0 / 0.
                    SetNumber(left, left->v32 / 0.0);
                }
            } else if (right->Kind() == kValueInt32) {
                int32_t quotient;
                if (DivideIntegers<int32_t>(left->v32, right->v32, &quotient)) {
                    left->v32 = quotient;
                } else {
                    SetNumber(left, left->v32 / 0.0);
                }
            } else {
                SetNumber(left, left->v32 / RValue_ToReal(right));
            }
            break;
        }
        case kValueInt64: {
            if (right->Kind() == kValuePtr) {
                RValue_TypeError("/=", left, right);
                break;
            }
            // Another kind on the right, such as a real or a string, makes this a real division,
            // so an int64 of 7 divided by the real 2 gives 3.5.
            const bool integer = right->Kind() == kValueInt64 || right->Kind() == kValueInt32;
            if (!integer) {
                SetNumber(left, static_cast<double>(left->v64) / RValue_ToReal(right));
                break;
            }
            // Widening an int32 divisor lets one 64-bit division serve both integer kinds.
            const int64_t divisor = right->Kind() == kValueInt64 ? right->v64 : int64_t{right->v32};
            int64_t quotient;
            if (DivideIntegers<int64_t>(left->v64, divisor, &quotient)) {
                left->v64 = quotient;
            } else {
                SetNumber(left, static_cast<double>(left->v64) / 0.0);
            }
            break;
        }
        default:
            RValue_TypeError("/=", left, right);
            break;
    }
    return *left;
}

namespace {

// A copy of the value combined with a number; the copy is released when the operator raises.
template <typename Combine>
RValue CombinedCopy(const RValue* value, double number, Combine combine) {
    RValue result;
    // Working on a copy leaves the operand of the const operators unchanged. The returned value
    // belongs to the caller, who has to release it if it holds a string.
    RValue_CopyConstruct(&result, value);
    const RValue operand = RValue_Real(number);
    try {
        combine(result, operand);
    } catch (...) {
        RValue_Free(&result);
        throw;
    }
    return result;
}

}  // namespace

RValue RValue::operator*(double right) const {
    return CombinedCopy(this, right, [](RValue& r, const RValue& n) { r *= n; });
}

RValue RValue::operator*(int right) const {
    // The int is passed on as a double, which holds it exactly, so the right operand is a real
    // even when the value is an integer.
    return CombinedCopy(this, right, [](RValue& r, const RValue& n) { r *= n; });
}

RValue RValue::operator-(int right) const {
    return CombinedCopy(this, right, [](RValue& r, const RValue& n) { r -= n; });
}

namespace {

bool IsInteger(uint32_t kind) {
    return kind == kValueInt32 || kind == kValueInt64;
}

bool IsNumeric(uint32_t kind) {
    return kind == kValueNumber || kind == kValueBool || kind == kValueInt32 || kind == kValueInt64;
}

// The remainder's divisor as a number, raising for a zero one.
bool Divisor(const RValue* right, double* divisor) {
    *divisor = RightNumber(right);
    // Only an exact zero is refused; MathEpsilon plays no part, and a NaN divisor passes and
    // yields NaN.
    if (*divisor != 0) return true;
    Runtime_ErrorText("unable to mod by 0");
    return false;
}

}  // namespace

// Takes the remainder in place, with the sign of the dividend as % and fmod give it, so -7 mod 3
// is -1. Kinds are checked first, then the divisor, and only then is the left changed, so a
// rejected operation leaves it as it was.
RValue& RValue_ModAssign(RValue* left, const RValue* right) {
    const uint32_t l = left->Kind(), r = right->Kind();
    if (!IsNumeric(l) && l != kValueString) {
        RValue_TypeError("%=", left, right);
        return *left;
    }
    if (r == kValuePtr && IsNumeric(l)) {
        RValue_TypeError("%=", left, right);
        return *left;
    }
    // Two integers stay exact in this branch; a real, bool or string on either side leads to fmod
    // below.
    if (IsInteger(l) && IsInteger(r)) {
        const int64_t divisor = RValue_ToInt64(right);
        if (divisor == 0) {
            Runtime_ErrorText("unable to mod by 0");
            return *left;
        }
        // -1 divides everything: the most negative integer by it would fault.
        if (l == kValueInt32 && r == kValueInt32) {
            // The narrowing cast loses nothing, since the divisor came from an int32.
            left->v32 = divisor == -1 ? 0 : left->v32 % static_cast<int32_t>(divisor);
        } else {
            const int64_t dividend = l == kValueInt32 ? left->v32 : left->v64;
            // A mixed pair is calculated in 64 bits, and the left becomes an int64 even if it was
            // an int32.
            SetInt64(left, divisor == -1 ? 0 : dividend % divisor);
        }
        return *left;
    }
    double divisor = 0;
    // Checked before StringToNumber, so a zero divisor does not cost the left its string.
    if (!Divisor(right, &divisor)) return *left;
    switch (l) {
        case kValueNumber:
        case kValueBool:
            // fmod keeps fractions: 5.5 mod 2 is 1.5.
            left->real = std::fmod(left->real, divisor);
            break;
        case kValueString:
            StringToNumber(left);
            left->real = std::fmod(left->real, divisor);
            break;
        case kValueInt32:
            SetNumber(left, std::fmod(static_cast<double>(left->v32), divisor));
            break;
        default:
            SetNumber(left, std::fmod(static_cast<double>(left->v64), divisor));
            break;
    }
    return *left;
}

// Adds a plain double without building an operand unless the type error needs one to print. An
// integer on the left always becomes a real, even if the sum is whole: 2 + 1.0 is the real 3.
RValue& RValue_AddAssignReal(RValue* left, double right) {
    switch (left->Kind()) {
        case kValueNumber:
        case kValueBool:
            left->real += right;
            break;
        case kValueInt32:
            SetNumber(left, left->v32 + right);
            break;
        case kValueInt64:
            SetNumber(left, static_cast<double>(left->v64) + right);
            break;
        case kValueString:
            Runtime_ErrorText("unable to add a number to string");
            break;
        default: {
            const RValue number = RValue_Real(right);
            RValue_TypeError("+=", left, &number);
            break;
        }
    }
    return *left;
}

RValue& RValue_AddAssignText(RValue* left, const char* text) {
    RValue right = RValue_Undefined();
    RValue_InitString(&right, text);
    // Releases the temporary string on return and also when the operator raises, since it runs as
    // the stack unwinds.
    struct Release {
        RValue* value;
        ~Release() { RValue_Free(value); }
    } release{&right};
    // A string on the left is joined with the text; a numeric left makes RValue_AddAssign convert
    // the text to a number.
    if (left->Kind() == kValueString || IsNumeric(left->Kind()))
        RValue_AddAssign(left, &right);
    else
        RValue_TypeError("+=", left, &right);
    return *left;
}

bool RValue_EqualsReal(const RValue* value, double right) {
    const RValue number = RValue_Real(right);
    // A pair that cannot be compared gives -2, which counts as not equal.
    return RValue_Compare(value, &number, false, MathEpsilon) == 0;
}

bool RValue_GreaterThanReal(const RValue* value, double right) {
    const RValue number = RValue_Real(right);
    return RValue_Compare(value, &number, false, MathEpsilon) == 1;
}

// Passes on the raw result of the comparison, so callers must test for -2 before reading a
// negative result as less. The int goes in as a real, so an integer value is compared within the
// tolerance too.
int RValue_CompareWithInt(const RValue* value, int right, bool report_array_use) {
    const RValue number = RValue_Real(right);
    return RValue_Compare(value, &number, report_array_use, MathEpsilon);
}

RValue* RValue::operator[](int index) const {
    // A value of array kind whose pointer is null is reported like one that is not an array.
    RefDynamicArrayOfRValue* array = Kind() == kValueArray ? arr : nullptr;
    if (!array) {
        Runtime_ErrorText("trying to index variable that is not an array");
        return nullptr;
    }
    // Called before the bounds check, so it takes place even when the index is then refused.
    array->SetOwnerIfNone();
    // Valid indexes run from 0 to m_length - 1, so an empty array refuses every index. The array
    // is not extended here.
    if (index >= 0 && index < array->m_length) return array->ElementAt(index);
    Runtime_Error("index out of bounds request %d maximum size is %d", index, array->m_length);
    return nullptr;
}
