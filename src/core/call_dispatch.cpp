/*
 * Carries the less common call paths behind the inline functions of the header: refused indices,
 * long argument lists, callees given as numbers, script-object methods and extension functions.
 * Built-ins get plain argument copies, while script objects and extensions get counted copies that
 * are released when the call ends. Native method functions receive the caller's argument pointers
 * directly.
 */
#include "core/call_dispatch.h"

#include <cstring>
#include <memory>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/function_object.h"
#include "core/hooks.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_ref.h"

namespace {

constexpr int kInlineArguments = 16;

// Argument storage on the stack for the usual counts, on the heap beyond.
class ArgumentCopies {
public:
    explicit ArgumentCopies(int argc) : values_(inline_) {
        if (argc > kInlineArguments) {
            // Sized by argc exactly, so Values() has more than 16 slots only when that many were
            // asked for.
            heap_.reset(new RValue[argc]);
            values_ = heap_.get();
        }
    }
    RValue* Values() { return values_; }

private:
    RValue inline_[kInlineArguments];
    std::unique_ptr<RValue[]> heap_;
    RValue* values_;
};

// Reference-counted copies, released (each becomes undefined) when the call is over.
class CountedCopies : public ArgumentCopies {
public:
    // A negative argc counts as none, in the constructor and in the release alike.
    CountedCopies(int argc, RValue** args) : ArgumentCopies(argc), argc_(argc > 0 ? argc : 0) {
        for (int i = 0; i < argc_; ++i) RValue_CopyConstruct(&Values()[i], args[i]);
    }
    // Runs when the called function throws as well, so the counted references are given back
    // either way.
    ~CountedCopies() {
        for (int i = 0; i < argc_; ++i) {
            RValue_Free(&Values()[i]);
            RValue_MakeUndefined(&Values()[i]);
        }
    }

private:
    int argc_;
};

bool IsNumeric(uint32_t kind) {
    return kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64 || kind == kValueBool;
}

}  // namespace

RValue& Builtin_CallInvalid(RValue& result, int index) {
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    Runtime_Error("attempting to call invalid function with script index %d", index);
    return result;
}

RValue& Builtin_CallMany(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                         RValue** args) {
    // Builtin_Call has checked the index already. With 20 registered and 3 passed, 20 slots are
    // made and the last 17 read as undefined; with -1 registered, argc alone decides.
    const int registered = g_BuiltinTable.entries[index].argumentCount;
    const int slots = argc > registered ? argc : registered;
    std::unique_ptr<RValue[]> values(new RValue[slots]);
    for (int i = 0; i < argc; ++i) Builtin_CopyArgument(&values[i], args[i]);
    for (int i = argc; i < slots; ++i) RValue_MakeUndefined(&values[i]);
    // Passes argc and not slots, so the handler can still tell padding from arguments the caller
    // gave.
    return Builtin_CallEntry(self, other, result, argc, index, values.get());
}

RValue& Method_CallSlow(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                        RValue** args) {
    const RValue* method_value = &callee;
    // Holds the method built from a number, and stays undefined when callee is a method value
    // already.
    RValue made = RValue_Undefined();
    if (IsNumeric(callee.Kind())) {
        const int32_t id = RValue_ToInt32(&callee);
        const bool builtin = id >= 0 && id < g_BuiltinTable.count;
        const bool script = id >= kFirstScriptId && Script_Exists(id);
        if (!builtin && !script) {
            Runtime_Error("attempting to call invalid function with script index %d", id);
        } else {
            RValue method_args[2] = {RValue_Undefined(), RValue_Real(id)};
            Method_Builtin(made, nullptr, nullptr, 2, method_args);
            method_value = &made;
        }
    }
    // Releases the temporary method on each way out, including an exception from the called
    // function. It must outlive the call, because method points into it.
    struct ReleaseMade {
        RValue* value;
        ~ReleaseMade() { RValue_Free(value); }
    } release{&made};
    if (method_value->Kind() != kValueStruct || !method_value->obj ||
        method_value->obj->m_kind != kObjectMethod) {
        Runtime_Error("argument is not a method, unable to call");
        return result;
    }
    auto* method = static_cast<CScriptRef*>(method_value->obj);
    // Cleared only after the callee has proved to be a method, so a refused call leaves result as
    // it was.
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    if (method->m_function) {
        // A bound object replaces the caller's self; without one, the caller's self is passed on.
        if (method->m_boundSelf.Kind() == kValueStruct && method->m_boundSelf.obj)
            self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
        method->m_function(self, other, result, argc, args);
    } else {
        CountedCopies copies(argc, args);
        JS_CallFunctionObject(self, other, &result, method, argc, copies.Values());
    }
    return result;
}

RValue& Extension_CallFunction(CInstance* self, CInstance* other, RValue& result, int argc, int id,
                               RValue** args) {
    CountedCopies copies(argc, args);
    int native_index = -1;
    const int index = id - kFirstExtensionFunctionId;
    // Kind 0 calls by the native index filled in here, kind 2 by the extension function index. For
    // other kinds nothing is called and result keeps its earlier value.
    switch (Extension_GetCallKind(index, &native_index)) {
        case 0:
            External_Call(self, other, native_index, argc, copies.Values(), &result);
            break;
        case 2:
            Extension_CallByScriptIndex(self, other, index, argc, copies.Values(), &result);
            break;
        default:
            break;
    }
    return result;
}
