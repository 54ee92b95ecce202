// The comparison instruction (set): six typed comparisons within the comparison epsilon and the
// script comparisons, each pushing a 4-byte boolean in place of its two operands.
#pragma once

#include <cmath>

#include "core/value_operators.h"

// Whether the typed comparison `kind` (1 to 6) holds for the difference d within the epsilon e.
inline bool VM_TypedTest(int kind, double d, double e) {
    switch (kind) {
        case 1:
            return d < -e;
        case 2:
            return d <= e;
        case 3:
            return -e <= d && d <= e;
        case 4:
            return d < -e || d > e;
        case 5:
            return d >= -e;
        default:
            return d > e;
    }
}
// A typed comparison (kinds 1 to 6) of two doubles whose difference is a number, as set decides
// it; false, deciding nothing, for any other kind or a NaN difference.
inline bool VM_QuickComparison(int kind, double left, double right, bool* holds) {
    const double d = left - right;
    if (kind < 1 || kind > 6 || std::isnan(d)) return false;
    // Read at every comparison: math_set_epsilon may change it between two.
    *holds = VM_TypedTest(kind, d, MathEpsilon);
    return true;
}

// Handler slot 21.
void VM_InstallComparison();
