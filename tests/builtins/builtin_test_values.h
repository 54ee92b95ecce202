// Values that own what they hold, and calls of registered built-ins by name through Builtin_Call
// (so the running name, the argument padding and the many-argument path are the real ones).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/math_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/ref_array.h"
#include "core/rvalue.h"
#include "core/value_operators.h"

class V {
public:
    V(double x) : value_(RValue_Real(x)) {}  // NOLINT: numbers read as values in tables
    V(int x) : value_(RValue_Real(x)) {}     // NOLINT
    V(const char* text) {                    // NOLINT
        value_.flags = 0;
        RValue_InitString(&value_, text);
    }
    V(const std::string& text) {  // NOLINT: texts with zero-free bytes of any kind
        value_.flags = 0;
        RValue_InitString(&value_, text.c_str());
    }
    V(const V& other) { RValue_CopyConstruct(&value_, &other.value_); }
    V& operator=(const V& other) {
        value_ = other.value_;
        return *this;
    }
    ~V() { RValue_Free(&value_); }
    static V Undefined() { return V(RValue_Undefined()); }
    static V Of(const RValue& value) { return V(value); }

    RValue& Raw() { return value_; }
    const RValue& Raw() const { return value_; }
    bool IsNumber() const { return value_.Kind() == kValueNumber; }
    bool IsString() const { return value_.Kind() == kValueString; }
    double Real() const { return value_.real; }
    std::string Text() const { return RValue_StringText(&value_); }

private:
    explicit V(const RValue& value) { RValue_CopyConstruct(&value_, &value); }
    RValue value_;
};

inline void PrintTo(const V& v, std::ostream* out) {
    if (v.IsString())
        *out << '"' << v.Text() << '"';
    else if (v.IsNumber())
        *out << v.Real();
    else
        *out << "kind " << v.Raw().Kind();
}

// Same kind and value; NaN equals NaN.
inline bool SameValue(const V& a, const V& b) {
    if (a.Raw().Kind() != b.Raw().Kind()) return false;
    if (a.IsString()) return a.Text() == b.Text();
    if (a.IsNumber()) return a.Real() == b.Real() || (std::isnan(a.Real()) && std::isnan(b.Real()));
    return a.Raw().v64 == b.Raw().v64;
}

// A script array holding copies of the values.
inline V ValueArray(const std::vector<V>& items) {
    RValue result = RValue_Undefined();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->IncRef();
    result.arr = array;
    result.kind = kValueArray;
    array->Resize(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        RValue_CopyConstruct(array->ElementAt(static_cast<int32_t>(i)), &items[i].Raw());
    V held = V::Of(result);
    RValue_Free(&result);
    return held;
}

inline V CallArgs(const char* name, const std::vector<V>& args) {
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (const V& a : args) pointers.push_back(const_cast<RValue*>(&a.Raw()));
    V result = V::Undefined();
    Builtin_Call(nullptr, nullptr, result.Raw(), static_cast<int>(pointers.size()), id, pointers.data());
    return result;
}

inline V Call(const char* name, std::initializer_list<V> args = {}) {
    return CallArgs(name, std::vector<V>(args));
}

// One call and the value it should give.
struct CallCase {
    const char* name;
    std::vector<V> args;
    V expected;
};

// The family registered and the epsilon at its start value around each test.
class MathFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMathFunctions();
        Math_SetEpsilon(0.00001);
    }
    void TearDown() override {
        Math_SetEpsilon(0.00001);
        Builtin_ClearTable();
    }

    static void ExpectCalls(const std::vector<CallCase>& cases) {
        for (const CallCase& c : cases) {
            const V got = CallArgs(c.name, c.args);
            std::string shown;
            for (const V& a : c.args) shown += ::testing::PrintToString(a) + " ";
            EXPECT_TRUE(SameValue(got, c.expected))
                << c.name << "(" << shown << ") gave " << ::testing::PrintToString(got) << ", expected "
                << ::testing::PrintToString(c.expected);
        }
    }
};
