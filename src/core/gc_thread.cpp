/*
 * Frees swept objects on a second thread in batches, leaving work on shared counts and pools to
 * the main thread. One cycle runs in a fixed order: Add fills the batch, GC_PostBatch hands it
 * over, GC_WaitForThreadIdle waits, and GC_ProcessFreeLists settles what was deferred and empties
 * the batch. The lists and pools have no lock; they change owner with the posted and done
 * counters. Between batches the thread sleeps for a time fitted to the frame rate.
 */
#include "core/gc_thread.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/property_cache.h"
#include "core/ref_array.h"
#include "core/thread.h"
#include "core/timing.h"

namespace {

constinit GCThreadBatch g_batch;
constinit GCDeferredLists g_lists;
constinit Thread* g_thread = nullptr;

// Objects of the pooled kinds freed by the thread, linked through m_poolNext; the main thread puts
// them in front of its pools.
struct ThreadPoolList {
    HbObjectBase* head = nullptr;
    HbObjectBase* tail = nullptr;
};
constinit ThreadPoolList g_threadPools[kObjectKindCount] = {};

void ThreadMain(Thread* thread) {
    GCThreadBatch& batch = g_batch;
    int64_t last_start = -1;
    int64_t deadline = -1;
    int64_t sleep = -1;
    while (!thread->stop.load(std::memory_order_acquire)) {
        const int64_t now = Timing_Time();
        const uint32_t posted = batch.posted.load(std::memory_order_acquire);
        // Only this thread writes done, so a relaxed read is enough; the acquire on posted makes
        // the object array and handed visible.
        const bool busy = batch.done.load(std::memory_order_relaxed) != posted;
        if (last_start != -1) deadline = now + GCThread_Window(now - last_start, busy, GameTimer.GetFPS());
        if (busy) {
            for (int32_t i = 0; i < batch.handed; ++i)
                GC_FreeOnCollectorThread(batch.objects[i], false, &g_lists);
            // Published after the last free, so a main thread that sees it also sees the finished
            // pools and deferred lists.
            batch.done.store(posted, std::memory_order_release);
        }
        // The first pass has no earlier start to measure from, so it sets no deadline and does not
        // sleep.
        if (deadline != -1) {
            const int64_t end = Timing_Time();
            batch.lastStepTime.store(static_cast<int32_t>(end - now), std::memory_order_relaxed);
            sleep = GCThread_NextSleep(sleep, deadline - end);
            Timing_Sleep(sleep, false);
        }
        last_start = now;
    }
}

void StopAtExit() {
    GC_StopThread();
}

}  // namespace

// Call only while the thread is idle and the previous batch has been processed: growing may move
// the array the thread reads, and entries already freed would be handed over again.
void GCThreadBatch::Add(HbObjectBase* obj) {
    if (count == capacity) {
        const int32_t grown_capacity = capacity ? capacity * 2 : 1;
        auto* grown = static_cast<HbObjectBase**>(
            MemoryManager::ReAlloc(objects, sizeof(HbObjectBase*) * grown_capacity, __FILE__, __LINE__));
        if (!grown) return;
        objects = grown;
        capacity = grown_capacity;
    }
    objects[count++] = obj;
}

GCThreadBatch& GC_ThreadBatch() {
    return g_batch;
}

GCDeferredLists& GC_DeferredLists() {
    return g_lists;
}

bool GC_ThreadStarted() {
    return g_thread != nullptr;
}

void GC_StartThread() {
    if (g_thread) return;
    // What the thread and the stop at exit use is built first, so it is torn down after them.
    DebugConsole();
    auto* thread = new Thread();
    thread->stopLock = new Mutex("TermMutex");
    if (!Thread::Start(thread, ThreadMain, nullptr, "GC Thread", 1)) {
        delete thread->stopLock;
        delete thread;
        return;
    }
    // Set only after a successful start, so a failed one can be tried again. The static below
    // registers the exit handler once, even if the thread is restarted.
    g_thread = thread;
    static const bool registered = std::atexit(StopAtExit) == 0;
    (void)registered;
}

void GC_StopThread() {
    Thread* thread = g_thread;
    if (!thread) return;
    // The loop checks stop before it looks for a batch, so stopping earlier could leave a posted
    // one unfreed.
    GC_WaitForThreadIdle();
    Thread::RequestStop(thread);
    Thread::Join(thread);
    g_thread = nullptr;
    delete thread->stopLock;
    delete thread;
}

