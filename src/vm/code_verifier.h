// Bytecode comes from a file or from the debugger and is not trusted: before any of it can run, the
// pre-decoder checks every block once. Instructions must lie wholly inside the code with opcodes
// the opcode table names; branch targets must start an instruction (or be the code length); with
// blocks must pair and nest; the stack depth before every instruction reachable from an entry must
// be one number on every path, never below the innermost with-frame; so must the items on the
// stack, each a 4-byte or an 8-byte number, a string or a variable, and every instruction reads
// whole items of the kinds its types declare (a string or a variable read as anything else would
// be taken for a pointer, or lose or share its reference); operand indexes must name entries of
// their tables. The interpreter relies on all of this and never checks it again; what
// only the run can tell (popped instance numbers, array indexes, callees of call.v, catch offsets
// that are not constants) stays a run-time check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The tables operands index, as they stand when the code is checked.
struct VMCodeLimits {
    const uint8_t* image = nullptr;  // the game data with its "STRG" entries
    size_t imageSize = 0;
    uint32_t stringCount = 0;
    uint32_t stringEntries = 0;  // file offset of the string chunk's u32 entries
    int32_t debuggerStrings = 0;
    int32_t builtinVariables = 0;
    int32_t userVariables = 0;  // user ids lie below 100000 + this
    int32_t builtinFunctions = 0;
    int32_t scripts = 0;
    int32_t tryHookId = -1;  // the built-in id of "@@try_hook@@"; -1 when there is none
    // Extension function ids (id - 500000) that name a function; null: none does.
    bool (*extensionExists)(int32_t index) = nullptr;
};

// The limits of the live tables: the pass's game data, the registries, the script and extension
// tables and the debugger's strings.
VMCodeLimits VM_CurrentCodeLimits();

struct VMCodeFault {
    uint32_t offset = 0;  // code offset of the faulty instruction
    std::string what;
};

// Checks `length` bytes of code entered at `entries` (code offsets). Code built in memory (sent by
// the debugger) may carry debugger string operands (4 bytes); it may not end a run with a string
// or a variable left beneath its result, nor end without ret over anything but a variable. Loaded
// code may not carry debugger strings. True with the largest stack depth in bytes; false with the
// first fault.
bool VM_VerifyCode(const uint8_t* code, uint32_t length, const uint32_t* entries, size_t entry_count,
                   const VMCodeLimits& limits, bool in_memory, uint32_t* max_depth, VMCodeFault* fault);

// Whether the instruction at `start` pushes the constant -9: then the pushenv right after it takes
// the variable item beneath as well. The check and the pushenv handler both go by this, so a -9
// computed at run time never reads an item the check did not count.
bool VM_PushesStackTargetConstant(const uint8_t* code, uint32_t start);

// An item as the error path releases it: strings and variables hold references.
enum class VMStackItem : uint8_t { Other, String, Variable };
struct VMStackItems {
    struct Entry {
        VMStackItem kind;
        uint32_t bytes;
    };
    std::vector<Entry> items;  // bottom first
    size_t beneath = 0;        // how many, from the bottom, lie beneath the instruction's operands
};

enum class VMItemsPlace {
    Before,        // before the instruction at pc
    CallEndingAt,  // before the call that ends at pc (its return offset)
    EndAfter,      // left when the run ends at the instruction at pc (an exit, or one that leaves the code)
};

// Checks the code again from `entry` and gives the items on the stack at `place`. For the paths
// that abandon a stack: an error stops a run, or a run ends without ret, and only the check knows
// the kinds of the items left. False when the check fails or the place is never reached.
bool VM_StackItemsAt(const uint8_t* code, uint32_t length, uint32_t entry, const VMCodeLimits& limits,
                     bool in_memory, uint32_t pc, VMItemsPlace place, VMStackItems* out);
