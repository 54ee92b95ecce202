/*
 * Calls function objects and builds the objects such calls need. A general call that is not run
 * inline reaches JS_CallFunctionObjectSlow, which settles self and picks the script, the native
 * handler or the compiled function; getters and setters take their function out of an accessor
 * pair instead. Scripts from both paths meet in CallInterpreted, which prepares locals and
 * arguments for VM_Execute and tears them down afterwards. JS_CreateArgumentsObject and
 * JS_CreateNativeAccessor root their new object before they allocate what hangs from it.
 */
#include "core/function_object.h"

#include <cstring>
#include <memory>

#include "core/code_object.h"
#include "core/conversions.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/variable_names.h"

namespace {

constexpr uint32_t kArgumentsFlags = kPropertyConfigurable | kPropertyWritable;

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

int CallFunctionValue(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args) {
    if (callee->Kind() != kValueStruct || !JS_IsFunctionObject(callee->obj)) return 1;
    return JS_CallFunctionObject(self, self, result, callee->obj, argc, args);
}

// The declared argument count: the "length" property through the prototype chain.
int32_t DeclaredLength(HbObjectBase* function) {
    RValue length = RValue_Unset();
    JS_Get(function, &length, "length");
    const uint32_t kind = length.Kind();
    int32_t count = 0;
    // Other kinds, such as an unset or text "length", count as 0, and so does a negative number.
    if (kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64 || kind == kValueBool)
        count = static_cast<int32_t>(RValue_ToReal(&length));
    RValue_Free(&length);
    return count > 0 ? count : 0;
}

// Runs an interpreted function: a locals object (freed at once unless the code keeps it), the
// arguments padded to the declared count when `pad`, and an "Arguments" object when the code
// asks for one.
void CallInterpreted(CScriptRef* function, CInstance* self, CInstance* other, RValue* result, int argc,
                     RValue* args, bool pad) {
    CCode* code = function->m_script->GetCode();
    const int32_t code_flags = code ? code->m_flags : 0;
    HbObjectBase* locals = CreateLocalsObject(Variable_InstanceNameCount());
    // With the scope as prototype, a lookup that follows the chain goes on from the locals to the
    // enclosing scope.
    if (function->m_scope.Kind() == kValueStruct && function->m_scope.obj)
        Struct_SetPrototype(locals, function->m_scope.obj);
    int n = argc;
    RValue* values = args;
    RValue* padded = nullptr;
    if (pad) {
        const int32_t declared = DeclaredLength(function);
        // The count is only ever raised: with 2 declared and 5 passed, n stays 5 and the caller's
        // array is used directly. With 3 declared and 1 passed, n becomes 3, slot 0 is copied and
        // slots 1 and 2 become undefined.
        if (declared > n) n = declared;
        if (argc < n) {
            padded =
                static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * n, __FILE__, __LINE__, false));
            // Uncounted copies: the caller's values keep their references.
            if (argc > 0) std::memcpy(static_cast<void*>(padded), args, sizeof(RValue) * argc);
            for (int i = argc; i < n; ++i) RValue_MakeUndefined(&padded[i]);
            values = padded;
        }
    }
    // A destructor does the clean-up so that it also happens when the code raises or when there is
    // no code to run. The padded block is freed without releasing its values, because they are
    // uncounted copies; releasing them would drop references the caller still holds.
    struct Cleanup {
        RValue* padded;
        HbObjectBase* locals;
        bool keep;
        RValue arguments;
        ~Cleanup() {
            MemoryManager::Free(padded);
            RValue_Free(&arguments);
            if (!keep) HbObjectBase::FreeObject(locals, true);
        }
    } cleanup{padded, locals, (code_flags & (kCodeUsesArguments | kCodeKeepsLocals)) != 0, RValue_Unset()};
    HbObjectBase* arguments = nullptr;
    if (code_flags & kCodeUsesArguments) {
        JS_CreateArgumentsObject(&cleanup.arguments, function, n, values, false);
        arguments = cleanup.arguments.obj;
    }
    if (!code) return;
    const ProfilerSection marker(code->m_index, kProfilerCode);
    VM_Execute(code, self, other, result, locals, n, values, 0, arguments);
}

