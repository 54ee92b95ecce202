/*
 * Turns the game-data image into code that can run by rewriting it in place. Variable and function
 * names are resolved to numbers, which are written over the chains linking their uses; code
 * records are then checked, and outside compiled mode their blocks are predecoded. NewChunkLayout
 * selects between two record formats throughout. Linking uses up the data it reads: chain
 * distances are overwritten and old opcodes renumbered, so an image can go through it only once.
 * The variable counts must be read before the global object is created, and the code records
 * prepared before predecoding.
 */
#include "runner/code_linking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/builtin_table.h"
#include "core/game_data_state.h"
#include "core/gc_roots.h"
#include "core/gc_thread.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "runner/game_data.h"
#include "vm/bytecode.h"
#include "vm/predecode.h"

// Filled by VARI_Link in the new layout and read by Runner_CreateGlobals as the sizes to use when
// the compiled tables give none.
VariableChunkCounts g_VariableChunkCounts;

namespace {

// Returns false in every case, so a caller can return its result directly. `offset` is a position
// in the file, not in the chunk.
bool Fail(std::string* error, const GameDataChunk& chunk, uint64_t offset, const std::string& what) {
    if (error) {
        char at[48];
        std::snprintf(at, sizeof at, " at offset 0x%llx", static_cast<unsigned long long>(offset));
        *error = std::string(chunk.tag, 4) + ": " + what + at;
    }
    return false;
}

// A name offset must be a terminated text inside the image.
const char* NameAt(const uint8_t* image, size_t size, uint32_t offset) {
    // Offset 0 means no name. The search for a terminator stops at the end of the image, so later
    // string calls can't run past it.
    if (offset == 0 || offset >= size) return nullptr;
    return std::memchr(image + offset, 0, size - offset) ? reinterpret_cast<const char*>(image + offset)
                                                         : nullptr;
}

// The kinds differ in where the patched word lies and in how many of its bits hold the distance to
// the next use.
enum class Chain { VariableOld, VariableNew, FunctionOld, FunctionNew };

// Follows a use chain and writes `value` into each use. Every use and the word after it lie inside
// the image before anything is written there, and the count can never exceed the image's words.
bool PatchChain(uint8_t* image, size_t size, const GameDataChunk& chunk, const char* name, uint32_t count,
                uint32_t first, Chain chain, int32_t value, std::string* error) {
    if (!CountFits(count, 4, size))
        return Fail(error, chunk, first, "use count of \"" + std::string(name) + "\" exceeds the file");
    // Signed and 64 bits wide, so a backward distance that leads before the image shows up as a
    // negative number.
    int64_t use = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (use < 0 || static_cast<uint64_t>(use) + 8 > size)
            return Fail(error, chunk, static_cast<uint64_t>(use),
                        "use chain of \"" + std::string(name) + "\" leaves the file");
        // In the new function layout the use points at the operand word itself; in the others it
        // points at the instruction, with the operand 4 bytes later.
        uint8_t* word_at = image + use + (chain == Chain::FunctionNew ? 0 : 4);
        const uint32_t word = LE_ReadU32(word_at);
        int64_t distance;
        uint32_t patched;
        switch (chain) {
            case Chain::VariableOld:
                // The two shifts sign-extend the low 29 bits: 0x1FFFFFF8 becomes 0xFFFFFFC0, then
                // -8.
                distance = static_cast<int32_t>(word << 3) >> 3;
                patched = (word & 0xF8000000u) | (static_cast<uint32_t>(value) & 0x07FFFFFFu);
                break;
            case Chain::VariableNew:
                // Here the distance has 28 bits, so 0x0FFFFFF8 is -8.
                distance = static_cast<int32_t>(word << 4) >> 4;
                // The top 5 bits stay and the low 27 take the slot: 0xA0000010 with slot 100
                // becomes 0xA0000064, and the next use is 16 bytes on.
                patched = (word & 0xF8000000u) | (static_cast<uint32_t>(value) & 0x07FFFFFFu);
                break;
            default:
                distance = static_cast<int32_t>(word);
                patched = static_cast<uint32_t>(value);
                break;
        }
        // The distance was taken from this same word, so it must be decoded before the write. The
        // step after the last use is never checked, because the loop ends there. When a later use
        // fails, the earlier ones stay patched.
        LE_WriteU32(word_at, patched);
        use += distance;
    }
    return true;
}

