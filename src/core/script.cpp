/*
 * Keeps the table of the game's scripts, finds entries by name, index, id, code index or native
 * function, and runs them. Script_LoadRecords fills the table and Script_SetGlobalInitialisers
 * stores the start-up code; Script_Prepare comes after both, ties each script to its native entry
 * or bytecode and runs that start-up code, and Script_Free takes everything down. Script_Perform
 * runs a script with its arguments published in two globals for the length of the call. An id is a
 * table index plus kFirstScriptId, and most lookups take either form.
 */
#include "core/script.h"

#include <cstring>
#include <vector>

#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/game_state.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/script_objects.h"

// `scripts` and `names` are parallel arrays of `count` slots. A record without a name leaves null
// in both, so the later indices still match the records.
ScriptTable g_Scripts;

namespace {

constexpr char kScriptPrefix[] = "tsk_Script_";
// sizeof counts the closing zero, which must not take part in the prefix comparisons.
constexpr size_t kScriptPrefixLength = sizeof(kScriptPrefix) - 1;

// Code indices that Script_Prepare runs in order. They outlast Script_Init and Script_LoadRecords,
// which clear only the table; Script_Free empties them.
std::vector<int32_t>& GlobalInitialisers() {
    static std::vector<int32_t> indices;
    return indices;
}
// Owns the code objects made for the global initialisers, which stay alive after their run until
// Script_Free.
std::vector<CCode*>& GlobalCode() {
    static std::vector<CCode*> code;
    return code;
}

// kFirstScriptId + 3 and plain 3 both give 3. Negative values pass through unchanged; no range is
// tested here.
int32_t ToIndex(int32_t index_or_id) {
    return index_or_id >= kFirstScriptId ? index_or_id - kFirstScriptId : index_or_id;
}

// The static object and the code are reached through the script, so they are dealt with before the
// script is deleted. Clearing the pointers and the count makes a second call harmless. `exists` is
// left to the callers.
void ReleaseTable() {
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        if (g_Scripts.scripts[i]) {
            GC_RemoveGlobalObject(g_Scripts.scripts[i]->m_static);
            delete g_Scripts.scripts[i]->m_code;
        }
        delete g_Scripts.scripts[i];
        MemoryManager::Free(g_Scripts.names[i]);
    }
    MemoryManager::Free(g_Scripts.scripts);
    MemoryManager::Free(g_Scripts.names);
    g_Scripts.scripts = nullptr;
    g_Scripts.names = nullptr;
    g_Scripts.count = 0;
}

bool GameEndPending() {
    return RequestedRoom == kRoomEndGame || RequestedRoom == kRoomEndForNewGame;
}

}  // namespace

RValue* g_CurrentArguments = nullptr;
int32_t g_CurrentArgumentCount = 0;

// Builds the static object at the first request and returns the same one afterwards. ReleaseTable
// takes it off the GC's global objects before the script goes.
HbObjectBase* CScript::GetStatic() {
    if (!m_static) {
        m_static = CreateMethodPrototype();
        Struct_SetClassName(m_static, m_name);
    }
    return m_static;
}

void Script_Init() {
    if (!g_Scripts.exists) return;
    DebugConsole().Output("Script_Init called with Script_Main_number %d\n", g_Scripts.count);
    ReleaseTable();
}

void Script_LoadRecords(const ScriptRecord* records, int32_t count) {
    ReleaseTable();
    // Set even when there are no records, so `exists` tells that a load took place, not that there
    // are scripts.
    g_Scripts.exists = true;
    if (count <= 0) return;
    g_Scripts.scripts =
        static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*) * count, __FILE__, __LINE__, true));
    g_Scripts.names =
        static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * count, __FILE__, __LINE__, true));
    // Either both arrays exist or neither does. `count` is raised only after this test, so loops
    // bounded by it never meet a null array.
    if (!g_Scripts.scripts || !g_Scripts.names) {
        MemoryManager::Free(g_Scripts.scripts);
        MemoryManager::Free(g_Scripts.names);
        g_Scripts.scripts = nullptr;
        g_Scripts.names = nullptr;
        return;
    }
    g_Scripts.count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!records[i].name) continue;
        g_Scripts.scripts[i] = new CScript(records[i].name, static_cast<int32_t>(records[i].codeIndex));
        g_Scripts.names[i] = String_Duplicate(records[i].name);
    }
}

