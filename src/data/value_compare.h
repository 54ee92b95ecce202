// The one ordering and equality test of dynamic values. Containers use it to search and sort,
// compiled scripts for their comparison operators, the array built-ins for element comparison.
#pragma once

#include <cmath>
#include <cstring>

#include "core/rvalue.h"

// Result of Value_Compare when one side is undefined and the other a number, struct or bool: the
// pair has no order.
constexpr int kCompareUnordered = -2;

// 0 equal, -1 first orders before second, 1 after, kCompareUnordered. Only the low 24 bits of the
// kind words count, so the nesting marks of list and map entries are ignored. Numbers compare
// within `epsilon`; `report` lets "Illegal array use" and the text-parsing messages through.
// "Cannot compare unset variables" is always reported (the result is 0 while errors are
// suppressed). Data_InstallHooks makes it the core's RValue_Compare.
int Value_CompareSlow(const RValue* first, const RValue* second, bool report, double epsilon);

inline int Value_Compare(const RValue* first, const RValue* second, bool report, double epsilon) {
    // Two reals are the common case of searches and sorts.
    if (((first->kind | second->kind) & kValueKindMask) == kValueNumber) {
        const double d = first->real - second->real;
        if (std::fabs(d) <= epsilon) return 0;
        if (d >= 0) return 1;
        if (d < 0) return -1;
    }
    // So are two strings with text.
    if ((((first->kind ^ kValueString) | (second->kind ^ kValueString)) & kValueKindMask) == 0 &&
        first->str && second->str && first->str->m_text && second->str->m_text) {
        const int c = std::strcmp(first->str->m_text, second->str->m_text);
        return (c > 0) - (c < 0);
    }
    return Value_CompareSlow(first, second, report, epsilon);
}
