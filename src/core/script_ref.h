// Method objects (kind 3): a callable, either an interpreted script, a wrapped built-in or a
// compiled function, with its captured scope, bound self and the statics of its script. Calling
// and constructing them belong to the call machinery; the collector frees them at once.
#pragma once

#include "core/object_base.h"

class CScript;
class CScriptRef;

// instanceof: 0 no, 1 yes, 2 the function has no prototype object.
using FunctionHasInstanceHook = int (*)(CScriptRef* function, const RValue* value);

class CScriptRef : public HbObjectBase {
public:
    // Every extra field zero, both values unset; entered in the GC slot table.
    CScriptRef(int32_t slot_count, uint32_t initial_slot_kind);
    ~CScriptRef() override;

    // The base marking of what it holds, then the scope, the bound self and the static object.
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;

    void* m_reserved = nullptr;
    CScript* m_script = nullptr;  // bytecode script of an interpreted function
    BuiltinHandler m_builtin = nullptr;
    CompiledScriptFunction m_function = nullptr;
    RValue m_scope;
    RValue m_boundSelf;  // a struct reference, or unset
    HbObjectBase* m_static = nullptr;
    FunctionHasInstanceHook m_hasInstance = nullptr;  // hooks of function objects (instanceof, new)
    BuiltinHandler m_construct = nullptr;
    const char* m_name = nullptr;  // shown by ScriptRef_ToString; not owned
};