// The function object in slot `index` of the accessor pair the value holds; null when none.
CScriptRef* AccessorSlot(const RValue* accessor, int index) {
    // Both kinds occur: JS_CreateNativeAccessor hands out its pair as a struct value, while other
    // holders may mark it as an accessor.
    if (accessor->Kind() != kValueStruct && accessor->Kind() != kValueAccessor) return nullptr;
    HbObjectBase* pair = accessor->obj;
    if (!pair || pair->m_kind != kObjectAccessorPair || !pair->m_slots || pair->m_slotCount <= index)
        return nullptr;
    const RValue& slot = pair->m_slots[index];
    // The kind is tested before obj is read, since an unset or undefined slot holds no object
    // pointer to inspect.
    if (slot.Kind() == kValueUnset || slot.Kind() == kValueUndefined || !JS_IsFunctionObject(slot.obj))
        return nullptr;
    return static_cast<CScriptRef*>(slot.obj);
}

// Gives an object its class and the default property hooks. Callers adjust it afterwards:
// JS_CreateArgumentsObject puts its own lookup hook over the default, so this has to run first.
void InitStandard(HbObjectBase* obj, const char* class_name) {
    obj->m_className = class_name;
    obj->m_flags |= kObjectExtensible;
    obj->m_getOwnProperty = JS_DefaultGetOwnProperty;
    obj->m_deleteProperty = JS_DefaultDeleteProperty;
    obj->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
}

}  // namespace

int (*JS_CallValue)(CInstance*, RValue*, RValue*, int, RValue*) = CallFunctionValue;

int JS_CallFunctionObjectSlow(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function,
                              int argc, RValue* args) {
    if (!JS_IsFunctionObject(function)) return 0;
    auto* script_ref = static_cast<CScriptRef*>(function);
    // Only self is replaced; other stays the one the caller passed.
    if (script_ref->m_boundSelf.Kind() == kValueStruct && script_ref->m_boundSelf.obj)
        self = reinterpret_cast<CInstance*>(script_ref->m_boundSelf.obj);
    // The order decides when more than one target is set: script, then native handler, then
    // compiled function. The inline path in the header keeps the same order by taking only
    // functions without the first two.
    if (script_ref->m_script) {
        CallInterpreted(script_ref, self, other, result, argc, args, true);
    } else if (script_ref->m_builtin) {
        GCRootScope root(AsObject(self));
        script_ref->m_builtin(*result, self, other, argc, args);
    } else if (script_ref->m_function) {
        GCRootScope root(AsObject(self));
        RValue* small[kCallInlineArguments];
        // Up to 16 pointers fit the stack array; a 17th argument moves them all to the heap, where
        // the unique_ptr frees them even if the callee raises.
        std::unique_ptr<RValue*[]> large(argc > kCallInlineArguments ? new RValue*[argc] : nullptr);
        RValue** pointers = large ? large.get() : small;
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        script_ref->m_function(self, other, *result, argc, pointers);
    }
    return g_PendingException.unwinding ? 2 : 0;
}

void JS_CallGetter(CInstance* self, RValue* result, const RValue* accessor) {
    CScriptRef* getter = AccessorSlot(accessor, 0);
    if (getter && getter->m_script) {
        // Without padding, the getter's code sees zero arguments even if its "length" is larger.
        CallInterpreted(getter, self, self, result, 0, nullptr, false);
    } else if (getter && getter->m_builtin) {
        getter->m_builtin(*result, self, self, 0, nullptr);
    } else {
        // No getter, or a function object with nothing to run.
        RValue_Free(result);
        RValue_MakeUndefined(result);
    }
}

void JS_CallSetter(CInstance* self, RValue* value, const RValue* accessor) {
    CScriptRef* setter = AccessorSlot(accessor, 1);
    if (!setter || (!setter->m_script && !setter->m_builtin)) return;
    // Receives whatever the setter returns, which is then dropped; Release frees it on a raise as
    // well.
    RValue scratch = RValue_Undefined();
    struct Release {
        RValue* value;
        ~Release() { RValue_Free(value); }
    } release{&scratch};
    if (setter->m_script)
        CallInterpreted(setter, self, self, &scratch, 1, value, false);
    else
        setter->m_builtin(scratch, self, self, 1, value);
}

// The reference made holds is not released here, so it passes to the caller, as when
// JS_ConstructPlainObject stores the pointer in its result.
HbObjectBase* JS_NewPlainObject(const char* class_name) {
    RValue made;
    made.flags = 0;
    RValue_NewStruct(&made);
    InitStandard(made.obj, class_name);
    return made.obj;
}

