// Code objects: one per piece of code the game runs (an object's event, a script, a room's
// creation code, a global initialiser), bound to a function of the compiled game. The code table
// is indexed in the order of Code_Add; every code object made with an index is also on the global
// code list.
// The compiled game's table of functions (GameCode_SetScriptTable) is core state that the runner's
// linker fills (tests fill it with their own functions). In compiled mode code objects bind those
// functions and carry no bytecode; otherwise a code object whose index lies inside the code chunk
// gets a VMBuffer over the chunk's bytes.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class VMBuffer;

// The form of a compiled event body.
using CompiledEventFunction = void (*)(CInstance* self, CInstance* other);

// The id record of a compiled function: its name and the id the linker writes.
struct GameCodeNameRecord {
    const char* name;
    int32_t id;
};

// One entry of the compiled game's function table, indexed by code index. The function has the
// script-body form for scripts and the event-body form otherwise.
struct GameCodeScriptEntry {
    const char* name;
    void* function;
    GameCodeNameRecord* nameRecord;
};

// The compiled table: `count` entries (the table is not copied and must outlive its use).
void GameCode_SetScriptTable(GameCodeScriptEntry* entries, int32_t count);
// The entry at a code index; null outside the table.
GameCodeScriptEntry* GameCode_ScriptEntry(int32_t code_index);
// Entries of the compiled table; 0 while none is installed.
int32_t GameCode_ScriptCount();

// Set from the start; the runner clears it for a run whose program hands it no compiled function
// table (a bytecode build).
extern bool g_CompiledMode;

// Kinds of code objects (the creation type + 1).
constexpr int32_t kCodeKindConstant = 3;

class CCode {
public:
    // `index` is the code index with the top bit as a flag; the kind is `type` + 1.
    CCode(int32_t index, int32_t type);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // The code's "[[Method]]" prototype, created on first use and pinned.
    HbObjectBase* GetMethodPrototype();

    CCode* m_next = nullptr;
    int32_t m_kind;
    const char* m_source = "";
    RValue m_constant;
    VMBuffer* m_buffer = nullptr;
    VMBuffer* m_debugInfo = nullptr;
    const char* m_sourceCopy = "";
    const char* m_name = nullptr;
    int32_t m_index;
    GameCodeScriptEntry* m_entry = nullptr;
    int32_t m_unlinked = 0;
    int32_t m_isScript = 0;  // bytecode builds: the locals count
    int32_t m_entryOffset = 0;
    int32_t m_argumentCount = 0;
    int32_t m_flags;  // bit 31 from the creation index; bytecode: bits 0-2 from the argument word
    HbObjectBase* m_prototype = nullptr;

    int32_t LocalsCount() const { return m_isScript; }
};

// Head and length of the global code list.
CCode* Code_ListHead();
int32_t Code_ListCount();

// Empties the code table and gives it room for the code chunk's count (destroys nothing).
void Code_InitTable(int32_t code_chunk_count);
// Appends a new code object (null for index -1) and answers its table index.
int32_t Code_Add(int32_t index, int32_t type);
// The table's entry; null past the end.
CCode* Code_GetByIndex(int32_t table_index);
int32_t Code_TableCount();
// Destroys every code object of the table and empties it.
void Code_DestroyTable();

// Switched off, Code_Execute runs nothing (on by default).
extern bool g_CodeExecutionEnabled;

// Runs the code: its compiled function, or its bytecode through VM_Execute (with the current
// arguments). Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_ExecuteWrapper(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_ExecuteWrapper2(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
// Module shutdown; nothing to do.
void Code_Free();