void Script_SetGlobalInitialisers(const int32_t* code_indices, int32_t count) {
    // A count of zero or less gives an empty range and so clears the list. The indices are copied,
    // and the caller's array is not needed afterwards.
    GlobalInitialisers().assign(code_indices, code_indices + (count > 0 ? count : 0));
}

bool Script_Prepare() {
    Method_CreateSharedPrototype();
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        if (!script) continue;
        if (g_CompiledMode) {
            // Clears the top bit of the code index: 0x80000005 looks up entry 5.
            script->m_entry = GameCode_ScriptEntry(script->m_codeIndex & 0x7FFFFFFF);
            continue;
        }
        // Tested only once a script is found, so a game without scripts gets through without
        // bytecode.
        if (!Runner_GameData().haveCode) {
            const RefString* last = Error_LastText();
            Runtime_Error("COMPILATION ERROR in Script: %s\n%s", script->m_name,
                          last && last->m_text ? last->m_text : "");
            return false;
        }
        // Deletes the code of an earlier run, so preparing the same table twice leaks nothing.
        delete script->m_code;
        script->m_code = new CCode(script->m_codeIndex, 0);
    }
    // Before any game code runs, so the debugger's breakpoints can stop in it.
    Script_DebuggerStartupWait();
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    for (int32_t code_index : GlobalInitialisers()) {
        // Looked at before each initialiser, so one that asks for the game to end stops those
        // after it. The function still returns true then.
        if (GameEndPending()) break;
        CCode* code = new CCode(code_index, 0);
        // Handed to the owning list before it runs, so Script_Free can delete it however the run
        // ends.
        GlobalCode().push_back(code);
        RValue result = RValue_Undefined();
        Code_ExecuteWrapper(global, global, code, &result, 0);
        RValue_Free(&result);
    }
    return true;
}

void Script_Free() {
    DebugConsole().Output("Script_Free called with %d and global %d\n", g_Scripts.count,
                          static_cast<int>(GlobalInitialisers().size()));
    // Script_Prepare creates the shared method prototype first; here it is released last, after
    // the scripts and the code are gone.
    ReleaseTable();
    g_Scripts.exists = false;
    for (CCode* code : GlobalCode()) delete code;
    GlobalCode().clear();
    GlobalInitialisers().clear();
    Method_ReleaseSharedPrototype();
}

int32_t Script_Count() {
    return g_Scripts.count;
}

bool Script_Exists(int32_t index_or_id) {
    return Script_Data(ToIndex(index_or_id)) != nullptr;
}

int32_t Script_FindIndex(const char* name) {
    if (!name) return -1;
    // Searches from the end, so of two equal names the later wins: for "a", "b", "a" the name "a"
    // gives 2. The stored name must match whole, with any "tsk_Script_" in front.
    for (int32_t i = g_Scripts.count - 1; i >= 0; --i) {
        if (g_Scripts.names[i] && std::strcmp(g_Scripts.names[i], name) == 0) return i;
    }
    return -1;
}

// A variable and not a function, so callers that go through it follow whatever lookup it is set
// to.
int (*Script_Find)(const char* name) = Script_FindIndex;

int32_t Script_FindId(const char* name) {
    if (!name) return -1;
    for (int32_t i = g_Scripts.count - 1; i >= 0; --i) {
        const char* entry = g_Scripts.names[i];
        if (!g_Scripts.scripts[i] || !entry) continue;
        // "foo" finds an entry stored as "tsk_Script_foo" or as "foo". When both exist, the one
        // with the higher index wins, whichever form it has.
        const bool prefixed = std::strncmp(entry, kScriptPrefix, kScriptPrefixLength) == 0 &&
                              std::strcmp(entry + kScriptPrefixLength, name) == 0;
        if (prefixed || std::strcmp(entry, name) == 0) return i + kFirstScriptId;
    }
    return -1;
}

