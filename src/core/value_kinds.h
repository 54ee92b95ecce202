// Tests of a value's kind that several modules make the same way.
#pragma once

#include "core/rvalue.h"

// A real, an int32, an int64 or a bool: the kinds that read as a number.
inline bool RValue_IsNumeric(const RValue& value) {
    switch (value.Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64:
        case kValueBool:
            return true;
        default:
            return false;
    }
}
