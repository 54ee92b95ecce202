// Calls the "3D.." built-ins by name through the built-in table, with numbers and arrays of
// numbers as arguments, the way compiled code calls them (Builtin_Call pads and names the call).
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "gfx/matrix_light_builtins.h"

namespace gfx_test {

// The table index of the first entry Init3DFunctions made; it registers once per process.
inline int32_t First3DBuiltin() {
    static const int32_t first = [] {
        const int32_t count = g_BuiltinTable.count;
        Init3DFunctions();
        return count;
    }();
    return first;
}

inline int32_t Builtin3D(const char* name) {
    const int32_t first = First3DBuiltin();
    for (int32_t i = first; i < g_BuiltinTable.count; ++i)
        if (std::strcmp(g_BuiltinTable.entries[i].name, name) == 0) return i;
    return -1;
}

// An owned value: a number or a new array of numbers.
struct Value {
    Value(double number) : value(RValue_Real(number)) {}
    Value(std::initializer_list<double> reals) : Value(std::vector<double>(reals)) {}
    explicit Value(const std::vector<double>& reals) : value(RValue_Undefined()) {
        RValue_CreateRealArrayFrom(&value, static_cast<int>(reals.size()), reals.data());
    }
    explicit Value(const RValue& copy) : value(RValue_Undefined()) { value = copy; }
    Value(const Value& other) : value(RValue_Undefined()) { value = other.value; }
    Value& operator=(const Value&) = delete;
    ~Value() { RValue_Free(&value); }
    RValue value;
};

// The result of the call; the argument values stay owned by the caller.
template <typename Values>
Value CallWith(const char* name, const Values& args) {
    std::vector<RValue*> pointers;
    for (const Value& a : args) pointers.push_back(const_cast<RValue*>(&a.value));
    RValue result = RValue_Undefined();
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Builtin3D(name),
                 pointers.data());
    Value out(result);
    RValue_Free(&result);
    return out;
}

inline Value Call(const char* name, std::initializer_list<Value> args = {}) {
    return CallWith(name, args);
}

inline double Number(const Value& v) {
    return v.value.Kind() == kValueNumber ? v.value.real : -12345.0;
}

// The elements of an array result; empty for anything else.
inline std::vector<double> Reals(const Value& v) {
    std::vector<double> out;
    if (v.value.Kind() != kValueArray || !v.value.arr) return out;
    for (int i = 0; i < v.value.arr->Length(); ++i) out.push_back(v.value.arr->m_items[i].real);
    return out;
}

}  // namespace gfx_test