// Code objects bind to the compiled table by index alone, so the record's name must be the entry's.
bool MatchesCompiledEntry(const uint8_t* image, size_t size, const GameDataChunk& chunk, uint32_t index,
                          uint64_t record, std::string* error) {
    const char* name = NameAt(image, size, LE_ReadU32(image + record));
    const GameCodeScriptEntry* entry = GameCode_ScriptEntry(static_cast<int32_t>(index));
    const char* compiled = entry && entry->name ? entry->name : nullptr;
    if (name && compiled && std::strcmp(name, compiled) == 0) return true;
    return Fail(error, chunk, record,
                "entry " + std::to_string(index) + " is \"" + (name ? name : "") +
                    "\" but the compiled function " + std::to_string(index) + " is \"" +
                    (compiled ? compiled : "(none)") + "\"");
}

}  // namespace

bool VARI_Link(uint8_t* image, size_t size, const GameDataChunk& chunk, std::string* error) {
    // The old layout has no locals count: its code has no local slots.
    Variable_SetMaxLocals(0);
    // 32 bytes is the least that holds the new layout's 12-byte header and one 20-byte record.
    // Unlike the other failures, this one returns false without setting the error text.
    if (chunk.length <= 31) {
        Variable_InitTables(0, 0, 0);
        return false;
    }
    const uint8_t* p = image + chunk.offset;
    uint32_t at = 0;
    uint32_t record_size = 12;
    if (NewChunkLayout) {
        // The two counts size the variable tables and the global object: each names variables
        // that have a record, so neither can exceed the records the chunk holds.
        const uint32_t records = (chunk.length - 12) / 20;
        const int32_t globals = static_cast<int32_t>(LE_ReadU32(p));
        const int32_t instances = static_cast<int32_t>(LE_ReadU32(p + 4));
        if (globals < 0 || !CountFits(static_cast<uint64_t>(globals), 1, records))
            return Fail(
                error, chunk, chunk.offset,
                "global variable count " + std::to_string(globals) + " runs past the end of the chunk");
        if (instances < 0 || !CountFits(static_cast<uint64_t>(instances), 1, records))
            return Fail(
                error, chunk, chunk.offset + 4,
                "instance variable count " + std::to_string(instances) + " runs past the end of the chunk");
        VariableChunkCounts& counts = g_VariableChunkCounts;
        counts.globals = globals;
        counts.instances = instances == 0 ? 2 : instances;
        counts.maxLocals = static_cast<int32_t>(LE_ReadU32(p + 8));
        Variable_InitTables(counts.globals,
                            static_cast<int32_t>((static_cast<uint64_t>(chunk.length) + 7) / 20),
                            counts.maxLocals);
        at = 12;
        record_size = 20;
    }
    // Old-layout trailing bytes short of a record are ignored.
    for (; chunk.length - at >= record_size; at += record_size) {
        const uint8_t* r = p + at;
        const uint32_t name_offset = LE_ReadU32(r);
        // In the new layout a zero name offset ends the list early; in the old one it falls
        // through to the error below.
        if (NewChunkLayout && name_offset == 0) break;
        const char* name = NameAt(image, size, name_offset);
        if (!name) return Fail(error, chunk, chunk.offset + at, "variable name outside the file");
        int32_t slot;
        uint32_t count, first;
        if (NewChunkLayout) {
            const int32_t kind = static_cast<int32_t>(LE_ReadU32(r + 4));
            const int32_t id = static_cast<int32_t>(LE_ReadU32(r + 8));
            // An id of -6 is handed on in place of the record's kind.
            slot = Variable_FindOrAddInstance(name, id == -6 ? -6 : kind);
            count = LE_ReadU32(r + 12);
            first = LE_ReadU32(r + 16);
        } else {
            slot = Variable_FindOrAdd(name);
            count = LE_ReadU32(r + 4);
            first = LE_ReadU32(r + 8);
        }
        if (slot < 0) Runtime_Error("Error on load\nUnable to find variable %s\n", name);
        if (!PatchChain(image, size, chunk, name, count, first,
                        NewChunkLayout ? Chain::VariableNew : Chain::VariableOld, slot, error))
            return false;
    }
    return true;
}