void JS_CreateArgumentsObject(RValue* out, HbObjectBase* function, int argc, RValue* args, bool no_callee) {
    HbObjectBase* arguments = HbObjectBase::Alloc(2, kValueUnset, kObjectStruct, true);
    InitStandard(arguments, "Arguments");
    arguments->m_getOwnProperty = JS_ArgumentsGetOwnProperty;
    // The old value is released before the fields are overwritten, otherwise its reference would
    // be lost.
    RValue_Free(out);
    out->obj = arguments;
    out->flags = 0;
    out->kind = kValueStruct;
    // Keeps the new object reachable while the property, the "length" lookup and the backing
    // object below may allocate.
    GCRootScope root(arguments);
    arguments->DefineReal("length", argc, kArgumentsFlags);
    const int32_t declared = function ? DeclaredLength(function) : 0;
    // With 3 declared and argc 1, "length" reads 1 but the backing object has 3 slots, the last
    // two undefined.
    const int32_t n = declared > argc ? declared : argc;
    HbObjectBase* backing = HbObjectBase::Alloc(n, kValueUndefined, kObjectStruct, true);
    arguments->m_slots[kArrayBackingSlot].obj = backing;
    arguments->m_slots[kArrayBackingSlot].flags = 0;
    arguments->m_slots[kArrayBackingSlot].kind = kValueStruct;
    // The slot was written directly, so the collector has to be told of the new link by hand.
    GC_WriteBarrier(arguments, backing);
    for (int i = argc - 1; i >= 0; --i) {
        GCRootScope backing_root(backing);
        // These are counted copies, unlike the padded block in CallInterpreted, so the arguments
        // object can outlive the call. The flags are set after the copy so that the slot ends with
        // the default ones.
        RValue_CopyConstruct(&backing->m_slots[i], &args[i]);
        backing->m_slots[i].flags = kPropertyDefault;
    }
    if (!no_callee && function) {
        RValue callee;
        callee.obj = function;
        callee.flags = kArgumentsFlags;
        callee.kind = kValueStruct;
        JS_DefineOwnProperty(arguments, "callee", &callee, false);
    }
}

CScriptRef* JS_CreateBuiltinFunction(BuiltinHandler handler, int argc, bool constructor) {
    auto* function = new CScriptRef(0, kValueUnset);
    InitStandard(function, "Function");
    Struct_SetPrototype(function, Method_CreateSharedPrototype());
    function->m_builtin = handler;
    function->m_hasInstance = JS_FunctionHasInstance;
    if (constructor) {
        // The flag and the construct hook are set together: one marks the function as a
        // constructor, the other does the building.
        function->m_flags |= kObjectIsConstructor;
        function->m_construct = JS_ConstructPlainObject;
    }
    // No property flags are given, so this "length" is neither writable nor configurable, unlike
    // that of an arguments object. DeclaredLength reads it back.
    function->DefineReal("length", argc, 0);
    return function;
}

void JS_CreateNativeAccessor(RValue* out, BuiltinHandler getter, BuiltinHandler setter) {
    HbObjectBase* pair = HbObjectBase::Alloc(2, kValueUnset, kObjectAccessorPair, true);
    RValue_Free(out);
    out->obj = pair;
    out->flags = 0;
    out->kind = kValueStruct;
    GCRootScope root(pair);
    const BuiltinHandler handlers[2] = {getter, setter};
    for (int i = 0; i < 2; ++i) {
        // A null handler still gets a function object. JS_CallGetter then finds nothing to run and
        // yields undefined, and JS_CallSetter returns without a call.
        CScriptRef* function = JS_CreateBuiltinFunction(handlers[i], 0, false);
        pair->m_slots[i].obj = function;
        pair->m_slots[i].flags = 0;
        pair->m_slots[i].kind = kValueAccessor;
        GC_WriteBarrier(pair, function);
    }
}

void JS_ConstructPlainObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result.obj = JS_NewPlainObject("Object");
    result.flags = 0;
    result.kind = kValueStruct;
}

int JS_FunctionHasInstance(CScriptRef* function, const RValue* value) {
    if (value->Kind() != kValueStruct || !value->obj) return 0;
    if (!function->m_slots || function->m_slotCount < 1 || function->m_slots[0].Kind() != kValueStruct ||
        !function->m_slots[0].obj)
        return 2;
    // The walk starts at the value's prototype, so the prototype object itself is not an instance
    // by identity. For a value whose chain is A, then P, with P in slot 0, the second step returns
    // 1.
    const HbObjectBase* prototype = function->m_slots[0].obj;
    // A cycle of prototypes ends where it meets the value again.
    for (const HbObjectBase* level = value->obj->m_prototype; level && level != value->obj;
         level = level->m_prototype)
        if (level == prototype) return 1;
    return 0;
}