void GC_PostBatch() {
    GCThreadBatch& b = g_batch;
    if (b.count == 0) return;
    // The thread deletes some of these, so their addresses may come back before their nodes do.
    PropertyCache_Forget();
    // Must be written before the release store on posted, which is what makes it visible to the
    // thread.
    b.handed = b.count;
    b.posted.store(b.posted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void GC_WaitForThreadIdle() {
    // Without a thread nothing would ever advance done, and the last loop would not end.
    if (!g_thread) return;
    // A batch usually finishes within the thread's next wake: spin a little, then give the core
    // away in short sleeps.
    for (int i = 0; i < 256 && GC_ThreadBusy(); ++i) __builtin_ia32_pause();
    for (int i = 0; i < 16 && GC_ThreadBusy(); ++i) sched_yield();
    while (GC_ThreadBusy()) Timing_Sleep(50, false);
}

void GC_FreeOnCollectorThread(HbObjectBase* obj, bool clear_map, GCDeferredLists* lists) {
    const int32_t kind = obj->m_kind;
    // These kinds are not touched after their release. The others must outlive it, because they
    // are linked into the pool list below.
    if (kind == kObjectInstance || kind > kObjectProperty || kind < 0) {
        obj->ReleaseOnCollectorThread(clear_map, lists);
        return;
    }
    obj->m_prototype = nullptr;
    obj->m_className = nullptr;
    obj->m_flags = kObjectExtensible | kObjectGoingToPool;
    obj->m_generation = 0;
    obj->ReleaseOnCollectorThread(clear_map, lists);
    ThreadPoolList& pool = g_threadPools[kind];
    obj->m_poolPrevious = nullptr;
    obj->m_poolNext = pool.head;
    if (pool.head) pool.head->m_poolPrevious = obj;
    if (!pool.tail) pool.tail = obj;
    pool.head = obj;
}

void GC_ProcessFreeLists() {
    for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
        ThreadPoolList& pool = g_threadPools[kind];
        if (pool.head && pool.tail) HbObjectBase_MergePool(kind, pool.head, pool.tail);
        pool = ThreadPoolList{};
    }

    GCDeferredLists& lists = g_lists;
    // The values and arrays were last touched on the thread's core: ask for them ahead of use.
    constexpr int32_t kAhead = 8;
    for (int32_t i = lists.decrementCount - 1; i >= 0; --i) {
        if (i >= kAhead) __builtin_prefetch(lists.decrements[i - kAhead], 1);
        RValue* value = lists.decrements[i];
        switch (value->Kind()) {
            case kValueString:
                RValue_Free(value);
                break;
            case kValueArray:
                if (value->arr) value->arr->DecRef();
                break;
            default:
                DebugConsole().Output("Invalid rval found in decref list\n");
                break;
        }
        // Reset before the node is pushed, so it returns to the pool holding no reference to what
        // was just released.
        value->v64 = 0;
        value->flags = 0;
        value->kind = kValueUnset;
        if (lists.returnNode[i]) lists.PushNode(value);
    }
    lists.decrementCount = 0;

    for (int32_t i = lists.arrayCount - 1; i >= 0; --i) {
        if (i >= kAhead && lists.arrays[i - kAhead]) __builtin_prefetch(lists.arrays[i - kAhead], 1);
        if (RefDynamicArrayOfRValue* array = lists.arrays[i]) {
            delete array;
        } else {
            DebugConsole().Output("NULL array found in free list\n");
        }
    }
    lists.arrayCount = 0;

    // Has to follow the decrement loop, which adds nodes to this same list.
    if (lists.nodeHead && lists.nodeTail)
        ValuePool_ReleaseList(lists.nodeHead, lists.nodeTail, lists.nodeCount);
    lists.nodeHead = nullptr;
    lists.nodeTail = nullptr;
    lists.nodeCount = 0;
    g_batch.count = 0;
    g_batch.handed = 0;
}

int64_t GCThread_Window(int64_t since_last_start, bool busy, double frames_per_second) {
    // The rate comes from the game data: one that no integer holds counts as the largest or none.
    const double fps = std::isfinite(frames_per_second) ? std::clamp(frames_per_second, 0.0, 1e6) : 0.0;
    const int64_t rate = static_cast<int64_t>(fps);
    // At 60 frames per second the period is 16666, so an idle thread gets 16666 and a busy one
    // that started 5000 ago gets 5000. At 10 the period of 100000 is capped to 40000.
    const int64_t period = 1000000 / (rate >= 2 ? rate : 1);
    const int64_t window = busy ? since_last_start : period;
    return std::min({window, period, int64_t{40000}});
}

int64_t GCThread_NextSleep(int64_t sleep, int64_t remaining) {
    if (sleep == -1) return 0;
    // With 16000 remaining the cut is 11200: a sleep of 12000 drops to 11200, while 1000 rises by
    // 2 % of 15000 to 1300. A missed deadline makes the cut negative, and the result becomes 0.
    const double cut = static_cast<double>(remaining) * 0.7;
    double next = static_cast<double>(sleep);
    if (next > cut) {
        next = cut;
    } else {
        next += (static_cast<double>(remaining) - next) * 0.02;
    }
    return std::max<int64_t>(0, static_cast<int64_t>(next));
}
