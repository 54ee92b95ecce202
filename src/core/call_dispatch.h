// How compiled code calls out: built-in functions by table index, methods (function values with an
// optional bound self, or numbers naming a built-in or a script) and native extension functions by
// id (500000 + extension function index).
// The `method` built-in and the native extensions are reached through hooks.h.
#pragma once

#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/object_base.h"
#include "core/script_ref.h"

// The argument values reach the handler as plain 16-byte copies without reference counts: a
// handler that keeps an argument must copy it (RValue_CopyConstruct); it must not release one.
// Positions up to the registered count that the caller did not pass read as undefined.
// An index outside the table raises "attempting to call invalid function with script index %d".
inline RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                            RValue** args);
// Calls a method value (or a built-in index or script id, made into an unbound method first).
inline RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                           RValue** args);
// Calls native extension function `id` - 500000 with counted copies of the arguments.
RValue& Extension_CallFunction(CInstance* self, CInstance* other, RValue& result, int argc, int id,
                               RValue** args);

// The call once the arguments are copied; out of line are only the refusal and the copy of more
// arguments than the stack buffer holds.
[[gnu::cold]] RValue& Builtin_CallInvalid(RValue& result, int index);
RValue& Builtin_CallMany(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                         RValue** args);
constexpr int kBuiltinCallInlineArguments = 16;

// Each argument moves as two 8-byte halves (payload, flags-and-kind word): callers build their
// values with 8-byte stores and handlers first read the 4-byte kind, and a 16-byte move would miss
// store forwarding on both sides and wait for the stores to retire.
inline void Builtin_CopyArgument(RValue* destination, const RValue* source) {
    destination->v64 = source->v64;
    destination->flags = source->flags;
    destination->kind = source->kind;
}

inline RValue& Builtin_CallEntry(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                                 RValue* values) {
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    const BuiltinFunction& entry = g_BuiltinTable.entries[index];
    const char* saved_name = CurrentBuiltinName;
    CurrentBuiltinName = entry.name;
    try {
        entry.handler(result, self, other, argc, values);
    } catch (...) {
        CurrentBuiltinName = saved_name;
        throw;
    }
    CurrentBuiltinName = saved_name;
    return result;
}

inline RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                            RValue** args) {
    // A name the table lacks is linked as -1: refuse it before touching the table.
    if (__builtin_expect(static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_BuiltinTable.count), 0))
        return Builtin_CallInvalid(result, index);
    // A shorter call than the registered count is padded with undefined values, so no handler
    // reads past what its caller passed; the handler still sees the caller's count.
    const int registered = g_BuiltinTable.entries[index].argumentCount;
    const int slots = argc > registered ? argc : registered;
    if (__builtin_expect(slots > kBuiltinCallInlineArguments, 0))
        return Builtin_CallMany(self, other, result, argc, index, args);
    RValue values[kBuiltinCallInlineArguments];
    for (int i = 0; i < argc; ++i) Builtin_CopyArgument(&values[i], args[i]);
    for (int i = argc; i < slots; ++i) RValue_MakeUndefined(&values[i]);
    return Builtin_CallEntry(self, other, result, argc, index, values);
}

// Numbers naming a function, script-object functions and the errors.
RValue& Method_CallSlow(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                        RValue** args);

inline RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                           RValue** args) {
    if (callee.Kind() == kValueStruct && callee.obj && callee.obj->m_kind == kObjectMethod) {
        auto* method = static_cast<CScriptRef*>(callee.obj);
        if (method->m_function) {
            RValue_Free(&result);
            RValue_MakeUndefined(&result);
            if (method->m_boundSelf.Kind() == kValueStruct && method->m_boundSelf.obj)
                self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
            method->m_function(self, other, result, argc, args);
            return result;
        }
    }
    return Method_CallSlow(self, other, result, argc, callee, args);
}
