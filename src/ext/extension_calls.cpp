/*
 * Connects function ids to native library functions and runs the start and end functions of
 * extension files. Extension_Prepare sizes two tables by the largest id and fills them, and calls
 * by id or script id then look up the native index there and go on through External_Call. Prepare
 * has to come before the init functions, since one that is not a script is itself called by id.
 * The tables are shared state without a lock, and Extension_ResetCalls empties them again.
 */
#include "ext/extension_calls.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "ext/extension_package.h"
#include "ext/hooks.h"
#include "ext/native_lib.h"
#include "ext/runner_interface.h"

namespace {

constexpr const char* kMakerPackage = "Hobbworks";
// The mangled name carries the parameter types, so it must agree with the function pointer cast in
// BindFile.
constexpr const char* kInitialiserSymbol = "_Z21HbExtensionInitialisePK17HbRunnerInterfacem";

// Both tables are indexed by function id and always have the same length, which is why InTables
// tests only this one. -1 marks an id that is not bound.
std::vector<int32_t> g_kinds(1, -1);
std::vector<int32_t> g_nativeIndices(1, -1);

bool IsMakerPackage(const CExtensionPackage* package) {
    return package->m_name && strcmp(package->m_name, kMakerPackage) == 0;
}

// Starts at 0, so the tables sized from it have at least one entry even when no package is loaded.
int32_t LargestBoundId() {
    int32_t largest = 0;
    for (int p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (!package || IsMakerPackage(package)) continue;
        for (const CExtensionFile* file : package->m_files)
            for (const CExtensionFunction* function : file->m_functions)
                if (function->m_id > largest) largest = function->m_id;
    }
    return largest;
}

bool InTables(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_kinds.size();
}

// Defines the file's functions in the native layer and records those whose id fits the tables,
// then offers the library the runner's interface. Extension_Prepare must have sized the tables
// already, as nothing here grows them.
void BindFile(const CExtensionFile* file) {
    for (const CExtensionFunction* function : file->m_functions) {
        int32_t string_flags[kExtensionMaxArguments];
        for (int i = 0; i < kExtensionMaxArguments; ++i)
            string_flags[i] = function->GetArgKind(i) == kExtArgString;
        const int native_index =
            External_Define(file->m_fileName, function->m_externalName, function->m_kind == 12 ? 0 : 1,
                            function->m_argCount, string_flags, function->m_returnKind == kExtArgString);
        if (!InTables(function->m_id)) continue;
        g_nativeIndices[function->m_id] = native_index;
        g_kinds[function->m_id] = 0;
    }
    const int initialiser = External_Define(file->m_fileName, kInitialiserSymbol, 0, 0, nullptr, 0);
    const NativeFunction* record = NativeFunction_Get(initialiser);
    // A library without the initialiser is normal and simply gets no interface.
    if (!record || !record->function) return;
    // The table lives only until this function returns, so a library that needs it later has to
    // copy it during the call. The size passed along tells the library how much it may read.
    HbRunnerInterface table;
    RunnerInterface_Fill(&table);
    reinterpret_cast<void (*)(const HbRunnerInterface*, unsigned long)>(record->function)(&table,
                                                                                          sizeof table);
}

// Runs one file's init or final function; false after reporting why it could not.
bool RunFileFunction(const CExtensionPackage* package, const char* name, int32_t object_index,
                     const char* missing_format) {
    // The destructor releases the instance on every way out, including an exception thrown by a
    // call below.
    struct InstanceScope {
        CInstance* instance;
        ~InstanceScope() { Extension_ReleaseCallInstance(instance); }
    } scope{Extension_CreateCallInstance(object_index)};
    CInstance* instance = scope.instance;
    RValue result = RValue_Undefined();
    // A script takes precedence over an extension function of the same name: for "setup" the
    // script "tsk_Script_setup" is tried first.
    const std::string script_name = std::string("tsk_Script_") + name;
    const int script = Script_Find(script_name.c_str());
    if (script >= 0) {
        ScriptArguments none{0, nullptr};
        // The script's own error is what the player needs to see, reported from here so the start
        // (or the end) can be abandoned.
        bool ran = false;
        std::string failure = script_name;
        // With errors suppressed a failing script returns with the error flag raised instead.
        const bool flag_before = g_RuntimeErrorFlag;
        // Cleared so that a flag left from earlier is not taken for a failure of this script.
        // Afterwards the old value is merged back, so an earlier error is not lost either.
        g_RuntimeErrorFlag = false;
        try {
            ran = Script_Perform(script, instance, instance, 0, &result, &none) && !g_RuntimeErrorFlag;
        } catch (const HbTSKException& exception) {
            // A thrown value that is no exception struct has no text: the script's name stands in.
            if (*exception.Message()) failure = exception.Message();
        }
        g_RuntimeErrorFlag = g_RuntimeErrorFlag || flag_before;
        RValue_Free(&result);
        if (ran) return true;
        // Passed through "%s" because the message may itself contain percent signs.
        Runtime_Error("%s", failure.c_str());
        return false;
    }
    const CExtensionFunction* function = package->FindFunction(name);
    if (!function) {
        Runtime_Error(missing_format, name);
        return false;
    }
    Extension_CallById(instance, instance, function->m_id, 0, nullptr, &result);
    RValue_Free(&result);
    return true;
}

// Goes through packages and files in order and stops at the first failure, so later files are not
// run. Files with a null or empty function name are skipped.
bool RunFileFunctions(bool init) {
    const int32_t final_object = 0;
    for (int p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (!package) continue;
        for (const CExtensionFile* file : package->m_files) {
            const char* name = init ? file->m_initFunction : file->m_finalFunction;
            if (!name || !*name) continue;
            const bool ok = init ? RunFileFunction(package, name, Extension_PlaceholderObjectIndex(),
                                                   "Could not locate initialization function %s")
                                 : RunFileFunction(package, name, final_object,
                                                   "Could not locate finalization function %s");
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

// Replaces both tables, so bindings from an earlier call are gone. A largest id of 7 gives 8
// entries, 0 to 7, and ids that no function uses stay at -1.
bool Extension_Prepare() {
    const int32_t largest = LargestBoundId();
    g_kinds.assign(static_cast<size_t>(largest) + 1, -1);
    g_nativeIndices.assign(static_cast<size_t>(largest) + 1, -1);
    for (int p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (!package || IsMakerPackage(package)) continue;
        for (const CExtensionFile* file : package->m_files) BindFile(file);
    }
    return true;
}

bool Extension_CallInitFunctions() {
    return RunFileFunctions(true);
}

bool Extension_CallFinalFunctions() {
    return RunFileFunctions(false);
}

// False means that the id is not bound and `result` was not touched. True only means that the call
// was passed on, not that the native function succeeded.
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args,
                        RValue* result) {
    if (!InTables(id) || g_kinds[id] != 0) return false;
    External_Call(self, other, g_nativeIndices[id], argc, args, result);
    return true;
}

bool Extension_CallByScriptId(CInstance* self, CInstance* other, int32_t script_id, int argc, RValue* args,
                              RValue* result) {
    if (script_id < kExtensionScriptIdBase) return false;
    // Script ids for extension functions start at kExtensionScriptIdBase, so the base plus 5 is
    // function id 5. Lower ids are refused above and never reach the tables as negative numbers.
    return Extension_CallById(self, other, script_id - kExtensionScriptIdBase, argc, args, result);
}

int32_t Extension_GetKind(int32_t id) {
    return InTables(id) ? g_kinds[id] : -1;
}

int32_t Extension_GetNativeIndex(int32_t id) {
    return InTables(id) ? g_nativeIndices[id] : -1;
}

int32_t Extension_GetLargestId() {
    return static_cast<int32_t>(g_kinds.size()) - 1;
}

// When the id is outside the tables, *native_index is not written, so callers must test the return
// value first.
int Extension_GetCallKindOf(int index, int* native_index) {
    if (!InTables(index)) return -1;
    if (native_index) *native_index = g_nativeIndices[index];
    return g_kinds[index];
}

// Leaves one unbound entry, the same state as at program start, so id 0 can still be looked up and
// gives -1.
void Extension_ResetCalls() {
    g_kinds.assign(1, -1);
    g_nativeIndices.assign(1, -1);
}
