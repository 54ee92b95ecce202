/*
 * Holds the globals and default services for the interpreter, debugger and profiler, plus the heap
 * figures. ValuePool_GetMemoryUsed starts at a function that gives 0, so it can be called without
 * a check, while g_ErrorFormDialog and VM_Execute start null and must be tested first.
 */
#include "core/debug_hooks.h"

#include <malloc.h>

#include <cstring>

#include "core/memory_manager.h"

CProfiler g_Profiler;
int32_t g_DrawnFrameCount = 0;
int64_t g_FrameDrawTime = 0;
int32_t g_VMBreakpoints[kVMBreakpointSlots];

namespace {

int64_t NoValuePool() {
    return 0;
}

}  // namespace

int64_t (*ValuePool_GetMemoryUsed)() = NoValuePool;

void CProfiler::Push(CProfiler*, int, int) {}
void CProfiler::Pop(CProfiler*) {}

bool (*g_ErrorFormDialog)(const char* text, bool offer_ignore) = nullptr;

bool ErrorForm::Show(const char* text, bool offer_ignore) {
    return g_ErrorFormDialog ? g_ErrorFormDialog(text, offer_ignore) : true;
}

bool Debug_IsConnected() {
    return false;
}

void VM_Init() {
    std::memset(g_VMBreakpoints, 0, sizeof g_VMBreakpoints);
}

int VM_TypeSize(int type) {
    switch (type) {
        case 0:
        case 3:
            return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

void (*VM_Execute)(CCode*, CInstance*, CInstance*, RValue*, HbObjectBase*, int, RValue*, int,
                   HbObjectBase*) = nullptr;

void Debug_GetMemoryInfo(int64_t* used, int64_t* free_bytes) {
    // mallinfo2: the int fields of mallinfo overflow past 2 GiB.
    const struct mallinfo2 heap = mallinfo2();
    // Memory held free in the buckets and the pool still counts as in use to malloc, so it moves
    // from one figure to the other: with 100 bytes in use, 20 free and 30 held, used becomes 70
    // and free 50.
    const int64_t held = MemoryManager_GetBucketBytes() + ValuePool_GetMemoryUsed();
    if (used) *used = static_cast<int64_t>(heap.hblkhd + heap.uordblks) - held;
    if (free_bytes) *free_bytes = static_cast<int64_t>(heap.fordblks) + held;
}
