/*
 * Records which code words carry a breakpoint and decides when the debug loop stops. Adding and
 * removing edit just the table; separate apply and restore passes write break words or originals
 * into the code. A hit lifts all patches, may wait for the debugger, runs the original instruction
 * through its handler and patches again on leaving. The step rule and the hit share g_VMStep: the
 * rule requests a break word, and the hit reads the budget to tell debugger-sent code from the
 * program.
 */
#include "vm/breakpoints.h"

#include <array>
#include <cstring>

#include "core/buffer.h"
#include "core/conversions.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "vm/bytecode.h"
#include "vm/debug_watch.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/source_lines.h"

bool g_BreakpointsSuspended = false;
int32_t g_BreakpointsInUse = 0;
VMStepState g_VMStep;
bool (*Debug_WaitWhilePaused)() = [] { return false; };

namespace {

constexpr std::array<BreakpointEntry, kBreakpointTableSize> FreeTable() {
    std::array<BreakpointEntry, kBreakpointTableSize> table{};
    for (BreakpointEntry& e : table) e = {0, kBreakpointFree, 0, nullptr};
    return table;
}

// Free from the start: a zeroed entry would claim address 0.
std::array<BreakpointEntry, kBreakpointTableSize> g_table = FreeTable();

void WriteWord(uintptr_t address, uint32_t word) {
    std::memcpy(reinterpret_cast<void*>(address), &word, sizeof word);
}

uint32_t ReadWord(uintptr_t address) {
    return LE_ReadU32(reinterpret_cast<const void*>(address));
}

// Also accepts an entry already free, as Breakpoints_Forget passes the whole table: the count
// stays put and deleting null does nothing.
void Free(BreakpointEntry& e) {
    if (e.address != kBreakpointFree) --g_BreakpointsInUse;
    delete[] e.condition;
    e = {0, kBreakpointFree, 0, nullptr};
}

// The condition runs with the break words lifted and no step pending, so code it calls cannot stop
// inside the evaluation.
bool ConditionHolds(const BreakpointEntry& e) {
    Breakpoints_Restore();
    const VMStepState saved = g_VMStep;
    g_VMStep.mode = -1;
    g_VMStep.stopRequested = false;
    Buffer_Standard buffer;
    buffer.InitFromMemory(e.condition, static_cast<int32_t>(e.conditionLength), kBufferKindFixed, 1, false);
    // Cleared first so that an older error is not blamed on the condition, and again afterwards so
    // that the condition's error does not reach the program.
    g_RuntimeErrorFlag = false;
    RValue value = Debug_EvaluateCondition(buffer);
    const bool failed = g_RuntimeErrorFlag;
    g_RuntimeErrorFlag = false;
    // A condition that fails to evaluate counts as true, so the breakpoint stops instead of being
    // silently passed.
    const bool holds = failed || RValue_ToReal(&value) > 0.5;
    RValue_Free(&value);
    g_VMStep = saved;
    return holds;
}

// Patches again on every way out of the replaced instruction, a script exception included.
struct ApplyOnExit {
    ~ApplyOnExit() {
        if (!g_BreakpointsSuspended) Breakpoints_Apply();
    }
};

}  // namespace

// Saves the word as it stands now and takes the first free slot. The condition is copied, so the
// caller keeps its own bytes; a null or empty one makes the breakpoint unconditional.
void Breakpoint_Add(uint8_t* address, uint32_t condition_length, const uint8_t* condition) {
    if (!address || Breakpoint_Find(address)) return;
    const uint32_t word = ReadWord(reinterpret_cast<uintptr_t>(address));
    // A saved break word would be written back for good.
    if (VM_IsBreakpointWord(word)) return;
    if (condition && condition_length > kBreakpointMaxCondition) return;
    for (int i = 0; i < kBreakpointUsable; ++i) {
        BreakpointEntry& e = g_table[i];
        if (e.address != kBreakpointFree) continue;
        uint8_t* copy = nullptr;
        if (condition && condition_length > 0) {
            copy = new uint8_t[condition_length];
            std::memcpy(copy, condition, condition_length);
        }
        e = {word, reinterpret_cast<uintptr_t>(address), copy ? condition_length : 0, copy};
        ++g_BreakpointsInUse;
        return;
    }
}

void Breakpoint_Remove(const uint8_t* address) {
    // The saved word goes with the entry. Were the break word still in the code, nothing could put
    // the original back and reaching it would raise the unhandled break error.
    if (BreakpointEntry* e = Breakpoint_Find(address)) Free(*e);
}

