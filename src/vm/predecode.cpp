/*
 * Turns a buffer's verified code into a table of handler pointers and a table of instruction
 * indices, and shares both between buffers with the same code pointer and length.
 * VM_PreDecodeBlock verifies, looks in the map, decodes on a miss and takes a reference;
 * VMBuffer::PreDecode looks in the map first and goes through VM_PreDecodeBlock on a miss.
 * VM_FreeDecoded gives the reference back, and the last release removes the map record. Handlers
 * are read from the global variables at decode time, so they must be installed before a block is
 * decoded.
 */
#include "vm/predecode.h"

#include <cstdint>

#include "core/builtin_table.h"
#include "core/game_data_state.h"
#include "core/hash_map.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/vm_buffer.h"
#include "vm/bytecode.h"
#include "vm/vm_fused.h"

namespace {

constexpr const char* kTableSource = "Files/Code/VMBuffer";

// Keyed by pointer and length: a record sharing a block with another length gets tables that cover
// every offset it can reach.
struct DecodeKey {
    const uint8_t* code;
    uint32_t length;
};
struct DecodeKeyKind {
    using Key = DecodeKey;
    // The length is left out of the hash, so two lengths over one pointer collide and Equals tells
    // them apart. The mask keeps the result within 31 bits.
    static uint32_t Hash(const DecodeKey& key) {
        return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(key.code) + 1) & 0x7FFFFFFF);
    }
    static bool Equals(const DecodeKey& a, const DecodeKey& b) {
        return a.code == b.code && a.length == b.length;
    }
};
using DecodeMap = CHash<VMDecodedTables*, DecodeKeyKind>;

DecodeMap* g_decodeMap = nullptr;

// Frees the map at exit once no record is left in it; buffers destroyed later still find a map.
struct DecodeMapAtExit {
    ~DecodeMapAtExit() {
        if (g_decodeMap && g_decodeMap->Count() == 0) {
            delete g_decodeMap;
            g_decodeMap = nullptr;
        }
    }
};

DecodeMap& Map() {
    static DecodeMapAtExit at_exit;
    // The pointer is tested on every call because the exit object may have deleted the map and set
    // it back to null; a later call then gets a new one.
    if (!g_decodeMap) g_decodeMap = new DecodeMap(8);
    return *g_decodeMap;
}

// The buffer must hold no tables yet, or its old record would keep a reference that nobody gives
// back. Both callers return early when m_pConvertedBuffer is set.
void TakeTables(VMBuffer* buffer, VMDecodedTables* record) {
    ++record->references;
    buffer->m_pDecoded = record;
    buffer->m_pConvertedBuffer = record->handlers;
    buffer->m_pJumpBuffer = record->jumps;
    buffer->m_maxStackDepth = record->maxDepth;
}

// Builds the tables of verified code.
VMDecodedTables* Decode(const uint8_t* code, uint32_t length, uint32_t max_depth) {
    // A first pass counts the instructions to size the tables; it relies on verified code, where
    // the sizes lead exactly to the end. An instruction of 8 bytes followed by one of 4 gives
    // length 12, count 2 and words 3, so handlers gets 3 slots and jumps gets 4.
    uint32_t count = 0;
    for (uint32_t pc = 0; pc < length; pc += VM_InstructionSize(LE_ReadU32(code + pc), true)) ++count;
    const size_t words = length / 4;
    auto* handlers = static_cast<void**>(
        MemoryManager::Alloc(8 * (static_cast<size_t>(count) + 1), kTableSource, 156, true));
    auto* jumps = static_cast<int32_t*>(MemoryManager::Alloc(4 * (words + 1), kTableSource, 157, true));
    auto* record = static_cast<VMDecodedTables*>(
        MemoryManager::Alloc(sizeof(VMDecodedTables), __FILE__, __LINE__, true));
    // The debug loop's table, without fused runs.
    auto* singles = static_cast<void**>(
        MemoryManager::Alloc(8 * (static_cast<size_t>(count) + 1), kTableSource, 158, true));
    // The four blocks are checked together, so one failed allocation gives back the others and the
    // caller sees just null.
    if (!handlers || !jumps || !record || !singles) {
        MemoryManager::Free(handlers);
        MemoryManager::Free(jumps);
        MemoryManager::Free(record);
        MemoryManager::Free(singles);
        return nullptr;
    }
    // The loop stops before the extra last entry, which keeps the 0 that the header promises.
    // Words that start no instruction keep this -1.
    for (size_t w = 0; w < words; ++w) jumps[w] = -1;
    uint32_t index = 0;
    for (uint32_t pc = 0; pc < length;) {
        const uint32_t word = LE_ReadU32(code + pc);
        // With an 8-byte instruction at 0 and the next one at 8, jumps becomes 0, -1, 1.
        jumps[pc / 4] = static_cast<int32_t>(index);
        const VMHandler single = VM_ChooseHandler(word, code + pc + 4);
        // A fused handler replaces the entry at the start of its run, while pc still advances by
        // one instruction. The later instructions of the run keep their own slots, so the indices
        // in jumps hold for both tables and a jump into the middle of a run finds a handler.
        const VMHandler fused = VM_ChooseFused(code, length, pc);
        singles[index] = reinterpret_cast<void*>(single);
        handlers[index++] = reinterpret_cast<void*>(fused ? fused : single);
        pc += VM_InstructionSize(word, true);
    }
    handlers[count] = singles[count] = nullptr;
    *record = {code, length, 0, handlers, jumps, max_depth, singles};
    // The record goes in with a count of 0, and the caller's TakeTables makes it 1. When the
    // insert fails nothing else refers to the record, so it is freed here.
    if (!Map().Insert({code, length}, record)) {
        MemoryManager::Free(handlers);
        MemoryManager::Free(jumps);
        MemoryManager::Free(singles);
        MemoryManager::Free(record);
        return nullptr;
    }
    return record;
}

