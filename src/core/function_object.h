// Function objects: method objects (object kind 3) that refer to a compiled function, a native
// handler or a bytecode script, optionally with a bound self. The engine calls user callbacks
// (the unhandled-exception handler, dispose methods) through JS_CallValue; the conversions and the
// text form call "toString" and "valueOf" through JS_CallFunctionObject; accessor pairs run their
// getter and setter through JS_CallGetter and JS_CallSetter.
// Interpreted functions run through VM_Execute (hooks.h), which runs nothing until the interpreter
// lands: they then leave the result as it was.
#pragma once

#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/script_ref.h"

// Code flags of an interpreted function's code object.
constexpr int32_t kCodeUsesArguments = 1;
constexpr int32_t kCodeKeepsLocals = 2;

// Calls a function object (its bound self, when a struct, replaces self): 2 while a script
// exception is unwinding to an interpreter handler, else 0.
inline int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function,
                                 int argc, RValue* args);

// Calls a function object with self as both self and other: 0 when called (2 while unwinding), 1
// when the callee is not a function object (nothing is called and the result is untouched). A
// hook so that tests can watch the engine's callbacks.
extern int (*JS_CallValue)(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args);

// The getter (no arguments) or the setter (one) of an accessor pair held by `accessor`; an unset
// slot makes the getter's result undefined and the setter do nothing. The bound self and a
// compiled function are not consulted.
void JS_CallGetter(CInstance* self, RValue* result, const RValue* accessor);
void JS_CallSetter(CInstance* self, RValue* value, const RValue* accessor);

// out := an "Arguments" object: "length" argc, a backing object of max(the function's "length",
// argc) slots holding the arguments, and "callee" unless `no_callee`.
void JS_CreateArgumentsObject(RValue* out, HbObjectBase* function, int argc, RValue* args, bool no_callee);
// A function object of class "Function" wrapping the handler, "length" = argc; with `constructor`
// it may be used with `new` and builds plain objects.
CScriptRef* JS_CreateBuiltinFunction(BuiltinHandler handler, int argc, bool constructor);
// out := an accessor pair (kind struct) whose getter and setter wrap the handlers.
void JS_CreateNativeAccessor(RValue* out, BuiltinHandler getter, BuiltinHandler setter);
// The constructor hook of built-in functions: result := a new plain "Object".
void JS_ConstructPlainObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// 0 when the value is no struct or its chain lacks the function's prototype (internal slot 0), 1
// when it has it, 2 when slot 0 holds no struct.
int JS_FunctionHasInstance(CScriptRef* function, const RValue* value);

// A new extensible struct of the class with the standard hooks and no prototype.
HbObjectBase* JS_NewPlainObject(const char* class_name);

inline bool JS_IsFunctionObject(const HbObjectBase* obj) {
    return obj && obj->m_kind == kObjectMethod;
}

// Interpreted functions, native handlers and compiled functions given many arguments.
int JS_CallFunctionObjectSlow(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function,
                              int argc, RValue* args);
constexpr int kCallInlineArguments = 16;

// Compiled functions are the common callee (callbacks, "toString" of game structs), so their call
// runs inline: self on the root stack, a stack array of argument pointers.
inline int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function,
                                 int argc, RValue* args) {
    if (JS_IsFunctionObject(function)) {
        auto* callee = static_cast<CScriptRef*>(function);
        if (callee->m_function && !callee->m_script && !callee->m_builtin && argc <= kCallInlineArguments) {
            if (callee->m_boundSelf.Kind() == kValueStruct && callee->m_boundSelf.obj)
                self = reinterpret_cast<CInstance*>(callee->m_boundSelf.obj);
            // Popped also when the callee raises.
            struct Root {
                explicit Root(CInstance* obj) { GCRoot_Push(reinterpret_cast<HbObjectBase*>(obj)); }
                ~Root() { GCRoot_Pop(1); }
            } root(self);
            RValue* pointers[kCallInlineArguments];
            for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
            callee->m_function(self, other, *result, argc, pointers);
            return g_PendingException.unwinding ? 2 : 0;
        }
    }
    return JS_CallFunctionObjectSlow(self, other, result, function, argc, args);
}