// Old-layout records simply fill the chunk. The new layout starts with a count, and what follows
// the counted records describes the locals of the code.
bool FUNC_Link(uint8_t* image, size_t size, const GameDataChunk& chunk, std::string* error) {
    const uint8_t* p = image + chunk.offset;
    uint64_t at = 0;
    uint64_t end = chunk.length;
    if (NewChunkLayout) {
        if (chunk.length < 4)
            return Fail(error, chunk, chunk.offset, "function count past the end of the chunk");
        const uint32_t count = LE_ReadU32(p);
        if (!CountFits(count, 12, chunk.length - 4))
            return Fail(error, chunk, chunk.offset, "function count runs past the end of the chunk");
        at = 4;
        // The check above keeps this within the chunk, so the length left for the locals can't
        // wrap. A count of 3 ends the records at byte 40.
        end = 4 + 12 * static_cast<uint64_t>(count);
    }
    for (; end - at >= 12; at += 12) {
        const uint8_t* r = p + at;
        const char* name = NameAt(image, size, LE_ReadU32(r));
        if (!name) return Fail(error, chunk, chunk.offset + at, "function name outside the file");
        int32_t id = -1;
        // A negative id is treated the same as a name that isn't found.
        if (!Builtin_FindId(name, &id) || id < 0)
            Runtime_Error("Error on load\nUnable to find function %s\n", name);
        if (!PatchChain(image, size, chunk, name, LE_ReadU32(r + 4), LE_ReadU32(r + 8),
                        NewChunkLayout ? Chain::FunctionNew : Chain::FunctionOld, id, error))
            return false;
    }
    if (NewChunkLayout)
        return Variable_LoadCodeLocals(image, size, chunk.offset + end, chunk.length - end, error);
    return true;
}

// Renumbers the low 5 bits of the top byte and keeps the 3 bits above them. 1 to 16 become 5 to
// 20, 17 to 22 all become 21, 23 to 30 become 22 to 29, and 0 and 31 stay. A second pass would
// change the result again (1 to 5, then 5 to 9), so each word may be converted only once.
uint32_t Bytecode_ConvertOldOpcode(uint32_t word) {
    const uint32_t op = (word >> 24) & 0x1F;
    uint32_t converted = op;
    if (op >= 1 && op <= 16) {
        converted = op + 4;
    } else if (op >= 17 && op <= 22) {
        converted = 21;
        // The six opcodes that fold into 21 are told apart by a number from 1 to 6 in bits 8 to
        // 15: 0x13000000 is opcode 19 and becomes 0x15000300.
        word = (word & ~0xFF00u) | ((op - 16) << 8);
    } else if (op >= 23 && op <= 30) {
        converted = op - 1;
    }
    return (word & ~(0x1Fu << 24)) | (converted << 24);
}

namespace {

// A block of code bytes as the walk found it: its length and which words start an instruction.
struct CodeBlock {
    uint32_t length = 0;
    std::vector<bool> starts;
};

// Walks one block once: old-layout opcodes are converted in place, a debugger string operand is
// refused (the loader and the interpreter would step it differently), and the last instruction
// must end at the length.
bool WalkBlock(uint8_t* image, const GameDataChunk& chunk, uint64_t start, uint32_t length, CodeBlock* block,
               std::string* error) {
    uint8_t* code = image + start;
    block->length = length;
    block->starts.assign(length / 4, false);
    uint64_t pc = 0;
    while (pc < length) {  // the length is a multiple of 4
        // Lets CODE_Prepare check later that an entry offset doesn't land on an operand word.
        block->starts[pc / 4] = true;
        uint32_t word = LE_ReadU32(code + pc);
        if (!NewChunkLayout) {
            // Must come before the checks below, which read the word in the new numbering. It is
            // written back so that the predecoder sees the same opcodes.
            word = Bytecode_ConvertOldOpcode(word);
            LE_WriteU32(code + pc, word);
        }
        if ((word & kVMOperandFlag) && ((word >> 16) & 0x0F) == kVMTypeDebugString)
            return Fail(error, chunk, start + pc, "debugger string operand in game code");
        const uint32_t size = VM_InstructionSize(word, false);
        // `pc` is below the length here, so the difference can't wrap.
        if (size > length - pc)
            return Fail(error, chunk, start + pc, "instruction runs past the end of its code");
        pc += size;
    }
    return true;
}

}  // namespace