// The verifier and the stack item query must get the same answer about where the code lives, so
// both ask through this function.
bool InMemory(const VMBuffer* buffer) {
    return !GameData_HoldsPointer(buffer->m_pBuffer);
}

}  // namespace

VMHandler g_VMHandlers[32] = {
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
    VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction, VM_UnhandledInstruction,
};
VMHandler g_VMStoreLocalHandler = VM_UnhandledInstruction;
VMHandler g_VMConvIntToVariableHandler = VM_UnhandledInstruction;
VMHandler g_VMCallBuiltinFastHandler = VM_UnhandledInstruction;
VMHandler g_VMCallScriptFastHandler = VM_UnhandledInstruction;
// Null marks these forms as not installed, and the decoder then falls back to the general slot.
// The four above are returned without a test, so they start with a real function instead.
VMHandler g_VMPushLocalFastHandler = nullptr;
VMHandler g_VMPushArgumentFastHandler = nullptr;
VMHandler g_VMPushSelfFastHandler = nullptr;
VMHandler g_VMPushElementFastHandler = nullptr;
VMHandler g_VMConvVariableToIntHandler = nullptr;
VMHandler g_VMPopVariableHandler = nullptr;
bool g_VMFuseRuns = false;

uint8_t* VM_UnhandledInstruction(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* activation) {
    VM_Error(activation, "Unhandled instruction %s (%08x)", VM_OpcodeName(word >> 24, word), word);
    return sp;
}

// This changes the variables alone: tables decoded earlier keep the handler pointers that were
// copied into them.
void VM_ResetHandlers() {
    for (VMHandler& h : g_VMHandlers) h = VM_UnhandledInstruction;
    g_VMStoreLocalHandler = g_VMConvIntToVariableHandler = VM_UnhandledInstruction;
    g_VMCallBuiltinFastHandler = g_VMCallScriptFastHandler = VM_UnhandledInstruction;
    g_VMPushLocalFastHandler = g_VMPushArgumentFastHandler = g_VMPushSelfFastHandler = nullptr;
    g_VMPushElementFastHandler = g_VMConvVariableToIntHandler = g_VMPopVariableHandler = nullptr;
    g_VMFuseRuns = false;
}

namespace {

// push.v with its reference in the operand and the instance in the immediate, with no index or
// with one on the stack.
VMHandler PushFastForm(uint32_t word, const uint8_t* operand) {
    // Bits 20 to 23 are ignored. The word 0xC005FFF9 passes with instance 0xFFF9, which is -7, and
    // an operand whose top four bits are 0xA then selects the local form.
    if ((word & 0xFF0F0000u) != 0xC0050000u) return nullptr;
    const uint32_t form = LE_ReadU32(operand) & 0xF0000000u;
    const int16_t instance = static_cast<int16_t>(word & 0xFFFF);
    // The indexed form covers self and local variables; an argument with an index gets null here
    // and ends up in slot 0.
    if (form == 0x20000000u) return instance == -1 || instance == -7 ? g_VMPushElementFastHandler : nullptr;
    if (form != 0xA0000000u) return nullptr;
    switch (instance) {
        case -1:
            return g_VMPushSelfFastHandler;
        case -7:
            return g_VMPushLocalFastHandler;
        case -15:
            return g_VMPushArgumentFastHandler;
        default:
            return nullptr;
    }
}

}  // namespace

