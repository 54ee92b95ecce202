#include "core/function_object.h"

#include "core/script_ref.h"

namespace {

// Interim: a method object with a compiled function is called with self as self and other.
int CallCompiledMethod(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args) {
    if (!callee || callee->Kind() != kValueStruct || !callee->obj || callee->obj->m_kind != kObjectMethod)
        return 1;
    auto* method = static_cast<CScriptRef*>(callee->obj);
    if (!method->m_function) return 1;
    constexpr int kMaxArgs = 16;
    RValue* pointers[kMaxArgs];
    const int count = argc < 0 ? 0 : (argc > kMaxArgs ? kMaxArgs : argc);
    for (int i = 0; i < count; ++i) pointers[i] = &args[i];
    method->m_function(self, self, *result, count, pointers);
    return 0;
}

}  // namespace

int (*JS_CallValue)(CInstance*, RValue*, RValue*, int, RValue*) = CallCompiledMethod;
