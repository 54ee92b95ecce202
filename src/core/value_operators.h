// The operators that compiled scripts apply to dynamic values: +=, -=, *= and /= with the script
// language's kind rules and error texts, comparisons with an integer under the comparison
// tolerance, element indexing, and the text accumulator that error messages are built in.
// Two numbers take the inline paths; every other combination the out-of-line ones.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

// The tolerance of every comparison of compiled code: 1e-05 at start; `math_set_epsilon` sets it,
// `math_get_epsilon` reads it. Read at each comparison.
extern double MathEpsilon;
inline double Math_GetEpsilon() {
    return MathEpsilon;
}
inline void Math_SetEpsilon(double epsilon) {
    MathEpsilon = epsilon;
}

// A growing text: zero-terminated at `used` once anything was appended. Sizes are computed in 64
// bits; a text that would pass 2^31 - 1 bytes is refused through the allocation-failure report.
// The block is freed when the accumulator goes away, also when an error unwinds.
struct TextAccumulator {
    TextAccumulator() = default;
    TextAccumulator(const TextAccumulator&) = delete;
    TextAccumulator& operator=(const TextAccumulator&) = delete;
    ~TextAccumulator();

    const char* Text() const { return text ? text : ""; }

    char* text = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
};

// Appends `length` bytes: when capacity - used - 1 < length + 1 the capacity becomes 1.5 times the
// old one (1.5 times length + 1 from empty), or 1.5 times (used + length + 1) when still short.
void TextAccumulator_Append(TextAccumulator& accumulator, const char* text, size_t length);
// Appends the text form of the value; an undefined value raises "unable to add undefined to a
// string" and appends nothing.
void ValueText_Append(TextAccumulator& accumulator, const RValue* value);

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void RValue_TypeError(const char* operator_text, const RValue* left, const RValue* right);

// The full operators, for every pair of kinds.
RValue& RValue_AddAssign(RValue* left, const RValue* right);
RValue& RValue_SubtractAssign(RValue* left, const RValue* right);
RValue& RValue_MultiplyAssign(RValue* left, const RValue* right);
RValue& RValue_DivideAssign(RValue* left, const RValue* right);

// The remainder of compiled code's `%=`: a real or boolean keeps its kind, a string becomes the
// real remainder of its number, two 32-bit integers give a 32-bit one, any other pair of integers a
// 64-bit one, an integer by anything else the real remainder. A zero divisor raises "unable to mod
// by 0"; a left operand of another kind, or a pointer divisor of a number, the type error.
RValue& RValue_ModAssign(RValue* left, const RValue* right);
// `+=` of a real: a real or boolean adds in place, an integer becomes the real sum, a string raises
// "unable to add a number to string" and stays, anything else raises the type error.
RValue& RValue_AddAssignReal(RValue* left, double right);
// `+=` of a text literal: a string is followed by it, a number, integer or boolean takes the general
// `+=` of a string holding it, anything else raises the type error.
RValue& RValue_AddAssignText(RValue* left, const char* text);
// `==` and `>` of a real, through the comparison with the global tolerance: false for a value that
// cannot be compared.
bool RValue_EqualsReal(const RValue* value, double right);
bool RValue_GreaterThanReal(const RValue* value, double right);

inline RValue& RValue::operator+=(const RValue& right) {
    if (kind == kValueNumber && right.kind == kValueNumber) {
        real += right.real;
        return *this;
    }
    return RValue_AddAssign(this, &right);
}

inline RValue& RValue::operator-=(const RValue& right) {
    if (kind == kValueNumber && right.kind == kValueNumber) {
        real -= right.real;
        return *this;
    }
    return RValue_SubtractAssign(this, &right);
}

inline RValue& RValue::operator*=(const RValue& right) {
    if (kind == kValueNumber && right.kind == kValueNumber) {
        real *= right.real;
        return *this;
    }
    return RValue_MultiplyAssign(this, &right);
}

inline RValue& RValue::operator/=(const RValue& right) {
    if (kind == kValueNumber && right.kind == kValueNumber) {
        real /= right.real;
        return *this;
    }
    return RValue_DivideAssign(this, &right);
}

// The comparison of the value with an integer (as a number value): the result of RValue_Compare.
// A number on the left is compared here by the comparison's own rule for two numbers.
int RValue_CompareWithInt(const RValue* value, int right, bool report_array_use);

inline int RValue_CompareNumbers(double a, double b, double epsilon) {
    double d = a - b;
    if (std::isnan(d)) d = std::isinf(a) && std::isinf(b) ? 0.0 : 2.0 * epsilon;
    if (std::fabs(d) <= epsilon) return 0;
    return d >= 0 ? 1 : -1;
}

inline int RValue_CompareInt(const RValue* value, int right, bool report_array_use) {
    if (value->Kind() == kValueNumber) return RValue_CompareNumbers(value->real, right, MathEpsilon);
    return RValue_CompareWithInt(value, right, report_array_use);
}

inline bool RValue::operator<(int right) const {
    const int r = RValue_CompareInt(this, right, true);
    return r != -2 && r < 0;
}
inline bool RValue::operator<=(int right) const {
    const int r = RValue_CompareInt(this, right, true);
    return r != -2 && r <= 0;
}
inline bool RValue::operator>=(int right) const {
    return RValue_CompareInt(this, right, true) >= 0;
}
inline bool RValue::operator>(int right) const {
    return RValue_CompareInt(this, right, true) > 0;
}
inline bool RValue::operator==(int right) const {
    return RValue_CompareInt(this, right, false) == 0;
}
