/*
 * Gives collected objects slots in one growing table and keeps, per generation, the sets of
 * objects a collection starts from. While a collection runs, new objects land outside its slot
 * range, and the write barrier pushes targets the marking could otherwise miss. The same barrier
 * records references from older to younger objects. Set membership is mirrored in bits on the
 * object, so both must change together. Engine-held objects hang off one container, and pins do
 * nothing until GC_CreateGlobals has made it.
 */
#include "core/gc_roots.h"

#include <algorithm>
#include <bit>

#include "core/error_object.h"
#include "core/gc_object_container.h"
#include "core/hooks.h"
#include "core/memory_manager.h"

GCRootStack g_GCRootStack;
constinit GCRunningCollection g_GCRunningCollection;
HbObjectBase* g_pGlobalObject = nullptr;
GCObjectContainer* g_pObjectContainer = nullptr;

namespace {

constinit GCSlotTable g_slotTable;
constinit int g_currentGeneration = 0;

// The slot range of a running collection; empty when none runs.
void CollectedRange(int32_t* low, int32_t* high) {
    if (g_GCRunningCollection.running) {
        *low = g_GCRunningCollection.lowSlot;
        *high = g_GCRunningCollection.highSlot;
    } else {
        *low = 0;
        *high = 0;
    }
}

// Grows by half of capacity plus reserved range, leaving room outside a running collection: 128
// slots with 64 reserved become (128 + 64) * 3 / 2 = 288. The capacity changes last, so a failed
// allocation leaves the table usable at its old size.
bool GrowSlotTable(int32_t reserved) {
    GCSlotTable& t = g_slotTable;
    const int64_t wanted =
        t.capacity == 0 ? kGCSlotTableStartCapacity : (int64_t{t.capacity} + reserved) * 3 / 2;
    if (wanted <= t.capacity || wanted > INT32_MAX / int64_t{sizeof(HbObjectBase*)}) {
        MemoryManager_ReportFailure(static_cast<size_t>(wanted) * sizeof(HbObjectBase*));
        return false;
    }
    const int32_t capacity = static_cast<int32_t>(wanted);
    auto* objects = static_cast<HbObjectBase**>(
        MemoryManager::ReAlloc(t.objects, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
    if (!objects) return false;
    t.objects = objects;
    auto* free_slots = static_cast<int32_t*>(
        MemoryManager::ReAlloc(t.freeSlots, sizeof(int32_t) * capacity, __FILE__, __LINE__));
    if (!free_slots) return false;  // the larger pointer array is kept; the capacity stays
    t.freeSlots = free_slots;
    // Pushed from the top down, so the lowest new slot is popped first: growing from 128 to 192
    // yields 128 next.
    for (int32_t i = capacity - 1; i >= t.capacity; --i) t.freeSlots[t.freeCount++] = i;
    t.capacity = capacity;
    return true;
}

// Steps 3 to 6 of the slot search; -1 when every candidate is taken or inside the range.
int32_t FindFreeSlot(int32_t low, int32_t high, int32_t reserved) {
    GCSlotTable& t = g_slotTable;
    // Stack entries are only candidates. Those occupied or inside the range are dropped for good,
    // and the scans below can still find their slots later.
    while (t.freeCount > 0) {
        const int32_t slot = t.freeSlots[--t.freeCount];
        if ((slot >= low && slot < high) || t.objects[slot]) continue;
        return slot;
    }
    for (int32_t i = t.lowestFree, end = std::min(t.capacity, low); i < end; ++i)
        if (!t.objects[i]) return i;
    const int32_t start = std::max(t.lowestFree, high);
    // Enough steps to reach the end, wrap to 0 and stop at the range. With capacity 128, range
    // [32, 64) and lowestFree 80 that is 128 - 32 + 64 - 80 = 80: slots 80 to 127, then 0 to 31.
    const int64_t steps = int64_t{t.capacity} - reserved + high - start;
    for (int64_t n = 0, i = start; n < steps; ++n, ++i) {
        if (i >= t.capacity) i = 0;
        if (!t.objects[i] && !(i >= low && i < high)) return static_cast<int32_t>(i);
    }
    // An insert sets the hint to whatever slot it took, so free slots may lie below it; in the
    // example above this covers 64 to 79.
    for (int32_t i = high, end = std::min(t.lowestFree, t.capacity); i < end; ++i)
        if (!t.objects[i]) return i;
    return -1;
}

}  // namespace

GCSlotTable& GC_SlotTable() {
    return g_slotTable;
}

int32_t GCSlotTable_Add(HbObjectBase* obj) {
    GCSlotTable& t = g_slotTable;
    int32_t low, high;
    CollectedRange(&low, &high);
    const int32_t reserved = high - low;
    // The range counts as full whatever it holds, so passing this test means that a free slot
    // exists outside it.
    if (t.count >= t.capacity - reserved && !GrowSlotTable(reserved)) return -1;
    int32_t slot = FindFreeSlot(low, high, reserved);
    // The table grows before it is full, so this only happens if a search came up empty anyway:
    // grow again rather than store anywhere but a free slot.
    while (slot < 0) {
        if (!GrowSlotTable(reserved)) return -1;
        slot = FindFreeSlot(low, high, reserved);
    }
    t.objects[slot] = obj;
    t.lowestFree = slot;
    ++t.count;
    return slot;
}

void GCSlotTable_Release(HbObjectBase* obj) {
    GCSlotTable& t = g_slotTable;
    const int32_t slot = obj->m_gcSlot;
    // The slot must still point back at this object; a stale number would otherwise free the slot
    // of another one.
    if (slot >= 0 && slot < t.capacity && t.objects[slot] == obj) {
        t.objects[slot] = nullptr;
        // A slot found by scanning may still be on the stack; a full stack leaves it to the scans.
        if (t.freeCount < t.capacity) t.freeSlots[t.freeCount++] = slot;
        t.lowestFree = std::min(t.lowestFree, slot);
        --t.count;
    }
    obj->m_gcSlot = -1;
}

HbObjectBase* GCSlotTable_Get(int32_t slot) {
    return slot >= 0 && slot < g_slotTable.capacity ? g_slotTable.objects[slot] : nullptr;
}

GCGeneration* GC_GetGeneration(int generation) {
    static GCGeneration* generations = [] {
        static GCGeneration records[kGCGenerations];
        for (int i = 0; i < kGCGenerations; ++i) {
            records[i].index = i;
            records[i].rememberedSet = new RememberedSet(16);
        }
        return records;
    }();
    return generation >= 0 && generation < kGCGenerations ? &generations[generation] : nullptr;
}

void GCGeneration::AddRoot(HbObjectBase* obj, bool force) {
    if (!obj || (!force && obj->m_generation != index)) return;
    if (extraRootCount == extraRootCapacity) {
        const int32_t capacity = extraRootCapacity ? extraRootCapacity * 2 : 1;
        auto* roots = static_cast<HbObjectBase**>(
            MemoryManager::ReAlloc(extraRoots, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
        if (!roots) return;
        extraRoots = roots;
        extraRootCapacity = capacity;
    }
    extraRoots[extraRootCount++] = obj;
}

void RememberedSet_Add(GCGeneration* generation, HbObjectBase* obj) {
    // The bit follows a successful insert, so it never stands without an entry. Adding an object
    // twice leaves one entry.
    if (obj && generation->rememberedSet->Insert(obj, obj)) obj->m_rememberedSets |= 1u << generation->index;
}

void RememberedSet_Remove(GCGeneration* generation, HbObjectBase* obj) {
    // The object's bits spare the sweep a hash probe for every object that is in no set.
    const uint32_t bit = 1u << generation->index;
    if (!obj || !(obj->m_rememberedSets & bit)) return;
    generation->rememberedSet->Remove(obj);
    obj->m_rememberedSets &= ~bit;
}

void RememberedSet_Clear(GCGeneration* generation) {
    RememberedSet* set = generation->rememberedSet;
    const uint32_t bit = 1u << generation->index;
    // The bits go first: the entries are the only list of objects carrying this one, and those
    // objects must still be alive.
    for (uint32_t i = 0; i < set->Capacity(); ++i) {
        const RememberedSet::Slot& entry = set->SlotAt(i);
        if (entry.hash != 0) entry.value->m_rememberedSets &= ~bit;
    }
    const uint32_t capacity = set->Capacity();
    delete set;
    generation->rememberedSet = new RememberedSet(capacity);
}

void GC_RemoveFromRememberedSets(HbObjectBase* obj) {
    if (!obj || obj->m_generation < 0) return;
    GC_RemoveFromRememberedSetsUpTo(obj, obj->m_generation);
}

void GC_RemoveFromRememberedSetsUpTo(HbObjectBase* obj, int generation) {
    // Covers bits 0 to generation: 2 gives (2 << 2) - 1 = 7, the sets 0, 1 and 2. The loop walks a
    // copy, because each removal clears a bit in the object.
    const uint32_t below = generation >= kGCGenerations - 1 ? ~0u : (2u << generation) - 1;
    for (uint32_t bits = obj->m_rememberedSets & below; bits != 0; bits &= bits - 1)
        RememberedSet_Remove(GC_GetGeneration(std::countr_zero(bits)), obj);
}

int GC_CurrentGeneration() {
    return g_currentGeneration;
}

void GC_SetCurrentGeneration(int generation) {
    g_currentGeneration = generation;
}

// Here c holds the new reference and t is its target. The running collection may need t pushed;
// separately, a younger t needs remembered roots, since collecting its generation does not trace
// c. With c in generation 3 and t in 0, t enters set 0 and c enters sets 1 and 2.
void GC_WriteBarrierSlow(HbObjectBase* c, HbObjectBase* t) {
    const GCRunningCollection& rc = g_GCRunningCollection;
    const uint32_t epoch = GC_CurrentEpoch();
    // t could still be missed by the running collection: in its range, unmarked, young enough.
    const bool unmarked_in_range = rc.running && t->m_gcSlot >= rc.lowSlot && t->m_gcSlot < rc.highSlot &&
                                   t->m_markEpoch < epoch && t->m_generation <= rc.generation;
    bool pushed = false;
    if (unmarked_in_range) {
        // A container already marked or outside the range cannot be relied on to lead the marking
        // to t, so t is pushed now.
        const bool c_outside = c->m_gcSlot < rc.lowSlot || c->m_gcSlot >= rc.highSlot;
        if (c->m_markEpoch >= epoch || c_outside) {
            GC_MarkObject(t, false);
            pushed = true;
        }
    }
    if (c->m_generation > t->m_generation) {
        RememberedSet_Add(GC_GetGeneration(t->m_generation), t);
        // c can have a slot in the range yet belong to a generation older than those being marked,
        // so waiting for c could lose t.
        if (unmarked_in_range && !pushed) GC_MarkObject(t, false);
        for (int g = t->m_generation + 1; g < c->m_generation && g < kGCGenerations; ++g)
            RememberedSet_Add(GC_GetGeneration(g), c);
    }
}

void GCRootStack_Grow() {
    const int32_t capacity = g_GCRootStack.capacity ? g_GCRootStack.capacity * 2 : 1;
    auto* entries = static_cast<HbObjectBase**>(
        MemoryManager::ReAlloc(g_GCRootStack.entries, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
    if (!entries) return;
    g_GCRootStack.entries = entries;
    g_GCRootStack.capacity = capacity;
}

void GC_CreateGlobals(int32_t global_count, int32_t instance_count) {
    // Must come first: the container's constructor takes its generation from this setting.
    GC_SetCurrentGeneration(4);
    g_pGlobalObject =
        HbObjectBase::Alloc(std::max(global_count, instance_count), kValueUnset, kObjectStruct, false);
    g_pObjectContainer = new GCObjectContainer();
    g_pGlobalObject->DefineObject("ObjectContainer", g_pObjectContainer, 0);
    RememberedSet_Add(GC_GetGeneration(4), g_pGlobalObject);
}

void GC_AddGlobalObject(HbObjectBase* obj) {
    if (!g_pObjectContainer || !obj) return;
    // Pins do not nest: a second add replaces the entry, and one removal unpins the object.
    g_pObjectContainer->m_objects->Insert(obj, obj);
    // The container belongs to the oldest generation, so without this a younger object would be
    // missed by collections that do not trace it.
    GC_WriteBarrier(g_pObjectContainer, obj);
}

void GC_RemoveGlobalObject(HbObjectBase* obj) {
    if (!obj) return;
    if (obj->m_kind == kObjectInstance) CInstance_ReleasePhysicsObject(obj);
    if (!g_pObjectContainer) return;
    RememberedSet* set = g_pObjectContainer->m_objects;
    set->Remove(obj);
    // Waiting until under a quarter is used leaves room to refill without growing at once: 15
    // entries in 64 slots move to 32, which grows only above 19.
    if (set->Count() * 4 < set->Capacity()) set->Shrink();
}

void GC_AddEngineRoots(GCGeneration* generation) {
    generation->ClearRoots();
    // A thrown error object may be held by nothing but the pending state, also after its catch.
    const RValue& thrown = g_PendingException.value;
    const uint32_t thrown_kind = thrown.Kind();
    if (thrown_kind == kValueStruct || thrown_kind == kValueArray || thrown_kind == kValueAccessor)
        generation->AddRoot(thrown.obj, true);
    GC_AddSequenceRoots(generation);
    GCEngineRoots roots;
    GC_GetEngineRoots(&roots);
    if (!roots.roomCurrent) return;
    generation->AddRoot(roots.roomScratch, true);
    generation->AddRoot(roots.cameraSelf, true);
    generation->AddRoot(roots.debuggerScratch, true);
}

GCObjectContainer::GCObjectContainer() : HbObjectBase(0, kValueUnset), m_objects(new RememberedSet(8)) {
    m_kind = kObjectContainer;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    // A failed insert gives -1, which would pull the generation's lowest slot below the table.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

GCObjectContainer::~GCObjectContainer() {
    delete m_objects;
    m_objects = nullptr;
}

bool GCObjectContainer::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    if (!HbObjectBase::GCMark(mark_bits, bit_count)) return false;
    for (uint32_t i = 0; i < m_objects->Capacity(); ++i) {
        const RememberedSet::Slot& entry = m_objects->SlotAt(i);
        if (entry.hash != 0) GC_MarkObject(entry.value, false);
    }
    return true;
}

void GCObjectContainer::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

void GCObjectContainer::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    // The object is gone after this, so GC_FreeOnCollectorThread must take its early return for
    // this kind and not pool it.
    delete this;
}
