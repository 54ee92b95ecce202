/*
 * Creates code objects, keeps them in an indexed table and on a linked list, and runs them.
 * Code_Add constructs an object, which binds itself either to a compiled function or to a bytecode
 * buffer and joins the list; Code_Execute later picks the path from what was bound. The compiled
 * function table or the game data's code records must therefore be in place, and g_CompiledMode
 * settled, before objects are created. The table owns its objects, and deleting one takes it off
 * the list.
 */
#include "core/code_object.h"

#include <cstring>

#include "core/game_data_state.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/vm_buffer.h"

namespace {

GameCodeScriptEntry* g_scriptTable = nullptr;
int32_t g_scriptTableCount = 0;

CCode* g_codeListHead = nullptr;
int32_t g_codeListCount = 0;

CCode** g_codeTable = nullptr;
int32_t g_codeTableCount = 0;
int32_t g_codeTableCapacity = 0;

bool StartsWith(const char* text, const char* prefix, size_t length) {
    return text && std::strncmp(text, prefix, length) == 0;
}

bool GrowCodeTable() {
    // Grows by half, but below 2 half rounds down to nothing, so one slot is added instead: 0, 1,
    // 2, 3, 4, 6, 9.
    int32_t capacity =
        g_codeTableCapacity < 2 ? g_codeTableCapacity + 1 : g_codeTableCapacity + g_codeTableCapacity / 2;
    auto* table = static_cast<CCode**>(
        MemoryManager::ReAlloc(g_codeTable, sizeof(CCode*) * capacity, __FILE__, __LINE__));
    // The old table and capacity stay in force when the allocation fails, so existing entries
    // remain reachable.
    if (!table) return false;
    g_codeTable = table;
    g_codeTableCapacity = capacity;
    return true;
}

}  // namespace

bool g_CodeExecutionEnabled = true;
bool g_CompiledMode = true;

void GameCode_SetScriptTable(GameCodeScriptEntry* entries, int32_t count) {
    g_scriptTable = entries;
    // A null table forces the count to 0, so the range check in GameCode_ScriptEntry also covers
    // the null pointer.
    g_scriptTableCount = entries ? count : 0;
}

GameCodeScriptEntry* GameCode_ScriptEntry(int32_t code_index) {
    if (code_index < 0 || code_index >= g_scriptTableCount) return nullptr;
    return &g_scriptTable[code_index];
}

int32_t GameCode_ScriptCount() {
    return g_scriptTableCount;
}

// Splits the index: 0x80000005 gives m_index 5 and leaves only bit 31 set in m_flags. An index
// with no matching entry or record still makes an object, one with no function or buffer, which
// Code_Execute passes over.
CCode::CCode(int32_t index, int32_t type)
    : m_kind(type + 1),
      m_constant(RValue_Unset()),
      m_index(index & 0x7FFFFFFF),
      m_flags(static_cast<int32_t>(static_cast<uint32_t>(index) & 0x80000000u)) {
    if (g_CompiledMode) {
        m_entry = GameCode_ScriptEntry(m_index);
        if (m_entry) {
            m_name = m_entry->name;
            // The name prefix decides which function signature Code_Execute casts to, so a script
            // must carry one of these two prefixes.
            m_isScript = StartsWith(m_name, "tsk_Script", 10) || StartsWith(m_name, "tsk_GlobalScript", 16);
        }
    } else {
        const std::vector<CodeChunkRecord>& records = Runner_GameData().codeRecords;
        if (static_cast<size_t>(m_index) < records.size()) {
            const CodeChunkRecord& r = records[static_cast<size_t>(m_index)];
            m_buffer = new VMBuffer(r.code, r.length, r.locals, r.argumentWord);
            m_name = r.name;
            m_entryOffset = static_cast<int32_t>(r.entryOffset);
            m_isScript = r.locals;
            // The low 13 bits are the argument count and the next three go to the flags: 0x2002
            // gives 2 arguments and flag value 1. The OR keeps bit 31 from the index.
            m_argumentCount = r.argumentWord & 0x1FFF;
            m_flags |= (r.argumentWord >> 13) & 7;
            if (r.source) m_source = m_sourceCopy = r.source;
        }
    }
    // New objects go in at the head, so the list runs from newest to oldest.
    m_next = g_codeListHead;
    g_codeListHead = this;
    ++g_codeListCount;
}