// Works in two passes: records that start at the beginning of their code are checked and their
// blocks walked first, then those that enter a block further in. The result is stored only when
// every record has passed, so a failure leaves codeRecords empty.
bool CODE_Prepare(uint8_t* image, size_t size, const GameDataChunk& chunk, std::string* error) {
    GameDataState& state = Runner_GameData();
    state.codeRecords.clear();
    const uint8_t* p = image + chunk.offset;
    if (chunk.length < 4) return Fail(error, chunk, chunk.offset, "code count past the end of the chunk");
    const uint32_t count = LE_ReadU32(p);
    if (!CountFits(count, 4, chunk.length - 4))
        return Fail(error, chunk, chunk.offset, "code count runs past the end of the chunk");
    const uint64_t record_size = NewChunkLayout ? 20 : 8;
    std::vector<CodeChunkRecord> records(count);
    std::vector<uint64_t> record_at(count);
    std::vector<uint32_t> sharing;
    std::map<uint64_t, CodeBlock> blocks;  // by file offset of the block
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry_at = chunk.offset + 4 + 4 * static_cast<uint64_t>(i);
        const uint64_t record = LE_ReadU32(p + 4 + 4 * i);
        if (record + record_size > size) return Fail(error, chunk, entry_at, "code record outside the file");
        record_at[i] = record;
        CodeChunkRecord& r = records[i];
        r.name = NameAt(image, size, LE_ReadU32(image + record));
        if (!r.name) return Fail(error, chunk, record, "code name outside the file");
        if (Runner_GameData().codeInfo && !MatchesCompiledEntry(image, size, chunk, i, record, error))
            return false;
        r.length = LE_ReadU32(image + record + 4);
        if (r.length % 4 != 0)
            return Fail(error, chunk, record + 4,
                        "code length " + std::to_string(r.length) + " is not a multiple of 4");
        int64_t start = static_cast<int64_t>(record) + 8;
        if (NewChunkLayout) {
            const uint32_t field3 = LE_ReadU32(image + record + 8);
            // One word holds two 16-bit fields: 0x00020005 gives 5 locals and an argument word of
            // 2.
            r.locals = static_cast<int32_t>(field3 & 0xFFFF);
            r.argumentWord = static_cast<int32_t>(field3 >> 16);
            // The offset is signed and counts from its own field at record + 12, so code may lie
            // before its record: record 0x200 with -0x100 starts at 0x10C. In the old layout the
            // code follows the 8-byte record directly.
            start = static_cast<int64_t>(record) + 12 + static_cast<int32_t>(LE_ReadU32(image + record + 12));
            r.entryOffset = LE_ReadU32(image + record + 16);
        }
        // The sign is tested first, because a negative start would turn into a huge number in the
        // cast.
        if (start < 0 || static_cast<uint64_t>(start) + r.length > size)
            return Fail(error, chunk, record, "bytecode outside the file");
        r.code = image + start;
        r.source = Debug_GetSourceText(static_cast<int32_t>(i));
        if (r.entryOffset != 0) {
            // The record that owns the block may come later in the table, so this one waits until
            // all owners have been seen.
            sharing.push_back(i);
            continue;
        }
        // Looked up before blocks[start] can create the entry. Two records with the same start
        // must not cause two walks, since a walk rewrites old opcodes.
        auto found = blocks.find(static_cast<uint64_t>(start));
        if (found == blocks.end()) {
            if (!WalkBlock(image, chunk, static_cast<uint64_t>(start), r.length, &blocks[start], error))
                return false;
        } else if (r.length > found->second.length) {
            return Fail(error, chunk, record + 4,
                        "code length " + std::to_string(r.length) + " claims more than the " +
                            std::to_string(found->second.length) + " bytes of its shared block");
        }
    }
    // Records that start inside another record's block: the block is walked once, by its owner.
    for (uint32_t i : sharing) {
        CodeChunkRecord& r = records[i];
        const uint64_t start = static_cast<uint64_t>(r.code - image);
        auto found = blocks.find(start);
        // No record enters this block at its beginning, so the first one sharing it sets the
        // length that later ones are held to.
        if (found == blocks.end()) {
            if (!WalkBlock(image, chunk, start, r.length, &blocks[start], error)) return false;
            found = blocks.find(start);
        }
        const CodeBlock& block = found->second;
        if (r.length > block.length)
            return Fail(error, chunk, record_at[i] + 4,
                        "code length " + std::to_string(r.length) + " claims more than the " +
                            std::to_string(block.length) + " bytes of its shared block");
        // The range and alignment tests must come before the index into `starts`, which has one
        // flag for each 4-byte word: entry 0x10 looks at flag 4.
        if (r.entryOffset >= block.length || r.entryOffset % 4 != 0 || !block.starts[r.entryOffset / 4]) {
            char what[96];
            std::snprintf(what, sizeof what, "entry offset 0x%x is not an instruction of its code",
                          r.entryOffset);
            return Fail(error, chunk, record_at[i] + 16, what);
        }
    }
    state.codeRecords = std::move(records);
    return true;
}

