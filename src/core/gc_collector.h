// The generational collector: an incremental mark-and-sweep over the GC slot table that runs one
// time-boxed step per frame on a generation g (covering every younger generation too), calls
// dispose methods once, hands swept objects to "GC Thread" (gc_thread.h), and for g >= 2 promotes
// and compacts the survivors. The roots are those of gc_roots.h. When a dispose method ran, the
// collection frees nothing that time, since the method may have changed what is reachable. Every
// swept object clears its weak references before it is freed, on either thread.
#pragma once

#include <cstdint>

#include "core/gc_roots.h"

struct GCTuning {
    int32_t sliceCheckInterval = 32;  // the clock is read after every 32nd mark-stack entry
    float allocationFactor = 3.0f;
    float allocationSmoothing = 0.02f;
    int64_t sliceBudget = 100;  // microseconds a slice may run before it yields
    float promotionRatio = 2.0f;
    int32_t cheapObjects = 200;  // at or below both, the next collection is generation 0
    int64_t cheapTime = 500;
    float garbageRatioLimit = 4.0f;
    float garbageRatioDrop = 0.5f;
    float referenceGrowth = 1.1f;
    float timeRatio = 2.0f;
    float initialReferenceGarbageRatio = 4096.0f;
};
GCTuning& GC_Tuning();

struct GCMarkEntry {
    HbObjectBase* obj;
    bool forced;
};

// The collector's state. The collection in progress (its generation and slot range) is
// g_GCRunningCollection.
struct GCState {
    bool enabled = true;          // gc_enable; "-headless" turns it off
    bool requested = false;       // gc_collect: the next step is a complete collection
    bool threadOn = true;         // sweeps hand their objects to "GC Thread"
    bool threadRequested = true;  // taken over when a marking completes
    uint32_t epoch = 1;
    int32_t highestCollected = 5;  // older generations are not marked unless forced
    bool force = true;             // one-shot: the next GCMark ignores the generation
    int32_t markedCount = 0;
    float allocationAverage = 0.0f;
    int32_t lastLiveCount = -1;
    int32_t nextGeneration = 0;
    int32_t lastCollectedGeneration = -1;
    int32_t frame = 0;  // completed per-frame collections
    bool statisticsValid = false;
    int64_t sliceStart = 0;
    int64_t deadline = 0;

    uint32_t* markBits = nullptr;
    int32_t markWords = 0;
    GCMarkEntry* stack = nullptr;
    int32_t stackRead = 0;
    int32_t stackCount = 0;
    int32_t stackCapacity = 0;
};
GCState& GC_State();

// The collector's clock in microseconds; Timing_Time unless a test steps its own.
extern int64_t (*GC_TimeHook)();

// The per-frame step (n = -1), or a complete collection of generation n.
void GC_Collect(int n);
// One step of the collection of generation g; `complete` runs it to the end without yielding.
void GC_MarkAndSweep(int g, int32_t frame, bool complete);
// Empties the mark stack, clearing its objects' on-stack bit (a collection that is dropped).
void GC_ClearMarkStack();
// The object waits on the mark stack: pushed for marking in the running collection.
inline bool GC_IsPushedForMarking(const HbObjectBase* obj) {
    return (obj->m_flags & kObjectOnMarkStack) != 0;
}
// Pushes the object a struct, accessor or array value holds for marking (not forced).
void GC_MarkValue(const RValue* value);
// The full collection at the end of a run and at shutdown (nothing under "-headless"): collection on,
// generation 4, the collector thread's results processed, the enabled flag restored.
void GC_CollectAll();
// At the end of the game: the thread's results processed, every generation record reset.
void GC_Reset();
// At the end of the game: the global object leaves the remembered sets and the roots are cleared.
void GC_ReleaseGlobals();

// The generation to collect after a completed collection of g, from the generation records (five,
// in order). May scale g's reference garbage ratio and reset generation 3's reference count.
int GC_ChooseNextGeneration(int g, GCGeneration* generations, const GCTuning& tuning);
// The statistics of generation g after its collection completed in collector frame `frame`, with
// `marked` objects marked, `collected` swept, and `elapsed` microseconds in this last step.
void GC_UpdateStatistics(GCGeneration* generations, int g, int32_t frame, int32_t marked, int32_t collected,
                         int64_t elapsed);
// Allocation average and minimum work of a step that sees `live` objects.
int32_t GC_MinimumWork(GCState& state, const GCTuning& tuning, int32_t live);

// What gc_get_stats reports.
struct GCStats {
    int32_t objectsTouched = 0;
    int32_t objectsCollected = 0;
    int64_t traversalTime = 0;
    int32_t collectionTime = 0;  // the collector thread's last step
    int32_t gcFrame = 0;
    int32_t generationCollected = -1;
    int32_t objectsInGeneration[kGCGenerations] = {};
};
GCStats GC_GetStats();
