// Collector roots: the GC slot table that lists every collected object, the generation records,
// the write barrier, the container stack (the object that value copies are writing into) and the
// global object container.
// Interim, until the collector roots land: the slot table hands out the next free slot, the
// generations only keep their slot ranges, the barrier remembers nothing (it records its last call
// for tests), the container stack is a plain stack and the global object container is absent.
#pragma once

#include <cstdint>

class HbObjectBase;

// Stores the object in a free slot and returns the slot.
int32_t GCSlotTable_Add(HbObjectBase* obj);
// Frees the object's slot (when valid) and sets the object's slot to -1.
void GCSlotTable_Release(HbObjectBase* obj);
// The object in a slot; null for a free or invalid slot.
HbObjectBase* GCSlotTable_Get(int32_t slot);

struct GCGeneration {
    int32_t index = 0;
    int32_t lowestSlot = INT32_MAX;
    int32_t highestSlot = -1;

    void AddSlot(int32_t slot) {
        if (slot < lowestSlot) lowestSlot = slot;
        if (slot > highestSlot) highestSlot = slot;
    }
};

constexpr int kGCGenerations = 5;
GCGeneration* GC_GetGeneration(int generation);
// The generation given to new objects.
int GC_CurrentGeneration();
// The collector's epoch, which new objects record as their creation epoch.
uint32_t GC_CurrentEpoch();

// Reports that `container` now refers to `target`.
void GC_WriteBarrier(HbObjectBase* container, HbObjectBase* target);

// The interim barrier's record of its calls, for tests until the barrier has effects of its own.
struct GCBarrierTrace {
    int64_t calls;
    HbObjectBase* container;
    HbObjectBase* target;
};
const GCBarrierTrace& GC_InterimBarrierTrace();

void GCRoot_Push(HbObjectBase* obj);
// Drops n entries (fewer when the stack holds fewer).
void GCRoot_Pop(int n);
// The object being written into: the top entry, null when the stack is empty.
HbObjectBase* GCRoot_Top();

// Pins an object that the engine keeps outside script values.
void GC_AddGlobalObject(HbObjectBase* obj);
