// Scripts: the named functions of the compiled game, numbered by script ids from 100000 (script
// index + 100000). The table is filled from the game data's script chunk, bound to the compiled
// functions by Script_Prepare, which also runs the global initialisers.
#pragma once

#include <cstdint>

#include "core/code_object.h"

class CScript {
public:
    CScript(const char* name, int32_t code_index) : m_codeIndex(code_index), m_name(name) {}
    virtual ~CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    CCode* GetCode() const { return m_code; }
    // The script's static struct, created on first use with the script's name as class name.
    HbObjectBase* GetStatic();
    bool IsConstructor() const { return (static_cast<uint32_t>(m_codeIndex) & 0x80000000u) != 0; }

    CCode* m_code = nullptr;
    GameCodeScriptEntry* m_entry = nullptr;
    HbObjectBase* m_static = nullptr;
    int32_t m_codeIndex;  // top bit: a constructor
    const char* m_name;   // not owned (inside the game data)
    int32_t m_reserved = 0;
};

// One record of the script chunk; a null name leaves the entry empty.
struct ScriptRecord {
    const char* name;
    uint32_t codeIndex;
};

// The arguments of a call: `count` contiguous values.
struct ScriptArguments {
    int32_t count;
    RValue* values;
};

// The arguments of the running call, read by the argument built-ins; saved and restored around
// each script call.
extern RValue* g_CurrentArguments;
extern int32_t g_CurrentArgumentCount;

void Script_Init();
// Fills the table with `count` entries from the chunk's records (the reader checks them).
void Script_LoadRecords(const ScriptRecord* records, int32_t count);
// The code indices of the global initialisers, run by Script_Prepare (copied).
void Script_SetGlobalInitialisers(const int32_t* code_indices, int32_t count);
bool Script_Prepare();
void Script_Free();

// The table behind Script_Data, which is inline: the interpreter looks a script up on every call.
struct ScriptTable {
    CScript** scripts = nullptr;
    char** names = nullptr;
    int32_t count = 0;
    bool exists = false;
};
extern ScriptTable g_Scripts;

inline CScript* Script_Data(int32_t index) {
    if (index < 0 || index >= g_Scripts.count) return nullptr;
    return g_Scripts.scripts[index];
}
int32_t Script_Count();
bool Script_Exists(int32_t index_or_id);
// The index of the entry with exactly this name, searching from the last; -1 when none.
int32_t Script_FindIndex(const char* name);
// The name lookup of the built-in table's linking: Script_FindIndex, unless a test points it at its
// own scripts.
extern int (*Script_Find)(const char* name);
// The id of "tsk_Script_" + name or of name itself, searching from the last; -1 when none.
int32_t Script_FindId(const char* name);
// The name without a leading "tsk_Script_"; "<undefined>" for an empty or invalid entry.
const char* Script_GetName(int32_t index_or_id);
CScript* Script_FindByCodeIndex(int32_t code_index);
CScript* Script_FindByFunction(CompiledScriptFunction function);
// Calls the script with the block's values as its arguments (a bytecode script releases them
// afterwards); false for an invalid or empty entry.
bool Script_Perform(int32_t index_or_id, CInstance* self, CInstance* other, int argc, RValue* result,
                    ScriptArguments* arguments);
// The static struct of script id `id`; null below 100000.
HbObjectBase* Script_GetStatic(int32_t id);
