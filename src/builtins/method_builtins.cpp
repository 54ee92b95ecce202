#include "builtins/method_builtins.h"

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/gc_roots.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/with_iterator.h"

namespace {

// The object to bind, null for none; false after an error.
bool BoundSelf(const RValue& target, CInstance* self, CInstance* other, CInstance** bound) {
    *bound = nullptr;
    const uint32_t kind = target.Kind();
    if (kind == kValueUndefined || kind == kValueUnset) return true;
    if (kind == kValueStruct) {
        *bound = reinterpret_cast<CInstance*>(target.obj);
        return true;
    }
    // -16 names no instance and binds nothing.
    if (RValue_ToInt32(&target) == -16) return true;
    WithIterator it;
    CInstance* first_self = self;
    CInstance* first_other = other;
    const int32_t count = WithIterator_Begin(&it, &first_self, &first_other, &target);
    if (count > 0) *bound = first_self;
    WithIterator_End(&it, &first_self, &first_other);
    if (count <= 0) {
        Runtime_Error("Unable to find instance for id %d", RValue_ToInt32(&target));
        return false;
    }
    return true;
}

void Bind(CScriptRef* method, CInstance* bound) {
    if (!bound) return;
    auto* obj = reinterpret_cast<HbObjectBase*>(bound);
    method->m_boundSelf.obj = obj;
    method->m_boundSelf.flags = 0;
    method->m_boundSelf.kind = kValueStruct;
    GC_WriteBarrier(method, obj);
}

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    if (argc < 2) return;
    CInstance* bound = nullptr;
    if (!BoundSelf(args[0], self, other, &bound)) return;
    const RValue& function = args[1];
    if (function.Kind() == kValueStruct && function.obj && function.obj->m_kind == kObjectMethod) {
        const auto* source = static_cast<const CScriptRef*>(function.obj);
        RValue_NewScriptRef(&result);
        auto* method = static_cast<CScriptRef*>(result.obj);
        method->m_script = source->m_script;
        method->m_function = source->m_function;
        method->m_builtin = source->m_builtin;
        method->m_static = source->m_static;
        method->m_name = source->m_name;
        method->m_flags |= source->m_flags & kObjectIsConstructor;
        method->m_className = "method";
        method->m_prototype = Method_CreateSharedPrototype();
        Bind(method, bound);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    if (id >= 0 && id < g_BuiltinTable.count) {
        RValue_NewScriptRef(&result);
        auto* method = static_cast<CScriptRef*>(result.obj);
        method->m_builtin = g_BuiltinTable.entries[id].handler;
        method->m_name = g_BuiltinTable.entries[id].name;
        method->m_className = "method";
        method->m_prototype = Method_CreateSharedPrototype();
        Bind(method, bound);
        return;
    }
    CScript* script = Script_Data(id >= kFirstScriptId ? id - kFirstScriptId : id);
    if (!script) return;
    auto* function_pointer =
        script->m_entry ? reinterpret_cast<CompiledScriptFunction>(script->m_entry->function) : nullptr;
    RValue_NewMethod(&result, function_pointer, bound);
    auto* method = static_cast<CScriptRef*>(result.obj);
    method->m_className = "method";
    method->m_static = script->GetStatic();
    method->m_name = script->m_name;
    if (script->IsConstructor()) method->m_flags |= kObjectIsConstructor;
}
