// Values for the data tests: builders for every kind, a holder that releases what it holds, and
// the error and console catchers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/gc_object_container.h"
#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"

namespace data_test {

inline RValue Real(double x) {
    return RValue_Real(x);
}
inline RValue Of(uint32_t kind, int64_t bits) {
    RValue v;
    v.v64 = bits;
    v.flags = 0;
    v.kind = kind;
    return v;
}
inline RValue Int32(int32_t x) {
    RValue v = Of(kValueInt32, 0);
    v.v32 = x;
    return v;
}
inline RValue Int64(int64_t x) {
    return Of(kValueInt64, x);
}
inline RValue Bool(bool b) {
    RValue v = Real(b ? 1.0 : 0.0);
    v.kind = kValueBool;
    return v;
}
inline RValue Undefined() {
    return RValue_Undefined();
}
inline RValue Unset() {
    return RValue_Unset();
}
inline RValue Ptr(void* p) {
    RValue v = Of(kValuePtr, 0);
    v.ptr = p;
    return v;
}

// Owns one counted value (string, array) and releases it at the end of the scope.
class Held {
public:
    explicit Held(RValue v) : value(v) {}
    ~Held() { RValue_Free(&value); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    operator const RValue&() const { return value; }
    const RValue* operator&() const { return &value; }
    RValue value;
};

inline RValue String(const char* text) {
    RValue v = Of(kValueString, 0);
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
}

// An array value (one reference) holding copies of the elements.
inline RValue Array(std::initializer_list<RValue> elements) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->Resize(static_cast<int64_t>(elements.size()));
    int i = 0;
    for (const RValue& e : elements) RValue_CopyConstruct(array->ElementAt(i++), &e);
    RValue v = Of(kValueArray, 0);
    v.arr = array;
    return v;
}

inline RValue Struct() {
    RValue v = Of(kValueStruct, 0);
    RValue_NewStruct(&v);
    return v;
}

// The global object container, created once for the suite.
inline void EnsureCollectorGlobals() {
    if (g_pObjectContainer) return;
    GC_CreateGlobals(0, 0);
    GC_SetCurrentGeneration(0);
}

inline bool IsGlobalObject(HbObjectBase* obj) {
    return g_pObjectContainer && g_pObjectContainer->m_objects->Find(obj) != nullptr;
}

// The message of the script error a call raised; "" when it raised none.
template <typename F>
std::string ErrorOf(F&& call) {
    try {
        call();
    } catch (HbTSKException& exception) {
        return exception.Message();
    }
    return "";
}

// Runs a call with script errors suppressed; true when it raised one.
template <typename F>
bool RaisedSuppressed(F&& call) {
    const bool suppressed = g_RuntimeErrorsSuppressed;
    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;
    call();
    const bool raised = g_RuntimeErrorFlag;
    g_RuntimeErrorsSuppressed = suppressed;
    g_RuntimeErrorFlag = false;
    return raised;
}

// What a call printed on the debug console.
template <typename F>
std::string ConsoleOf(F&& call) {
    ::testing::internal::CaptureStdout();
    call();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace data_test
