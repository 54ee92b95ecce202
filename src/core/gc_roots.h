// Collector roots: the GC slot table that lists every collected object, the five generation records
// with their remembered sets, the write barrier that feeds those sets, the global object with the
// object container that pins what the engine holds, and the container stack through which value
// copies find the object they write into. The container stack is no root: collections run only at
// the collector's fixed points, never inside a script call or a native handler.
#pragma once

#include <cstdint>

#include "core/hash_map.h"
#include "core/object_base.h"

class GCObjectContainer;

// Every collected object occupies one slot; its index is the object's GC slot.
struct GCSlotTable {
    HbObjectBase** objects = nullptr;  // null = free
    int32_t capacity = 0;
    int32_t count = 0;       // live objects
    int32_t lowestFree = 0;  // hint: no free slot below it is known
    int32_t* freeSlots = nullptr;
    int32_t freeCount = 0;
};
constexpr int32_t kGCSlotTableStartCapacity = 128;
GCSlotTable& GC_SlotTable();

// Stores the object in a free slot outside the range being collected and returns the slot.
int32_t GCSlotTable_Add(HbObjectBase* obj);
// Frees the object's slot (when valid) and sets the object's slot to -1.
void GCSlotTable_Release(HbObjectBase* obj);
// The object in a slot; null for a free or invalid slot.
HbObjectBase* GCSlotTable_Get(int32_t slot);

using RememberedSet = CHash<HbObjectBase*, HashKeyPtr<HbObjectBase>>;

// One generation (0 the youngest, 4 the oldest). Its remembered set holds the objects that are
// roots when the generation is collected; the extra roots are rebuilt every time slice.
struct GCGeneration {
    RememberedSet* rememberedSet = nullptr;
    HbObjectBase** extraRoots = nullptr;
    int32_t extraRootCount = 0;
    int32_t extraRootCapacity = 0;
    int32_t index = 0;
    int32_t lowestSlot = INT32_MAX;  // slot range of the generation's objects
    int32_t highestSlot = -1;
    int32_t lastCollectionFrame = -1;
    int32_t referenceMarkedCount = 0;
    int32_t referenceCollectedCount = 0;
    int32_t markedCount = 0;
    int32_t collectedCount = 0;
    float referenceGarbageRatio = 4096.0f;
    int64_t collectionTime = 0;  // microseconds

    void AddSlot(int32_t slot) {
        if (slot < lowestSlot) lowestSlot = slot;
        if (slot > highestSlot) highestSlot = slot;
    }
    // Without force only objects of this generation are taken.
    void AddRoot(HbObjectBase* obj, bool force);
    void ClearRoots() { extraRootCount = 0; }
};

constexpr int kGCGenerations = 5;
GCGeneration* GC_GetGeneration(int generation);
// Inserts obj -> obj; null is ignored.
void RememberedSet_Add(GCGeneration* generation, HbObjectBase* obj);
void RememberedSet_Remove(GCGeneration* generation, HbObjectBase* obj);
// Empties the set, keeping its capacity.
void RememberedSet_Clear(GCGeneration* generation);
// Removes the object from the sets of generations 0 up to its own.
void GC_RemoveFromRememberedSets(HbObjectBase* obj);
// Removes the (non-null) object from the sets of generations 0 up to `generation`.
void GC_RemoveFromRememberedSetsUpTo(HbObjectBase* obj, int generation);

// The generation given to new objects: 4 while the game data loads, 0 afterwards.
int GC_CurrentGeneration();
void GC_SetCurrentGeneration(int generation);
// The collector's epoch, which new objects record and marking compares against; one more at the
// start of every collection.
uint32_t GC_CurrentEpoch();

// The incremental collection in progress, kept by the collector (gc_collector.h): the slots
// [lowSlot, highSlot) of generations 0..generation are being collected.
struct GCRunningCollection {
    bool running = false;
    int32_t generation = -1;
    int32_t lowSlot = 0;
    int32_t highSlot = 0;
};
extern GCRunningCollection g_GCRunningCollection;
// Pushes an object for marking unless it is null, already on the mark stack, marked in this epoch,
// or (without force) older than the generations being marked.
void GC_MarkObject(HbObjectBase* obj, bool force);

void GC_WriteBarrierSlow(HbObjectBase* container, HbObjectBase* target);
// Reports that `container` now refers to `target` (either may be null: nothing happens). A store
// between objects of one generation outside a collection is settled here without a call.
inline void GC_WriteBarrier(HbObjectBase* container, HbObjectBase* target) {
    if (!container || !target) return;
    if (container->m_generation > target->m_generation || g_GCRunningCollection.running)
        GC_WriteBarrierSlow(container, target);
}

// The container stack: the top entry is the object values are being written into.
struct GCRootStack {
    HbObjectBase** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern GCRootStack g_GCRootStack;
void GCRootStack_Grow();

inline void GCRoot_Push(HbObjectBase* obj) {
    if (g_GCRootStack.count == g_GCRootStack.capacity) GCRootStack_Grow();
    if (g_GCRootStack.count < g_GCRootStack.capacity) g_GCRootStack.entries[g_GCRootStack.count++] = obj;
}
// Drops n entries (fewer when the stack holds fewer).
inline void GCRoot_Pop(int n) {
    g_GCRootStack.count = n >= g_GCRootStack.count ? 0 : g_GCRootStack.count - n;
}
// The object being written into: the top entry, null when the stack is empty.
inline HbObjectBase* GCRoot_Top() {
    return g_GCRootStack.count > 0 ? g_GCRootStack.entries[g_GCRootStack.count - 1] : nullptr;
}

// Keeps an object on the root stack for the scope's lifetime, also when an error unwinds it.
class GCRootScope {
public:
    explicit GCRootScope(HbObjectBase* obj) { GCRoot_Push(obj); }
    ~GCRootScope() { GCRoot_Pop(1); }
    GCRootScope(const GCRootScope&) = delete;
    GCRootScope& operator=(const GCRootScope&) = delete;
};

// The struct of the script's global variables and the container it holds under "ObjectContainer";
// null until the game data is loaded.
extern HbObjectBase* g_pGlobalObject;
extern GCObjectContainer* g_pObjectContainer;
// The loader's step: current generation 4, the global object with max(global count, instance
// count) slots holding a new container, entered in generation 4's remembered set.
void GC_CreateGlobals(int32_t global_count, int32_t instance_count);

// Pins an object that the engine keeps outside script values (nothing before the container exists).
void GC_AddGlobalObject(HbObjectBase* obj);
// Unpins it, letting an instance's physics body go first (CInstance_ReleasePhysicsObject, hooks.h).
void GC_RemoveGlobalObject(HbObjectBase* obj);

// The engine-held scratch objects added as extra roots each time slice while a room is current:
// the scratch instance of room and layer code, the self object of camera scripts, the debugger's
// scratch instance. The rooms fill it through GC_GetEngineRoots (hooks.h).
struct GCEngineRoots {
    bool roomCurrent = false;
    HbObjectBase* roomScratch = nullptr;
    HbObjectBase* cameraSelf = nullptr;
    HbObjectBase* debuggerScratch = nullptr;
};
// Rebuilds the generation's extra roots, forced: the object of the pending exception's value, and
// the engine-held objects when a room is current.
void GC_AddEngineRoots(GCGeneration* generation);
