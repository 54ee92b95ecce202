// Calls a built-in handler directly the way the built-in table does: the argument array padded
// with undefined values, the caller's own count, the result undefined before the call.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/rvalue.h"

namespace gfx_test {

// One argument: a number or a text.
struct Arg {
    Arg(double number) : isText(false), number(number) {}
    Arg(int number) : isText(false), number(number) {}
    Arg(const char* text) : isText(true), text(text) {}
    bool isText;
    double number = 0;
    std::string text;
};

// The result value; a string result is not expected from these handlers.
inline RValue CallBuiltin(BuiltinHandler handler, std::initializer_list<Arg> args) {
    std::vector<RValue> values(args.size() + 16, RValue_Undefined());
    size_t i = 0;
    for (const Arg& a : args) {
        if (a.isText)
            RValue_InitString(&values[i], a.text.c_str());
        else
            values[i] = RValue_Real(a.number);
        ++i;
    }
    RValue result = RValue_Undefined();
    struct Release {
        std::vector<RValue>& values;
        ~Release() {
            for (RValue& v : values) RValue_Free(&v);
        }
    } release{values};
    handler(result, nullptr, nullptr, static_cast<int>(args.size()), values.data());
    return result;
}

inline double Real(const RValue& value) {
    return value.Kind() == kValueNumber ? value.real : -12345.0;
}

}  // namespace gfx_test
