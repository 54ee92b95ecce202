// The interpreter: runs a code object's pre-decoded bytecode on a value stack that grows downward
// from the end of a block (a 32 KB segment of a pool, or a larger block from the memory manager).
// Script calls nest on one stack as 120-byte frames just below their arguments; everything a frame
// remembers about the stack is a distance below the block's end, so a block can move to the end of
// a larger one. Each code's verified largest depth decides whether its run or call needs a larger
// block before it starts. Script exceptions unwind to try records kept on the frames. Stack items
// are only 4-byte aligned: they are read and written through byte copies. Main thread only.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CCode;
class CInstance;
class CScript;
class HbObjectBase;
class VMBuffer;
struct VMTryRecord;

constexpr uint32_t kVMFrameMagic = 0xAABBCCDDu;
constexpr uint32_t kVMStackStep = 16384;
constexpr uint32_t kVMSegmentBytes = 32768;
constexpr int kVMSegmentsPerPool = 31;
constexpr uint32_t kVMPoolBytes = 1081360;
// Room kept free below every call's needs.
constexpr uint32_t kVMStackMargin = 1024;
// Past these a run ends through VM_Error instead of overflowing.
constexpr uint64_t kVMMaxStackBytes = 64ull << 20;
constexpr int kVMMaxNestedRuns = 1024;

// The frame as it lies on the value stack (copied in and out: the stack is 4-byte aligned).
struct VMCallFrame {
    uint32_t magic;
    uint32_t returnPc;
    uint32_t savedWord;
    int32_t callerArgCount;
    int32_t callerFrame;  // distance below the block's end; -1: none
    int32_t callerLocalsBorrowed;
    int32_t callerArgs;        // distance below the block's end
    uint32_t callerNextIndex;  // the caller's next decoded instruction (the loop's index at the call)
    CInstance* self;
    CInstance* other;
    CCode* callerCode;
    VMBuffer* callerBuffer;  // null in the outermost frame of a run
    // The caller's code gives these two: only the outermost frame writes them (null).
    VMBuffer* callerLineTable;
    const char* callerSource;
    const char* callerName;
    VMTryRecord* tryList;
    HbObjectBase* callerLocals;
    void* reserved1;
    HbObjectBase* selfPrototype;
};
static_assert(sizeof(VMCallFrame) == 120);

// A try block opened by "@@try_hook@@" (48 bytes); positions are distances below the block's end.
struct VMTryRecord {
    CInstance* self;
    CInstance* other;
    int32_t catchOffset;  // -1: none
    int32_t finallyOffset;
    int32_t argCount;
    int32_t resumeStack;  // the stack position just above the hook's arguments
    int64_t argsPointer;
    VMTryRecord* previous;
};
static_assert(sizeof(VMTryRecord) == 48);

// The registers of one run.
struct VMActivation {
    VMActivation* inner;
    VMActivation* outer;
    uint8_t* stack;          // the start of the value-stack block
    int32_t localsBorrowed;  // 0: own, 1: borrowed or none; below 0: own, not made yet (VM_Locals)
    HbObjectBase* locals;
    CInstance* self;
    CInstance* other;
    CCode* code;
    uint8_t* args;  // the first argument item
    int32_t argCount;
    const uint8_t* codeBytes;
    uint8_t* frame;  // the innermost call's frame
    VMBuffer* buffer;
    uint32_t savedWord;
    const char* name;
    VMBuffer* lineTable;
    const char* source;
    uint32_t stackSize;
    uint32_t pc;
    int32_t nextIndex;
    int32_t depth;
    uint32_t length;
    uint32_t current;  // offset of the instruction being executed
    void** handlers;
    int32_t* jumps;
    bool returned;  // the run ended by ret at its outermost level: its result is on top

    uint8_t* StackEnd() const { return stack + stackSize; }
};

// A run or call's own "Locals" struct is made on its first use, so code that never touches a local
// never pays for one. Until then `locals` is null and `localsBorrowed` holds -1 - its slot count.
inline int32_t VM_PendingLocals(int32_t slot_count) {
    return -1 - slot_count;
}
HbObjectBase* VM_MakeLocals(int32_t* borrowed, HbObjectBase** locals);
// The activation's locals, made now when still pending.
inline HbObjectBase* VM_Locals(VMActivation* a) {
    if (__builtin_expect(a->localsBorrowed < 0, 0)) return VM_MakeLocals(&a->localsBorrowed, &a->locals);
    return a->locals;
}

// The running activation (null outside interpreted code).
extern VMActivation* g_VMCurrentActivation;
// "-trace": a line for every run and every script call. The disassembly switch prints each run's
// code first.
extern bool g_VMTrace;
extern bool g_VMDisassemble;
// While set (a debugger server exists) runs go through VM_ExecLoopDebug.
extern bool g_VMDebugServer;
// Where the last error stopped a run while errors were suppressed.
extern uint32_t g_VMErrorPosition;

// Open script calls over the whole chain of activations.
int32_t VM_TotalDepth();

// The core's VM_Execute.
void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, HbObjectBase* locals,
                    int argc, RValue* args, int reserved, HbObjectBase* arguments);
void VM_ExecLoop(VMActivation* activation, RValue* result);
void VM_ExecLoopDebug(VMActivation* activation, RValue* result, bool release_locals);
// Opens a call of the script whose argc argument items lie at sp; the new stack pointer.
uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMActivation* activation,
                       HbObjectBase* locals);
// Closes the innermost call; the stack pointer just above the callee's arguments.
uint8_t* VM_PopFrame(VMActivation* activation);
// ret.v of a plain value from a call that has nothing to release or report (no profiler, no
// with-arrays, no try records, no locals of its own, plain arguments, not constructing): the
// caller's registers back and the value on its stack (or, when the caller's next instruction is
// popz.v and no debugger runs, nowhere, the caller past the popz); the new stack pointer. Null,
// with nothing done, for any other return.
uint8_t* VM_ReturnPlainValue(VMActivation* activation, const RValue& result);

// Start-up and shutdown. VM_Init also empties the breakpoint table and takes the trace
// switch from the options ("-trace", the ini's Trace key, "-vmtrace"). VM_Shutdown lets go of the
// string constants that pushes share.
void VM_Init();
void VM_Shutdown();

// Pools and segments, for tests and the overlay.
struct VMStackPoolStats {
    int32_t pools;
    int32_t freeSegments;
    int32_t segmentsInUse;
};
VMStackPoolStats VM_StackPoolStats();

// Fills the handler slots and fast forms this file owns, and the core's interpreter hooks.
void VM_InstallInterpreter();
