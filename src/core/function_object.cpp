#include "core/function_object.h"

#include <memory>

#include "core/gc_roots.h"
#include "core/script_ref.h"

namespace {

int CallFunctionValue(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args) {
    if (callee->Kind() != kValueStruct || !JS_IsFunctionObject(callee->obj)) return 1;
    return JS_CallFunctionObject(self, self, result, callee->obj, argc, args);
}

// The function object in slot `index` of the accessor pair the value holds; null when none.
const CScriptRef* AccessorSlot(const RValue* accessor, int index) {
    if (accessor->Kind() != kValueStruct && accessor->Kind() != kValueAccessor) return nullptr;
    const HbObjectBase* pair = accessor->obj;
    if (!pair || pair->m_kind != kObjectAccessorPair || !pair->m_slots || pair->m_slotCount <= index)
        return nullptr;
    const RValue& slot = pair->m_slots[index];
    if (slot.Kind() == kValueUnset || slot.Kind() == kValueUndefined || !JS_IsFunctionObject(slot.obj))
        return nullptr;
    return static_cast<const CScriptRef*>(slot.obj);
}

}  // namespace

int (*JS_CallValue)(CInstance*, RValue*, RValue*, int, RValue*) = CallFunctionValue;

int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function, int argc,
                          RValue* args) {
    if (!JS_IsFunctionObject(function)) return 0;
    auto* script_ref = static_cast<CScriptRef*>(function);
    if (script_ref->m_boundSelf.Kind() == kValueStruct && script_ref->m_boundSelf.obj)
        self = reinterpret_cast<CInstance*>(script_ref->m_boundSelf.obj);
    // Self stays on the root stack for the call, also when it raises.
    struct RootScope {
        explicit RootScope(CInstance* obj) { GCRoot_Push(reinterpret_cast<HbObjectBase*>(obj)); }
        ~RootScope() { GCRoot_Pop(1); }
    };
    if (script_ref->m_builtin) {
        RootScope root(self);
        script_ref->m_builtin(*result, self, other, argc, args);
    } else if (script_ref->m_function) {
        RootScope root(self);
        RValue* small[8];
        std::unique_ptr<RValue*[]> large(argc > 8 ? new RValue*[argc] : nullptr);
        RValue** pointers = large ? large.get() : small;
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        script_ref->m_function(self, other, *result, argc, pointers);
    }
    return 0;
}

void JS_CallGetter(CInstance* self, RValue* result, const RValue* accessor) {
    const CScriptRef* getter = AccessorSlot(accessor, 0);
    if (!getter) {
        RValue_Free(result);
        RValue_MakeUndefined(result);
        return;
    }
    if (getter->m_builtin) getter->m_builtin(*result, self, self, 0, nullptr);
}

void JS_CallSetter(CInstance* self, RValue* value, const RValue* accessor) {
    const CScriptRef* setter = AccessorSlot(accessor, 1);
    if (!setter || !setter->m_builtin) return;
    RValue scratch = RValue_Undefined();
    try {
        setter->m_builtin(scratch, self, self, 1, value);
    } catch (...) {
        RValue_Free(&scratch);
        throw;
    }
    RValue_Free(&scratch);
}
