/*
 * Builds the method values of compiled code and the structs around them. RValue_NewMethod makes a
 * method object, puts it under the shared prototype and takes its name, statics and constructor
 * flag from the script found by its function. The "toString" of that prototype leads back to
 * ScriptRef_ToString, which prints the name stored on the method. The shared prototype is held in
 * two file-wide variables and is tied to the object container that was current when it was made.
 */
#include "core/script_objects.h"

#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "core/script_ref.h"
#include "core/struct_text.h"

namespace {

HbObjectBase* g_sharedPrototype = nullptr;
// The container that pins it: a game that ends releases its container and the prototype may be
// collected, so one pinned by an older container is never handed out again.
GCObjectContainer* g_sharedPrototypeKeeper = nullptr;

// The receiver arrives as a CInstance pointer, so its kind is checked before the cast to
// CScriptRef. A null receiver or one of another kind is passed on as null and prints "function".
RValue& ScriptRefToStringBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    auto* obj = reinterpret_cast<HbObjectBase*>(self);
    ScriptRef_ToString(&result,
                       obj && obj->m_kind == kObjectMethod ? static_cast<CScriptRef*>(obj) : nullptr);
    return result;
}

HbObjectBase* NewPrototype(CompiledScriptFunction to_string) {
    HbObjectBase* prototype = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    prototype->m_className = "[[Method]]";
    prototype->m_flags |= kObjectExtensible;
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    auto* function = new CScriptRef(0, kValueUnset);
    function->m_function = to_string;
    prototype->DefineObject("toString", function, 0);
    // Pinned because a plain C++ pointer such as g_sharedPrototype does not keep an object alive
    // for the collector.
    GC_AddGlobalObject(prototype);
    return prototype;
}

}  // namespace

void RValue_NewScriptRef(RValue* value) {
    value->obj = new CScriptRef(0, kValueUnset);
    value->kind = kValueStruct;
}

// What value held before is overwritten, not released, so the caller must pass one that owns
// nothing.
void RValue_NewMethod(RValue* value, CompiledScriptFunction function, CInstance* bound_self) {
    auto* method = new CScriptRef(0, kValueUnset);
    value->obj = method;
    value->kind = kValueStruct;
    method->m_prototype = Method_CreateSharedPrototype();
    if (bound_self) {
        auto* self_obj = reinterpret_cast<HbObjectBase*>(bound_self);
        method->m_boundSelf.obj = self_obj;
        method->m_boundSelf.flags = 0;
        method->m_boundSelf.kind = kValueStruct;
        GC_WriteBarrier(method, self_obj);
    }
    method->m_function = function;
    // A function that no script has leaves the method without name, statics and constructor flag.
    // Otherwise the top bit of the code index decides: 0x80000005 makes a constructor, 5 does not.
    if (CScript* script = Script_FindByFunction(function)) {
        if (static_cast<uint32_t>(script->m_codeIndex) & 0x80000000u) method->m_flags |= kObjectIsConstructor;
        method->m_static = script->GetStatic();
        method->m_name = script->m_name;
    }
}

// The flag decides, not the name: a class name assigned directly to m_className, as NewPrototype
// does, can still be replaced once here.
void Struct_SetClassName(HbObjectBase* obj, const char* name) {
    if (!obj || (obj->m_flags & kObjectClassNameSet)) return;
    obj->m_className = name;
    obj->m_flags |= kObjectClassNameSet;
}

HbObjectBase* Struct_GetPrototype(HbObjectBase* obj) {
    return obj ? obj->m_prototype : nullptr;
}

void Struct_SetPrototype(HbObjectBase* obj, HbObjectBase* prototype) {
    if (!obj) return;
    obj->m_prototype = prototype;
    if (prototype) GC_WriteBarrier(obj, prototype);
}

HbObjectBase* CreateMethodPrototype() {
    return NewPrototype(Struct_ToText);
}

void ScriptRef_ToString(RValue* result, const CScriptRef* method) {
    RValue_Free(result);
    if (method && method->m_name && *method->m_name) {
        char* text = String_Concat("function ", method->m_name);
        RValue_InitString(result, text);
        MemoryManager::Free(text);
    } else {
        RValue_InitString(result, "function");
    }
}

HbObjectBase* CreateLocalsObject(int32_t slot_count) {
    HbObjectBase* locals = HbObjectBase::Alloc(slot_count, kValueUnset, kObjectStruct, true);
    locals->m_className = "Locals";
    return locals;
}

HbObjectBase* Method_SharedPrototype() {
    return g_sharedPrototype;
}

HbObjectBase* Method_CreateSharedPrototype() {
    // After a change of container the old pointer is dropped without being touched, and a new
    // prototype is pinned.
    if (!g_sharedPrototype || g_sharedPrototypeKeeper != g_pObjectContainer) {
        g_sharedPrototype = NewPrototype(ScriptRefToStringBody);
        g_sharedPrototypeKeeper = g_pObjectContainer;
    }
    return g_sharedPrototype;
}

// The keeper can stay as it is, since a null prototype alone makes the next create call build a
// new one.
void Method_ReleaseSharedPrototype() {
    GC_RemoveGlobalObject(g_sharedPrototype);
    g_sharedPrototype = nullptr;
}
