#include "core/gc_roots.h"

#include "core/memory_manager.h"
#include "core/object_base.h"

namespace {

// Slots: object pointers (null = free) and a stack of freed indices, reused first.
HbObjectBase** g_slots = nullptr;
int32_t g_slotCapacity = 0;
int32_t g_slotUsed = 0;  // slots below this index have been handed out at least once
int32_t* g_freeSlots = nullptr;
int32_t g_freeSlotCount = 0;

GCGeneration g_generations[kGCGenerations] = {{0}, {1}, {2}, {3}, {4}};

GCBarrierTrace g_barrierTrace{};

HbObjectBase** g_rootStack = nullptr;
int32_t g_rootCount = 0;
int32_t g_rootCapacity = 0;

bool GrowSlots() {
    const int32_t capacity = g_slotCapacity ? g_slotCapacity * 3 / 2 : 128;
    auto* slots = static_cast<HbObjectBase**>(
        MemoryManager::ReAlloc(g_slots, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
    if (!slots) return false;
    g_slots = slots;
    auto* free_slots = static_cast<int32_t*>(
        MemoryManager::ReAlloc(g_freeSlots, sizeof(int32_t) * capacity, __FILE__, __LINE__));
    if (!free_slots) return false;
    g_freeSlots = free_slots;
    g_slotCapacity = capacity;
    return true;
}

}  // namespace

int32_t GCSlotTable_Add(HbObjectBase* obj) {
    int32_t slot;
    if (g_freeSlotCount > 0) {
        slot = g_freeSlots[--g_freeSlotCount];
    } else {
        if (g_slotUsed == g_slotCapacity && !GrowSlots()) return -1;
        slot = g_slotUsed++;
    }
    g_slots[slot] = obj;
    return slot;
}

void GCSlotTable_Release(HbObjectBase* obj) {
    const int32_t slot = obj->m_gcSlot;
    if (slot >= 0 && slot < g_slotUsed && g_slots[slot] == obj) {
        g_slots[slot] = nullptr;
        g_freeSlots[g_freeSlotCount++] = slot;
    }
    obj->m_gcSlot = -1;
}

HbObjectBase* GCSlotTable_Get(int32_t slot) {
    return slot >= 0 && slot < g_slotUsed ? g_slots[slot] : nullptr;
}

GCGeneration* GC_GetGeneration(int generation) {
    return generation >= 0 && generation < kGCGenerations ? &g_generations[generation] : nullptr;
}

int GC_CurrentGeneration() {
    return 0;
}

uint32_t GC_CurrentEpoch() {
    return 1;
}

void GC_WriteBarrier(HbObjectBase* container, HbObjectBase* target) {
    ++g_barrierTrace.calls;
    g_barrierTrace.container = container;
    g_barrierTrace.target = target;
}

const GCBarrierTrace& GC_InterimBarrierTrace() {
    return g_barrierTrace;
}

void GCRoot_Push(HbObjectBase* obj) {
    if (g_rootCount == g_rootCapacity) {
        const int32_t capacity = g_rootCapacity ? g_rootCapacity * 2 : 1;
        auto* stack = static_cast<HbObjectBase**>(
            MemoryManager::ReAlloc(g_rootStack, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
        if (!stack) return;
        g_rootStack = stack;
        g_rootCapacity = capacity;
    }
    g_rootStack[g_rootCount++] = obj;
}

void GCRoot_Pop(int n) {
    g_rootCount = n >= g_rootCount ? 0 : g_rootCount - n;
}

HbObjectBase* GCRoot_Top() {
    return g_rootCount > 0 ? g_rootStack[g_rootCount - 1] : nullptr;
}

void GC_AddGlobalObject(HbObjectBase*) {}