const char* Script_GetName(int32_t index_or_id) {
    const int32_t index = ToIndex(index_or_id);
    if (!Script_Data(index) || !g_Scripts.names[index]) return "<undefined>";
    const char* name = g_Scripts.names[index];
    // The result points into the table's own copy, past the prefix if there is one, so it must not
    // be used once the table is released.
    return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByCodeIndex(int32_t code_index) {
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        // Relies on m_code, which Script_Prepare sets only outside compiled mode; scripts without
        // it are skipped.
        if (script && script->m_code && script->m_code->m_index == code_index) return script;
    }
    return nullptr;
}

CScript* Script_FindByFunction(CompiledScriptFunction function) {
    if (!function) return nullptr;
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        // The counterpart for compiled mode: it compares m_entry, which Script_Prepare sets there.
        if (script && script->m_entry && script->m_entry->function == reinterpret_cast<void*>(function))
            return script;
    }
    return nullptr;
}

bool Script_Perform(int32_t index_or_id, CInstance* self, CInstance* other, int argc, RValue* result,
                    ScriptArguments* arguments) {
    CScript* script = Script_Data(ToIndex(index_or_id));
    if (!script) return false;
    // Scripts can call scripts, so the caller's arguments are put aside and come back when this
    // call ends.
    RValue* saved_arguments = g_CurrentArguments;
    const int32_t saved_count = g_CurrentArgumentCount;
    const int32_t count = arguments ? arguments->count : 0;
    g_CurrentArguments = arguments ? arguments->values : nullptr;
    g_CurrentArgumentCount = count;
    // Restoring in a destructor covers each way out, an exception included. It also runs after the
    // clean-up loop below, which still needs this call's values.
    struct Restore {
        RValue* arguments;
        int32_t count;
        ~Restore() {
            g_CurrentArguments = arguments;
            g_CurrentArgumentCount = count;
        }
    } restore{saved_arguments, saved_count};
    if (script->m_entry && script->m_entry->function) {
        // Up to 16 argument pointers fit on the stack; a call with more takes them from the heap.
        RValue* small[16];
        std::vector<RValue*> large;
        RValue** pointers = small;
        if (count > 16) {
            large.resize(count);
            pointers = large.data();
        }
        for (int32_t i = 0; i < count; ++i) pointers[i] = &arguments->values[i];
        (void)argc;
        // The function writes straight into *result, so `result` must not be null here. The
        // argument values are not freed on this path.
        reinterpret_cast<CompiledScriptFunction>(script->m_entry->function)(self, other, *result, count,
                                                                            pointers);
    } else if (CCode* code = script->GetCode()) {
        // Bytecode: the run leaves the arguments as the code left them; they are this call's.
        Code_ExecuteWrapper2(self, other, code, result, count);
        // Goes by the globals and not by `arguments`, so it frees what they hold after the run.
        // Each value is then made undefined, so the caller does not find freed data in it.
        for (int32_t i = 0; i < g_CurrentArgumentCount; ++i) {
            RValue_Free(&g_CurrentArguments[i]);
            RValue_MakeUndefined(&g_CurrentArguments[i]);
        }
    }
    // True means that the script exists. With neither a native function nor code nothing runs and
    // `result` stays as it was.
    return true;
}

HbObjectBase* Script_GetStatic(int32_t id) {
    if (id < kFirstScriptId) return nullptr;
    if (CScript* script = Script_Data(id - kFirstScriptId)) return script->GetStatic();
    // An id with no script in the table may still name a piece of code: for kFirstScriptId + 7
    // slot 7 is tried first, then the code whose m_index is 7.
    for (CCode* code = Code_ListHead(); code; code = code->m_next) {
        if (code->m_index == id - kFirstScriptId) return code->GetMethodPrototype();
    }
    return nullptr;
}
