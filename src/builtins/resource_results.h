// Results of the resource built-ins: numbers, strings and the release of whatever the result held.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/rvalue.h"

namespace resource_results {

inline void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result.real = value;
    result.flags = 0;
    result.kind = kValueNumber;
}

inline void SetString(RValue& result, const char* text) {
    RValue_Free(&result);
    result.flags = 0;
    RValue_InitString(&result, text ? text : "");
}

// Toward zero, as the script sees a stored float; NaN gives 0.
inline double Truncated(float value) {
    return std::isnan(value) ? 0.0 : std::trunc(static_cast<double>(value));
}

}  // namespace resource_results
