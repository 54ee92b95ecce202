// The script rows of the resource family: existence and names of scripts, and running a script or
// a built-in by its id with the caller's arguments or with the values of an array.
#include <cstring>
#include <vector>

#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/js_conversions.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_ref.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

constexpr char kCompiledScriptPrefix[] = "tsk_Script_";

// Built-ins and scripts share one number space: 0 to count - 1 are rows of the built-in table,
// kFirstScriptId and up are scripts.
bool IsBuiltinIndex(int32_t id) {
    return id >= 0 && id < g_BuiltinTable.count;
}

// The lower bound is tested first, so Script_Data is never asked for a negative index.
bool IsScriptId(int32_t id) {
    return id >= kFirstScriptId && Script_Data(id - kFirstScriptId) != nullptr;
}

// Runs built-in `id` or script `id` with `count` contiguous values; false when the id names neither.
bool Execute(RValue& result, CInstance* self, CInstance* other, int32_t id, int32_t count, RValue* values) {
    // Built-ins take an array of pointers, scripts the contiguous values themselves. The pointer
    // array lives only until the built-in returns.
    if (IsBuiltinIndex(id)) {
        std::vector<RValue*> pointers(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) pointers[static_cast<size_t>(i)] = &values[i];
        Builtin_Call(self, other, result, count, id, pointers.data());
        return true;
    }
    if (!IsScriptId(id)) return false;
    // The old value is released before it is overwritten; undefined then stands as the answer
    // unless the script writes another.
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    ScriptArguments arguments{count, values};
    Script_Perform(id, self, other, count, &result, &arguments);
    return true;
}

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Script_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

// The script's name without the compiled-name prefix.
const char* NameOfScript(const CScript* script) {
    for (int32_t i = 0; i < Script_Count(); ++i)
        if (Script_Data(i) == script) return Script_GetName(i);
    return nullptr;
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RValue& value = args[0];
    if (value.Kind() == kValueStruct && JS_IsCallable(&value)) {
        auto* method = static_cast<CScriptRef*>(value.obj);
        // The name is searched for once and kept in the method, so later calls skip the walk
        // through the scripts.
        if (!method->m_name && method->m_function) {
            if (const CScript* script = Script_FindByFunction(method->m_function))
                method->m_name = NameOfScript(script);
        }
        // A method without a name leaves the result as the caller passed it in.
        if (!method->m_name) return;
        // Shown as scripts are named by id: without the compiled-name prefix.
        const char* name = method->m_name;
        // sizeof also counts the closing zero, so one less gives the 11 characters of the prefix:
        // tsk_Script_move is shown as move.
        if (std::strncmp(name, kCompiledScriptPrefix, sizeof kCompiledScriptPrefix - 1) == 0)
            name += sizeof kCompiledScriptPrefix - 1;
        SetString(result, name);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    if (id >= kFirstScriptId)
        SetString(result, Script_GetName(id));
    else if (IsBuiltinIndex(id))
        SetString(result, g_BuiltinTable.entries[id].name);
    else
        SetString(result, "<unknown>");
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // The id takes the first place: with the arguments (id, 5, 7) argc is 3, so two values
    // starting at args + 1 are passed on.
    const int32_t count = argc > 1 ? argc - 1 : 0;
    if (!Execute(result, self, other, id, count, args + 1))
        Runtime_Error("Trying to execute non-existing script.");
}

// Counted copies of array values, released when the call is over (also when it throws).
struct CopiedValues {
    // The vector gets its full size before the copying starts and does not grow afterwards, so the
    // pointer handed to Execute stays good for the whole call.
    std::vector<RValue> values;
    ~CopiedValues() {
        for (RValue& value : values) RValue_Free(&value);
    }
};

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2 || args[1].Kind() != kValueArray || !args[1].arr || !args[1].arr->m_items) {
        Runtime_Error("script_execute_ext : argument 2 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[1].arr;
    const int32_t length = array->Length();
    int32_t offset = 0;
    if (argc >= 3) {
        offset = Arg_GetInt32(args, 2);
        // An offset equal to the length is allowed and runs the script with no values.
        if (offset < 0 || offset > length) {
            Runtime_Error("array base offset %d is out of range 0..%d", offset, length);
            return;
        }
    }
    // For an array of 5 and offset 2, 3 values remain; a cap of 2 gives 2, a cap of 9 keeps the 3,
    // and a negative cap gives 0.
    int32_t count = length - offset;
    if (argc >= 4) {
        const int32_t cap = Arg_GetInt32(args, 3);
        if (cap < count) count = cap > 0 ? cap : 0;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    CopiedValues copies;
    copies.values.resize(static_cast<size_t>(count));
    // The values are copied because the called script may change or resize the array while it
    // still uses its arguments.
    for (int32_t i = 0; i < count; ++i) {
        copies.values[static_cast<size_t>(i)].flags = 0;
        RValue_CopyConstruct(&copies.values[static_cast<size_t>(i)], array->ElementAt(offset + i));
    }
    if (!Execute(result, self, other, id, count, copies.values.data()))
        Runtime_Error("Trying to execute non-existing script.");
}

}  // namespace

void Resource_RegisterScriptFunctions() {
    Builtin_Register("script_exists", F_ScriptExists, 1);
    Builtin_Register("script_get_name", F_ScriptGetName, 1);
    // The -1 leaves the argument count open, since both calls pass on a varying number of values.
    Builtin_Register("script_execute", F_ScriptExecute, -1);
    Builtin_Register("script_execute_ext", F_ScriptExecuteExt, -1);
}