BreakpointEntry* Breakpoint_Find(const uint8_t* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // Without this test the free marker would match the first unused entry.
    if (at == kBreakpointFree) return nullptr;
    for (int i = 0; i < kBreakpointUsable; ++i)
        if (g_table[i].address == at) return &g_table[i];
    return nullptr;
}

void Breakpoints_Apply() {
    if (g_BreakpointsSuspended) return;
    // Applying twice does no harm, because the original was saved on adding, not here.
    for (const BreakpointEntry& e : g_table)
        if (e.address != kBreakpointFree) WriteWord(e.address, kVMBreakWord);
}

void Breakpoints_Restore() {
    for (int i = kBreakpointTableSize - 1; i >= 0; --i)
        if (g_table[i].address != kBreakpointFree) WriteWord(g_table[i].address, g_table[i].savedWord);
}

void Breakpoints_Clear() {
    // Must come first: forgetting discards the saved words.
    Breakpoints_Restore();
    Breakpoints_Forget();
}

void Breakpoints_Forget() {
    for (BreakpointEntry& e : g_table) Free(e);
}

const BreakpointEntry* Breakpoints_Table() {
    return g_table.data();
}

int32_t VM_StepDepth() {
    int32_t depth = 0;
    // A current activation of depth 2 inside an outer one of depth 0 gives 3 + 1 = 4; no
    // activation gives 0.
    for (const VMActivation* a = g_VMCurrentActivation; a; a = a->outer) depth += a->depth + 1;
    return depth;
}

bool VM_StepRuleSlow(VMActivation* a) {
    VMStepState& s = g_VMStep;
    // A budget of 2 lets two instructions run and returns true on the third call. It stays at 0 so
    // that VM_BreakpointHit can recognise the exhaustion.
    if (s.budget >= 0) {
        // Spent: the break word runs next, and the hit ends the code.
        if (s.budget == 0) return true;
        --s.budget;
        return false;
    }
    if (s.mode != -1 && a->source && *a->source) {
        const int32_t line =
            SourceLine_GetNumber(LineTable_Find(a->lineTable, a->current), a->source, nullptr);
        // Source texts are compared by pointer. With a step begun at depth 3, stepping over
        // ignores new lines at depth 4 and stops on one at 3 or less; stepping out also needs a
        // different source.
        if (a->source != s.code || line != s.line) {
            if (s.mode == 0)
                s.stopRequested = true;
            else if ((s.mode != 2 || a->source != s.code) && VM_StepDepth() <= s.depth)
                s.stopRequested = true;
        }
    }
    if (!s.stopRequested) return false;
    // Cleared so that one request causes one stop.
    s.stopRequested = false;
    s.mode = -1;
    g_VMCurrentActivation = a;
    return true;
}

uint8_t* VM_BreakpointHit(VMActivation* a, uint8_t* sp, bool step_back) {
    if (g_VMStep.budget == 0) {
        VM_Error(a, "Debugger code ran too long");
        return sp;
    }
    uint8_t* code = const_cast<uint8_t*>(a->codeBytes);
    // Debugger-sent code runs what it reaches and never waits for the debugger.
    bool stop = g_VMStep.budget < 0;
    if (stop && GameDataV2) {
        // Looked up before step_back moves pc, which still lies 4 bytes past the break word. With
        // no entry or no condition the stop stands.
        const BreakpointEntry* e = Breakpoint_Find(code + a->pc - 4);
        if (e && e->condition) stop = ConditionHolds(*e);
    }
    if (stop) CProfiler::SetSuspended(&g_Profiler, true);
    if (step_back) a->pc -= 4;
    // Lifts all patches, so the word read below is the original and the table may be edited during
    // the wait.
    Breakpoints_Restore();
    ApplyOnExit apply;
    const uint32_t word = LE_ReadU32(code + a->pc);
    if (VM_IsBreakpointWord(word)) {
        // No entry holds the original: running it again would re-enter this hit without end.
        VM_Error(a, "Unhandled break instruction %08x", word);
        return sp;
    }
    if (stop && g_VMDebugServer) Debug_WaitWhilePaused();
    // An instruction at 12 with an 8-byte operand leaves current at 12 and pc at 24 before its
    // handler runs.
    a->current = a->pc;
    uint8_t* operand = code + a->pc + 4;
    a->pc += VM_InstructionSize(word, true);
    g_VMCurrentActivation = a;
    sp = VM_ChooseHandler(word, operand)(word, sp, operand, a);
    // Set again in case the handler ran code with activations of its own.
    g_VMCurrentActivation = a;
    return sp;
}