VMHandler VM_ChooseHandler(uint32_t word, const uint8_t* operand) {
    const VMOpcode op{word};
    const uint32_t index = op.HandlerIndex();
    // The low 24 bits hold the two type nibbles 5 and 5 and the instance -7 (0xFFF9), so a store
    // to another instance takes slot 5.
    if (index == 5 && (word & 0xFFFFFF) == 0x55FFF9 && op.HasOperand()) return g_VMStoreLocalHandler;
    if (index == 7 && (word & 0xFF0F00) == 0x520000) return g_VMConvIntToVariableHandler;
    if (index == 7 && (word & 0xFF0F00) == 0x250000 && g_VMConvVariableToIntHandler)
        return g_VMConvVariableToIntHandler;
    if (index == 0)
        if (VMHandler fast = PushFastForm(word, operand)) return fast;
    if (index == 30 && (word & 0xFF0F0000u) == 0x9E050000u && g_VMPopVariableHandler)
        return g_VMPopVariableHandler;
    if (index == 25 && op.T1() == 2 && op.HasOperand()) {
        const int32_t id = LE_ReadI32(operand);
        if (id < kFirstScriptId) return g_VMCallBuiltinFastHandler;
        // Ids from kFirstScriptId up to kFirstExtensionFunctionId - 2 are scripts. The id just
        // below the extension range is excluded from them and takes the general call, as do the
        // extension ids themselves.
        if (id == kFirstExtensionFunctionId - 1 || id >= kFirstExtensionFunctionId) return g_VMHandlers[25];
        return g_VMCallScriptFastHandler;
    }
    return g_VMHandlers[index];
}

bool VM_PreDecodeBlock(VMBuffer* buffer, const uint32_t* entries, size_t entry_count,
                       const VMCodeLimits& limits, VMCodeFault* fault) {
    uint32_t max_depth = 0;
    // Verification comes before the early return, so each call checks its own entries even when
    // the buffer already has its tables.
    if (!VM_VerifyCode(buffer->m_pBuffer, buffer->m_size, entries, entry_count, limits, InMemory(buffer),
                       &max_depth, fault))
        return false;
    if (buffer->m_pConvertedBuffer) return true;
    VMDecodedTables* record = nullptr;
    if (const DecodeMap::Slot* slot = Map().Find({buffer->m_pBuffer, buffer->m_size})) record = slot->value;
    if (!record) record = Decode(buffer->m_pBuffer, buffer->m_size, max_depth);
    if (!record) {
        if (fault) *fault = {0, "no memory for the decoded tables"};
        return false;
    }
    TakeTables(buffer, record);
    return true;
}

bool VMBuffer::PreDecode(const char* name, VMActivation* activation) {
    if (m_pConvertedBuffer) return true;
    // A hit needs no verification, because records enter the map only through VM_PreDecodeBlock,
    // after its check has passed.
    if (const DecodeMap::Slot* slot = Map().Find({m_pBuffer, m_size})) {
        TakeTables(this, slot->value);
        return true;
    }
    // No list of code objects is available here, so offset 0 is the one entry verified.
    const uint32_t entry = 0;
    VMCodeFault fault;
    if (VM_PreDecodeBlock(this, &entry, 1, VM_CurrentCodeLimits(), &fault)) return true;
    VM_Error(activation, "%s: %s at offset 0x%x", name ? name : "<code>", fault.what.c_str(), fault.offset);
    return false;
}

bool VM_StackItemsOfBlock(const VMBuffer* buffer, uint32_t entry, uint32_t pc, VMItemsPlace place,
                          VMStackItems* out) {
    return buffer && VM_StackItemsAt(buffer->m_pBuffer, buffer->m_size, entry, VM_CurrentCodeLimits(),
                                     InMemory(buffer), pc, place, out);
}

void VM_FreeDecoded(VMBuffer* buffer) {
    VMDecodedTables* record = buffer->m_pDecoded;
    // The fields are cleared before the count is tested, so the buffer loses its tables even when
    // others still share them, and a second call finds a null record and returns.
    buffer->m_pDecoded = nullptr;
    buffer->m_pConvertedBuffer = nullptr;
    buffer->m_pJumpBuffer = nullptr;
    buffer->m_maxStackDepth = 0;
    if (!record || --record->references > 0) return;
    // The map entry must go before the record is freed: its key is read from the record, and a
    // later lookup must not find freed tables.
    Map().Remove({record->code, record->length});
    MemoryManager::Free(record->handlers);
    MemoryManager::Free(record->jumps);
    MemoryManager::Free(record->single);
    MemoryManager::Free(record);
}

uint32_t VM_DecodedBlockCount() {
    return Map().Count();
}
