/*
 * Supplies the comparison that RValue_Compare points to at start-up. InterimCompare sorts the pair
 * by kind: undefined first, then arrays, then anything that is not numeric, so that only numeric
 * pairs reach the arithmetic. Callers go through the pointer, which can be replaced while the
 * program runs.
 */
#include "core/value_compare.h"

#include <cmath>

#include "core/runtime_error.h"

namespace {

bool InNumberGroup(uint32_t kind) {
    return kind == kValueNumber || kind == kValueBool || kind == kValueInt32 || kind == kValueInt64;
}

double AsDouble(const RValue* value) {
    return RValue_NumericPayload(value);
}

int CompareNumbers(double a, double b, double tolerance) {
    double d = a - b;
    // Infinity minus itself is NaN but counts as equal. For other NaN cases, a positive tolerance
    // makes the substitute fall outside the band, so the result is 1 whichever side holds the NaN.
    if (std::isnan(d)) d = std::isinf(a) && std::isinf(b) ? 0.0 : 2.0 * tolerance;
    if (std::fabs(d) <= tolerance) return 0;
    return d >= 0 ? 1 : -1;
}

int InterimCompare(const RValue* a, const RValue* b, bool report_array_use, double tolerance) {
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    if (ka == kValueUndefined || kb == kValueUndefined) return -2;
    if (ka == kValueArray || kb == kValueArray) {
        if (report_array_use) Runtime_ErrorText("Illegal array use");
        return 1;
    }
    if (!InNumberGroup(ka) || !InNumberGroup(kb)) return -2;
    const bool a_integer = ka == kValueInt32 || ka == kValueInt64;
    const bool b_integer = kb == kValueInt32 || kb == kValueInt64;
    // Two integers are compared exactly and without the tolerance; as doubles, neighbours above
    // 2^53 could become equal.
    if (a_integer && b_integer) {
        const int64_t x = ka == kValueInt32 ? a->v32 : a->v64;
        const int64_t y = kb == kValueInt32 ? b->v32 : b->v64;
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    return CompareNumbers(AsDouble(a), AsDouble(b), tolerance);
}

}  // namespace

int (*RValue_Compare)(const RValue*, const RValue*, bool, double) = InterimCompare;
