#include "core/js_conversions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/number_text.h"

namespace {

bool IsNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

double ParseNumberText(const char* text) {
    while (IsNumberSpace(*text)) ++text;
    if (*text == '\0') return 0.0;
    const char c = *text;
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text) return std::numeric_limits<double>::quiet_NaN();
    while (IsNumberSpace(*end)) ++end;
    return *end == '\0' ? number : std::numeric_limits<double>::quiet_NaN();
}

void SetNumber(RValue* out, double number) {
    RValue_Free(out);
    out->real = number;
    out->flags = 0;
    out->kind = kValueNumber;
}

}  // namespace

int JS_ToNumber(RValue* out, const RValue* value, bool) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            SetNumber(out, value->real);
            return kJSConverted;
        case kValueInt32:
            SetNumber(out, value->v32);
            return kJSConverted;
        case kValueInt64:
            SetNumber(out, static_cast<double>(value->v64));
            return kJSConverted;
        case kValueUndefined:
        case kValueNull:
            SetNumber(out, 0.0);
            return kJSConverted;
        case kValueString:
            SetNumber(out, ParseNumberText(RValue_StringText(value)));
            return kJSConverted;
        case kValueStruct:
            return kJSFailed;
        default:
            return kJSConverted;
    }
}

int JS_ToString(RValue* out, const RValue* value) {
    char text[256];
    const char* result = "[[unknown]]";
    switch (value->Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64: {
            double number = value->Kind() == kValueNumber  ? value->real
                            : value->Kind() == kValueInt32 ? value->v32
                                                           : static_cast<double>(value->v64);
            if (number == 0.0) number = 0.0;  // -0 prints as 0
            result = Number_FormatShortest(text, &number, 0, sizeof text) ? text : "NaN";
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
        case kValueStruct:
            return kJSFailed;
        default:
            break;
    }
    RValue_AssignString(out, result);
    return kJSConverted;
}
