// "GC Thread": frees the objects a sweep found unreachable, so the frame does not pay for it. It
// never touches what the main thread uses (string and array counts, the free-node list, the object
// pools): that work goes on the deferred lists, which the main thread processes once the thread is
// idle. The batch changes hands through two counters: posted (main thread, release) and done
// (the thread, release), each read with acquire ordering.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/gc_deferred.h"
#include "core/object_base.h"

struct GCThreadBatch {
    HbObjectBase** objects = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t handed = 0;  // objects the thread frees from the posted batch
    std::atomic<uint32_t> posted{0};
    std::atomic<uint32_t> done{0};
    std::atomic<int32_t> lastStepTime{0};  // microseconds: gc_get_stats "collection_time"

    void Add(HbObjectBase* obj);
};
GCThreadBatch& GC_ThreadBatch();
GCDeferredLists& GC_DeferredLists();

// Starts "GC Thread" once per process; later calls do nothing. It is stopped at process exit,
// before the module clean-up frees what it may still touch.
void GC_StartThread();
// Waits for the current batch, then stops and joins the thread.
void GC_StopThread();
bool GC_ThreadStarted();
// The thread has not finished the last posted batch.
inline bool GC_ThreadBusy() {
    GCThreadBatch& b = GC_ThreadBatch();
    return b.done.load(std::memory_order_acquire) != b.posted.load(std::memory_order_acquire);
}
// Hands the batch to the thread (nothing for an empty batch).
void GC_PostBatch();
// Waits until the thread has freed the posted batch: a short spin, then sleeps in short steps.
void GC_WaitForThreadIdle();
// Main thread, thread idle: merges the thread's pools and value nodes, releases the deferred
// strings and array counts, deletes the deferred arrays, empties the batch.
void GC_ProcessFreeLists();
// Frees one swept object on the thread, deferring what only the main thread may do.
void GC_FreeOnCollectorThread(HbObjectBase* obj, bool clear_map, GCDeferredLists* lists);

// Pacing of the thread, from clock readings and the game's frame rate.
// The time until the next wake: the time since the last start while busy, else the frame period,
// at most a frame period and 40 ms; a rate below 2 counts as 1 frame per second.
int64_t GCThread_Window(int64_t since_last_start, bool busy, double frames_per_second);
// The next sleep: 0 at first (-1 = none yet), cut to 70 % of the time left when it would
// overshoot, else 2 % of the difference closer to it; never negative.
int64_t GCThread_NextSleep(int64_t sleep, int64_t remaining);
