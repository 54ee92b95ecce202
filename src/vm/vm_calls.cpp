#include "vm/vm_calls.h"

#include <cstring>
#include <memory>

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/value_kinds.h"
#include "core/variable_names.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/stack_items.h"

namespace {

using namespace vm_stack;

constexpr int kItem = 16;

bool Unwinding() {
    return g_PendingException.pending && g_PendingException.unwinding;
}

void ReleaseItem(uint8_t* p) {
    RValue v = LoadValue(p);
    RValue_Free(&v);
    StoreUndefined(p);
}

// The arguments' references released and the result in the last slot (pushed when none).
uint8_t* PlaceResult(uint8_t* sp, int argc, const RValue& result) {
    for (int i = 0; i < argc; ++i) ReleaseItem(sp + i * kItem);
    uint8_t* at = argc > 0 ? sp + (argc - 1) * kItem : sp - kItem;
    StoreValue(at, result);
    return at;
}

// A property's slot id, looked up again only when the name map has changed.
struct CachedSlot {
    const char* name;
    uint32_t version = ~0u;
    int32_t id = -1;
    int32_t Get() {
        const uint32_t now = Variable_NameMapVersion();
        if (now != version) {
            id = Variable_FindOrAddSlot(name);
            version = Variable_NameMapVersion();
        }
        return id;
    }
};
CachedSlot g_lengthSlot{"length"};
CachedSlot g_boundArgsSlot{"[[BoundArgs]]"};
int32_t LengthSlot() {
    return g_lengthSlot.Get();
}
int32_t BoundArgsSlot() {
    return g_boundArgsSlot.Get();
}

bool IsMethod(const RValue& v) {
    return v.Kind() == kValueStruct && v.obj && v.obj->m_kind == kObjectMethod;
}

// The callee's self: the bound self when a struct, else the self value (a struct, or a number
// through the instance lookup; a pointer is never taken as an object).
CInstance* ChooseSelf(const CScriptRef* method, const RValue& self_value, VMActivation* a,
                      bool report_missing) {
    if (method->m_boundSelf.Kind() == kValueStruct && method->m_boundSelf.obj)
        return reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
    if (self_value.Kind() == kValueStruct && self_value.obj)
        return reinterpret_cast<CInstance*>(self_value.obj);
    if (RValue_IsNumeric(self_value)) {
        const int32_t target = RValue_ToInt32(&self_value);
        if (CInstance* found = Instance_GetFirstOfTarget(a->self, a->other, target)) return found;
        if (report_missing) Runtime_Error("Unable to get object for index %d\n", target);
    }
    return a->self;
}

// Room below the stack pointer for `bytes` more, else the run ends.
bool HasRoom(VMActivation* a, const uint8_t* sp, uint64_t bytes) {
    if (static_cast<uint64_t>(sp - a->stack) >= bytes + kVMStackMargin) return true;
    VM_Error(a, "%s: the value stack has no room for the call's arguments", a->name);
    return false;
}

uint8_t* CallScriptMethod(CScriptRef* method, const RValue& self_value, int argc, uint8_t* args,
                          VMActivation* a) {
    CCode* code = method->m_script->GetCode();
    const int32_t flags = code ? code->m_flags : 0;
    CInstance* self = ChooseSelf(method, self_value, a, false);
    const bool bound = method->m_boundSelf.Kind() == kValueStruct && method->m_boundSelf.obj;
    // Bound arguments and a declared length are properties: a method without any has neither.
    const bool has_properties = method->m_map != nullptr;
    if (bound && has_properties) {
        const RValue* extra = method->FindSlot(BoundArgsSlot());
        if (extra && extra->Kind() == kValueArray && extra->arr && extra->arr->m_length > 0) {
            const int n = extra->arr->m_length;
            if (!HasRoom(a, args, static_cast<uint64_t>(n) * kItem)) return args;
            args -= static_cast<size_t>(n) * kItem;
            for (int i = 0; i < n; ++i) {
                RValue copy;
                RValue_CopyConstruct(&copy, extra->arr->m_items + i);
                StoreValue(args + i * kItem, copy);
            }
            argc += n;
        }
    }
    if (const RValue* length = has_properties ? method->FindSlot(LengthSlot()) : nullptr;
        length && RValue_IsNumeric(*length)) {
        const double declared = RValue_ToReal(length);
        if (declared > argc && declared < 1e6) {
            const int n = static_cast<int>(declared);
            const uint64_t padding = static_cast<uint64_t>(n - argc) * kItem;
            if (!HasRoom(a, args, padding)) return args;
            std::memmove(args - padding, args, static_cast<size_t>(argc) * kItem);
            args -= padding;
            for (int i = argc; i < n; ++i) StoreUndefined(args + i * kItem);
            argc = n;
        }
    }
    HbObjectBase* locals = nullptr;
    if (!(flags & 4)) {
        locals = CreateLocalsObject(Variable_MaxLocals());
        if (method->m_scope.Kind() == kValueStruct && method->m_scope.obj)
            Struct_SetPrototype(locals, method->m_scope.obj);
    }
    const int32_t depth = a->depth;
    uint8_t* sp = VM_CallScript(method->m_script, argc, args, a, locals);
    if (a->depth == depth) {
        // Nothing was called: the locals were never handed on.
        if (locals) HbObjectBase::FreeObject(locals, true);
        return sp;
    }
    if (locals && !(flags & 2)) a->localsBorrowed = 0;
    a->self = self;
    CurrentArrayOwner = reinterpret_cast<int64_t>(self);
    return sp;
}

uint8_t* CallNativeMethod(CScriptRef* method, const RValue& self_value, int argc, uint8_t* args,
                          VMActivation* a) {
    CInstance* self = ChooseSelf(method, self_value, a, true);
    RValue result = RValue_Undefined();
    {
        // A raise leaves the arguments dead: a handler resumes above them, or the run ends.
        struct ReleaseOnRaise {
            uint8_t* args;
            int argc;
            bool armed = true;
            ~ReleaseOnRaise() {
                if (armed || Unwinding())
                    for (int i = 0; i < argc; ++i) ReleaseItem(args + i * kItem);
            }
        } release{args, argc};
        // The handler sees aligned values; what it writes goes back to the stack.
        std::unique_ptr<RValue[]> values(new RValue[argc > 0 ? argc : 1]);
        if (argc > 0) std::memcpy(static_cast<void*>(values.get()), args, static_cast<size_t>(argc) * kItem);
        struct Restore {
            VMActivation* a;
            ~Restore() { g_VMCurrentActivation = a; }
        } restore{a};
        GCRootScope root(nullptr);
        if (method->m_builtin) {
            method->m_builtin(result, self, a->other, argc, values.get());
        } else {
            std::unique_ptr<RValue*[]> pointers(new RValue*[argc > 0 ? argc : 1]);
            for (int i = 0; i < argc; ++i) pointers[i] = &values[i];
            method->m_function(self, a->other, result, argc, pointers.get());
        }
        if (argc > 0) std::memcpy(args, static_cast<void*>(values.get()), static_cast<size_t>(argc) * kItem);
        release.armed = false;
    }
    if (Unwinding()) {
        RValue_Free(&result);
        return args;
    }
    return PlaceResult(args, argc, result);
}

// No callee: the error, and undefined in the result's place.
uint8_t* InvalidCallee(const RValue& callee, int argc, uint8_t* args) {
    if (callee.Kind() == kValueUnset)
        JS_ThrowReferenceError("Invalid callv target");
    else if (!VMBadRefsSwitch())
        JS_ThrowTypeError("Invalid callv target #2");
    return PlaceResult(args, argc, RValue_Undefined());
}

}  // namespace