CCode::~CCode() {
    if (!m_unlinked) {
        // Walking the links rather than the objects lets the head be removed like any other
        // element.
        for (CCode** link = &g_codeListHead; *link; link = &(*link)->m_next) {
            if (*link == this) {
                *link = m_next;
                --g_codeListCount;
                break;
            }
        }
    }
    GC_RemoveGlobalObject(m_prototype);
    RValue_Free(&m_constant);
    delete m_buffer;
    delete m_debugInfo;
}

HbObjectBase* CCode::GetMethodPrototype() {
    if (!m_prototype) m_prototype = CreateMethodPrototype();
    return m_prototype;
}

CCode* Code_ListHead() {
    return g_codeListHead;
}

int32_t Code_ListCount() {
    return g_codeListCount;
}

// Frees only the pointer array, so objects still in it must be deleted first, as Code_DestroyTable
// does. If the allocation fails the capacity stays 0 and Code_Add grows the table from empty.
void Code_InitTable(int32_t code_chunk_count) {
    MemoryManager::Free(g_codeTable);
    g_codeTable = nullptr;
    g_codeTableCount = 0;
    g_codeTableCapacity = 0;
    if (code_chunk_count > 0) {
        g_codeTable = static_cast<CCode**>(
            MemoryManager::Alloc(sizeof(CCode*) * code_chunk_count, __FILE__, __LINE__, true));
        if (g_codeTable) g_codeTableCapacity = code_chunk_count;
    }
}

int32_t Code_Add(int32_t index, int32_t type) {
    if (g_codeTableCount == g_codeTableCapacity && !GrowCodeTable()) return -1;
    // Index -1 still takes a slot, which keeps later table indices in step with the order of
    // calls. It is tested before the constructor could read its top bit as a flag.
    g_codeTable[g_codeTableCount] = index == -1 ? nullptr : new CCode(index, type);
    return g_codeTableCount++;
}

CCode* Code_GetByIndex(int32_t table_index) {
    if (table_index < 0 || table_index >= g_codeTableCount) return nullptr;
    return g_codeTable[table_index];
}

int32_t Code_TableCount() {
    return g_codeTableCount;
}

void Code_DestroyTable() {
    for (int32_t i = 0; i < g_codeTableCount; ++i) delete g_codeTable[i];
    Code_InitTable(0);
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int /*argc*/) {
    // When execution is off, the error flag keeps its earlier value; otherwise it is cleared even
    // for a null code object.
    if (!g_CodeExecutionEnabled) return true;
    g_RuntimeErrorFlag = false;
    if (!code) return true;
    if (code->m_kind == 1 || code->m_kind == 2) {
        // A compiled function takes precedence over bytecode. The event form has no result
        // parameter, so *result is left as it was.
        if (code->m_entry && code->m_entry->function) {
            if (code->m_isScript) {
                reinterpret_cast<CompiledScriptFunction>(code->m_entry->function)(self, other, *result, 0,
                                                                                  nullptr);
            } else {
                reinterpret_cast<CompiledEventFunction>(code->m_entry->function)(self, other);
            }
        } else if (code->m_buffer && code->m_buffer->m_size > 0) {
            const ProfilerSection marker(code->m_index, kProfilerCode);
            // Arguments come from the current-argument globals, not from argc, which this function
            // ignores.
            VM_Execute(code, self, other, result, nullptr, g_CurrentArgumentCount, g_CurrentArguments, 0,
                       nullptr);
        }
    } else if (code->m_kind == kCodeKindConstant) {
        // The result's old value is released before the constant is copy-constructed over it.
        RValue_Free(result);
        RValue_CopyConstruct(result, &code->m_constant);
    }
    return true;
}

bool Code_ExecuteWrapper(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc) {
    Code_Execute(self, other, code, result, argc);
    return true;
}

bool Code_ExecuteWrapper2(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc) {
    Code_Execute(self, other, code, result, argc);
    return true;
}

void Code_Free() {}
