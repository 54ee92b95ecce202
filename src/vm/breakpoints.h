// The breakpoint table, the breakpoint hit and the step rule. Breakpoints patch code words with the
// break word; the hit stops for the debugger, then runs the replaced instruction with the original
// words back in the code. The table trusts its callers: every address is an instruction start of
// a loaded code block. Table edits must see only original words, so callers edit between a
// Breakpoints_Restore and a Breakpoints_Apply.
#pragma once

#include <cstdint>

struct VMActivation;

// Opcode 0xFF with immediate 0: the word a breakpoint writes, and the one the step rule runs.
constexpr uint32_t kVMBreakWord = 0xFFFF0000u;
constexpr uint32_t kVMStepBreakWord = 0xFF0F0000u;
constexpr bool VM_IsBreakpointWord(uint32_t word) {
    return (word & 0xFF00FFFFu) == 0xFF000000u;
}

constexpr int kBreakpointTableSize = 256;
// The last entry stays free: add, find and remove see only the ones before it.
constexpr int kBreakpointUsable = kBreakpointTableSize - 1;
constexpr uintptr_t kBreakpointFree = ~uintptr_t{0};
constexpr uint32_t kBreakpointMaxCondition = 65536;

struct BreakpointEntry {
    uint32_t savedWord;
    uintptr_t address;  // kBreakpointFree: unused
    uint32_t conditionLength;
    uint8_t* condition;  // owned copy; null: unconditional
};

// While set (a restart is pending) nothing patches the code.
extern bool g_BreakpointsSuspended;
// Entries of the table in use, applied or not.
extern int32_t g_BreakpointsInUse;

// Nothing happens for an address already in the table, one whose word already is a break word, a
// full table or a condition longer than kBreakpointMaxCondition. The code is not touched.
void Breakpoint_Add(uint8_t* address, uint32_t condition_length, const uint8_t* condition);
void Breakpoint_Remove(const uint8_t* address);
BreakpointEntry* Breakpoint_Find(const uint8_t* address);
void Breakpoints_Apply();
// Writes the saved words back, last entry first.
void Breakpoints_Restore();
// Restores every used entry's word, then frees the entry.
void Breakpoints_Clear();
// The code itself went away: every entry is freed without writing anything.
void Breakpoints_Forget();
const BreakpointEntry* Breakpoints_Table();

// The debugger's step state.
struct VMStepState {
    int32_t mode = -1;  // -1 none, 0 into, 1 over, 2 out; any other value acts as 1
    bool stopRequested = false;
    const char* code = nullptr;  // the source text where the step began
    int32_t line = -1;
    int32_t depth = 0;
    // Debugger-sent code (a watch or a condition): the instructions it may still run, -1 for no
    // limit. While it runs nothing stops for a step or a breakpoint; running out ends it.
    int64_t budget = -1;
};
extern VMStepState g_VMStep;

// The sum over the activation chain, from the current one outward, of call depth + 1.
int32_t VM_StepDepth();

// Asked before each instruction of the debug loop while a debugger server exists: true when the
// loop must run kVMStepBreakWord in place of the instruction (request cleared, mode -1).
bool VM_StepRuleSlow(VMActivation* a);
inline bool VM_StepRule(VMActivation* a) {
    if (g_VMStep.mode == -1 && !g_VMStep.stopRequested && g_VMStep.budget < 0) return false;
    return VM_StepRuleSlow(a);
}

// No breakpoint, no step, no stop asked for and no budget counting instructions: nothing can stop
// between the instructions of a fused run, so the debug loop may take the fused runs.
inline bool VM_NothingCanStop() {
    return g_BreakpointsInUse == 0 && g_VMStep.mode == -1 && !g_VMStep.stopRequested && g_VMStep.budget < 0;
}

// A break word with immediate 0 was reached (pc past it); step_back moves pc back onto it. Returns
// the stack pointer of the replaced instruction.
uint8_t* VM_BreakpointHit(VMActivation* a, uint8_t* sp, bool step_back);

// Waits in the debugger until it lets the program go on; true when a step was asked for.
// VM_InstallHooks points it at the debugger link (DebugLink_WaitWhilePaused); tests may point it
// at a recorder. By default it returns false at once.
extern bool (*Debug_WaitWhilePaused)();
