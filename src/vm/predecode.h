// The pre-decoder: a VMBuffer's code becomes a table of handlers, one per instruction in code order
// with a trailing null, and a table from code word to instruction index (-1 at operand words, 0 in
// the trailing entry), so the interpreter loop never decodes an opcode. Buffers over the same code
// bytes and length share one reference-counted record of the two tables, found through the decode
// map; the last buffer to let go frees it. Every block is verified (vm/code_verifier.h) before its
// tables are handed out. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/code_verifier.h"

class VMBuffer;
struct VMActivation;

// The tables of one block of code bytes, shared by every buffer over those bytes and that length:
// the loop's handlers, the jumps, and the handlers one per instruction without fused runs that the
// debug loop steps through while a breakpoint or a step may stop inside a run.
struct VMDecodedTables {
    const uint8_t* code;
    uint32_t length;
    int32_t references;
    void** handlers;
    int32_t* jumps;
    uint32_t maxDepth;
    void** single;
};

// The contract of every instruction handler: (instruction word, stack pointer, the bytes after the
// word, the activation) -> the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* activation);

// The 32 handlers by handler index (opcode & 0x1F); slots 30 and 31 hold the same handler (popz,
// or break for opcode 0xFF). Until the interpreter's handlers are installed every slot holds one
// that ends the run through VM_Error naming the opcode.
extern VMHandler g_VMHandlers[32];
// The fast forms the pre-decoder picks for some words: pop.v.v into a local, conv.i.v, and call.i
// of a built-in or of a script (other call.i words take slot 25, the general call handler).
extern VMHandler g_VMStoreLocalHandler;
extern VMHandler g_VMConvIntToVariableHandler;
extern VMHandler g_VMCallBuiltinFastHandler;
extern VMHandler g_VMCallScriptFastHandler;
// push.v of a local, an argument or a self variable with no index, and of a local or self
// variable with an index; null until installed (the word then takes slot 0).
extern VMHandler g_VMPushLocalFastHandler;
extern VMHandler g_VMPushArgumentFastHandler;
extern VMHandler g_VMPushSelfFastHandler;
extern VMHandler g_VMPushElementFastHandler;
// conv.v.i; null until installed (the word then takes slot 7).
extern VMHandler g_VMConvVariableToIntHandler;
// popz.v; null until installed (the word then takes slot 30).
extern VMHandler g_VMPopVariableHandler;
// Whether the pre-decoder puts fused handlers (vm/vm_fused.h) at the starts of the runs they
// stand for; set with the interpreter's handlers, cleared with them.
extern bool g_VMFuseRuns;
// The interim handler of every slot.
uint8_t* VM_UnhandledInstruction(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* activation);
// Puts the interim handler back into every slot and fast form.
void VM_ResetHandlers();

// The handler the decoded table holds for the instruction `word` with its operand bytes.
VMHandler VM_ChooseHandler(uint32_t word, const uint8_t* operand);

// The loader's pre-decode of a block: verifies the buffer's code from every entry offset of the code
// objects over it, then builds or shares its tables. False with the fault (nothing handed out).
bool VM_PreDecodeBlock(VMBuffer* buffer, const uint32_t* entries, size_t entry_count,
                       const VMCodeLimits& limits, VMCodeFault* fault);

// VM_StackItemsAt over a buffer's code, with the limits and origin it was checked with.
bool VM_StackItemsOfBlock(const VMBuffer* buffer, uint32_t entry, uint32_t pc, VMItemsPlace place,
                          VMStackItems* out);

// Releases the buffer's reference to its tables and clears its table pointers (the core's
// VMBuffer_FreeDecodedHook).
void VM_FreeDecoded(VMBuffer* buffer);

// Records in the decode map: distinct decoded blocks alive now.
uint32_t VM_DecodedBlockCount();
