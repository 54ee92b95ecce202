// What the core needs of the bytecode interpreter, the debugger and the profiler. The core cannot
// include them, so it declares their services here under their owners' names. Interim bodies
// (until the interpreter, debugger and profiler land): the profiler stays disabled, no debugger is
// connected, the error form always answers "go on", and the interpreter only sets up its tables.
#pragma once

#include <cstdint>

class CProfiler {
public:
    // Open and close a marker; reached only while `enabled` is set.
    static void Push(CProfiler* profiler, int kind, int id);
    static void Pop(CProfiler* profiler);

    bool enabled = false;
    // The frame statistics' frame counter: one more every frame (End_Frame).
    int32_t frameCount = 0;
};

extern CProfiler g_Profiler;

// The profiler's section kind of the engine's own work (frame, drawing, sprites, input).
constexpr int kProfilerEngineSection = 6;

// An engine section of the profiler for the length of a scope, opened only while the profiler is
// enabled and closed also when an exception passes.
class ProfilerSection {
public:
    explicit ProfilerSection(int id) : m_open(g_Profiler.enabled) {
        if (m_open) CProfiler::Push(&g_Profiler, kProfilerEngineSection, id);
    }
    ~ProfilerSection() {
        if (m_open) CProfiler::Pop(&g_Profiler);
    }
    ProfilerSection(const ProfilerSection&) = delete;
    ProfilerSection& operator=(const ProfilerSection&) = delete;

private:
    bool m_open;
};

// Ids of the room drawing's sections.
constexpr int kProfilerDrawRoom = 12;
constexpr int kProfilerDrawTheRoom = 13;

// The frame statistics: drawn frames so far (one more at the end of every drawn frame) and the
// microseconds of this frame's room clears and application-surface pops.
extern int32_t g_DrawnFrameCount;
extern int64_t g_FrameDrawTime;

class ErrorForm {
public:
    // Shows a fatal error; true unless Ignore was offered and chosen.
    bool Show(const char* text, bool offer_ignore);

private:
    uint8_t m_reserved[16] = {};
};
// The runner's modal error box behind ErrorForm::Show; null (no window): "go on" at once.
extern bool (*g_ErrorFormDialog)(const char* text, bool offer_ignore);

bool Debug_IsConnected();

// Clears the breakpoint slots.
void VM_Init();
constexpr int kVMBreakpointSlots = 128;
extern int32_t g_VMBreakpoints[kVMBreakpointSlots];

class CCode;
class CInstance;
class HbObjectBase;
struct RValue;
// Runs a code object's bytecode with its locals object, `argc` argument values and its "Arguments"
// object (or null). Interim: null until the bytecode interpreter (subsystem 17) lands; function
// objects that refer to a script then run nothing.
extern void (*VM_Execute)(CCode* code, CInstance* self, CInstance* other, RValue* result,
                          HbObjectBase* locals, int argc, RValue* args, int reserved,
                          HbObjectBase* arguments);
// Bytes of a value of an interpreter type code: 8 for 0 and 3, 4 for 1, 2, 4, 5 and 6, else 0.
int VM_TypeSize(int type);

// The debugger's memory figures: used = C-heap bytes in use (mapped bytes included) minus the bytes
// held free in the memory manager's buckets and the value-node pool; free = the C heap's free bytes
// plus those two.
void Debug_GetMemoryInfo(int64_t* used, int64_t* free_bytes);

// Bytes of the value-node pool available without a new chunk. The pool installs its query when it
// starts; until then the pool holds nothing.
extern int64_t (*ValuePool_GetMemoryUsed)();