uint8_t* DoCallValue(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int argc = VMOpcode{word}.Immediate();
    uint8_t* const args = sp + 2 * kItem;
    // The callee and self items go with the call whatever becomes of it; a counted kind (a string
    // or an array given as either) is given back here, after its last use. Read from the stack
    // once, straight into their holder: a second copy of a value held in two words stalls.
    struct ReleasePopped {
        RValue callee, self;
        ~ReleasePopped() {
            RValue_Free(&callee);
            RValue_Free(&self);
        }
    } popped{LoadValue(sp), LoadValue(sp + kItem)};
    const RValue& callee = popped.callee;
    const RValue& self_value = popped.self;
    RValue made = RValue_Undefined();
    struct ReleaseMade {
        RValue* value;
        ~ReleaseMade() { RValue_Free(value); }
    } release{&made};
    const RValue* function = &callee;
    if (RValue_IsNumeric(callee)) {
        const int32_t id = RValue_ToInt32(&callee);
        const bool builtin = id >= 0 && id < g_BuiltinTable.count;
        const bool script = id >= kFirstScriptId && Script_Exists(id);
        if (!builtin && !script) {
            Runtime_Error("attempting to call invalid function with script index %d", id);
            return InvalidCallee(callee, argc, args);
        }
        RValue method_args[2] = {RValue_Undefined(), RValue_Real(id)};
        Method_Builtin(made, nullptr, nullptr, 2, method_args);
        function = &made;
    }
    if (!IsMethod(*function)) return InvalidCallee(callee, argc, args);
    auto* method = static_cast<CScriptRef*>(function->obj);
    if (method->m_script) return CallScriptMethod(method, self_value, argc, args, a);
    if (method->m_builtin || method->m_function) return CallNativeMethod(method, self_value, argc, args, a);
    JS_ThrowTypeError("Invalid callv target #1");
    return PlaceResult(args, argc, RValue_Undefined());
}