// Builds the interpreter's tables from the records CODE_Prepare stored; compiled mode needs none
// and succeeds at once. A single bad block discards the tables of all the others.
bool Runner_PreDecodeCode(std::string* error) {
    GameDataState& state = Runner_GameData();
    state.decodedBlocks.clear();
    if (g_CompiledMode) return true;
    // Records over one block with one length share their tables, entered at each record's entry.
    std::map<std::pair<const uint8_t*, uint32_t>, std::vector<uint32_t>> blocks;
    for (const CodeChunkRecord& r : state.codeRecords) blocks[{r.code, r.length}].push_back(r.entryOffset);
    const VMCodeLimits limits = VM_CurrentCodeLimits();
    for (auto& [key, entries] : blocks) {
        // std::unique drops only neighbouring repeats, so the entries are sorted first: {0, 16, 0}
        // becomes {0, 16}.
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        auto buffer = std::make_unique<VMBuffer>(const_cast<uint8_t*>(key.first), key.second, 0, 0);
        VMCodeFault fault;
        if (!VM_PreDecodeBlock(buffer.get(), entries.data(), entries.size(), limits, &fault)) {
            if (error) {
                char at[48];
                std::snprintf(at, sizeof at, " at offset 0x%llx",
                              static_cast<unsigned long long>(key.first - state.image) + fault.offset);
                *error = "CODE: " + fault.what + at;
            }
            state.decodedBlocks.clear();
            return false;
        }
        state.decodedBlocks.push_back(std::move(buffer));
    }
    return true;
}

void Runner_CreateGlobals(GameCodeInfo* info) {
    // An existing global object makes a repeated call do nothing, so the tables aren't reset and
    // no second thread is started.
    if (g_pGlobalObject) return;
    int32_t globals = g_VariableChunkCounts.globals;
    int32_t instances = g_VariableChunkCounts.instances;
    if (info) {
        // Counts from the compiled tables win only when they are above zero; otherwise the chunk's
        // counts stand.
        if (info->globalNameCount > 0) globals = info->globalNameCount;
        if (info->instanceSlotCount > 0) instances = info->instanceSlotCount;
        Variable_InitTables(globals, instances, 0);
        // The list ends at its first null entry or at the global count, whichever comes first.
        for (int32_t i = 0; info->variables && i < globals && info->variables[i]; ++i) {
            GameCodeNameRecord* record = info->variables[i];
            // Stores the id in the record; Runner_BindCompiledNames later tells user variables
            // from built-in ones by it.
            record->id = Variable_FindOrAddInstance(record->name, 1, 1);
            Variable_AddGlobalName(record->name);
        }
    }
    for (int g = 0; g < kGCGenerations; ++g) GC_GetGeneration(g)->index = g;
    GC_CreateGlobals(globals, instances);
    // Started last, once the generations are numbered and the global object exists.
    GC_StartThread();
}

// Connects the compiled tables to the runtime's names and ids. The variable and function lists end
// at a null pointer, while the scripts come with a count.
void Runner_BindCompiledNames(GameCodeInfo* info) {
    if (info) {
        for (GameCodeNameRecord** v = info->variables; v && *v; ++v) {
            // A record that already has a user id passes its name to the runtime under that id.
            // One below the user range goes the other way and gets its id from its name.
            if ((*v)->id >= kFirstUserVariableId)
                Variable_SetUserName((*v)->id, (*v)->name);
            else
                (*v)->id = Variable_FindOrAdd((*v)->name);
        }
        for (GameCodeNameRecord** f = info->functions; f && *f; ++f) {
            int32_t id = -1;
            Builtin_FindId((*f)->name, &id);
            (*f)->id = id;
        }
        if (info->scripts) {
            GameCode_SetScriptTable(info->scripts, info->scriptCount);
            for (int32_t i = 0; i < info->scriptCount; ++i) {
                GameCodeScriptEntry& entry = info->scripts[i];
                int32_t id = -1;
                // Unlike the functions above, a script's record is changed only when an id above 0
                // is found; otherwise it keeps the id it had.
                if (entry.nameRecord && Builtin_FindId(entry.name, &id) && id > 0) entry.nameRecord->id = id;
            }
        }
    }
    // Runs even without compiled tables.
    GC_SetCurrentGeneration(0);
}
