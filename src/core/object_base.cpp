/*
 * Stores script variables as pooled value nodes or slot-array entries, and takes the objects that
 * own them from allocation through marking to release. A read by id tries the object's own map,
 * then its prototype's, and otherwise adds a node; access by name first turns the name into an id
 * and prefers the slot array where the id fits. Unreachable objects pass through FreeObject, which
 * puts the cheap kinds on per-kind lists that Alloc draws from. Because nodes and objects come
 * back at the same addresses, the property cache is forgotten before nodes rejoin the free list.
 */
#include "core/object_base.h"

#include <cstring>

#include "core/bucket.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/gc_deferred.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/property_cache.h"
#include "core/property_object.h"
#include "core/ref_array.h"
#include "core/temp_string.h"
#include "core/variable_names.h"
#include "core/weak_ref.h"

constinit PropertyCacheEntry g_PropertyCache[kPropertyCacheSize] = {};
// Starts at 1 so that the zeroed entries of the table do not carry the current epoch.
constinit uint64_t g_PropertyCacheEpoch = 1;

// The object must already have a map. A miss is not stored, so a variable added later is found by
// the next look-up instead of being hidden by a cached null.
RValue* PropertyCache_Fill(PropertyCacheEntry* entry, HbObjectBase* object, int32_t id) {
    const PropertyMap::Slot* slot = object->m_map->Find(id);
    RValue* node = slot ? slot->value : nullptr;
    if (node) *entry = PropertyCacheEntry{object, node, g_PropertyCacheEpoch, id};
    return node;
}

namespace {

// Value nodes: chunks of 65536 nodes, handed out from the highest address down. Released nodes go
// on the free-node list (linked through their first word), which is drawn from first.
constinit CBucket<16u, 1048576u, false> g_valueBucket;
constinit RValue* g_freeNodes = nullptr;
constinit int64_t g_freeNodeCount = 0;
constinit bool g_valuePoolStarted = false;

// Heads of the per-kind lists of freed objects, indexed by m_kind and linked both ways through
// m_poolNext and m_poolPrevious; null means the pool is empty.
constinit HbObjectBase* g_pools[kObjectKindCount] = {};

// Counts the bucket's unused elements and the free-list nodes alike at 16 bytes: 10 in the bucket
// and 3 on the list give 208.
int64_t ValuePoolMemoryUsed() {
    return (int64_t{g_valueBucket.freeCount} + g_freeNodeCount) * 16;
}

// Runs its body once. Both the object constructor and ValuePool_Alloc call it, so whichever comes
// first finds the pool ready.
void StartValuePool() {
    if (g_valuePoolStarted) return;
    g_valuePoolStarted = true;
    PropertyCache_Forget();
    g_valueBucket.Reset();
    g_freeNodes = nullptr;
    g_freeNodeCount = 0;
}

// Takes the raw kind word and masks it, so callers need not strip extra bits. Raw pointers
// (kValuePtr) are not counted as references, which is why redefining such a variable releases
// nothing.
bool HoldsReference(uint32_t kind_word) {
    const uint32_t kind = kind_word & kValueKindMask;
    return kind == kValueString || kind == kValueArray || kind == kValueStruct;
}

// An object going back to its pool keeps a small map for its next use, so making a struct from the
// pool takes no allocation for its map and freeing one gives none back.
constexpr uint32_t kPooledMapCapacity = 16;

void SetKinds(RValue* slots, int32_t count, uint32_t kind) {
    if (kind == kValueUndefined) return;  // freed slots already read undefined
    for (int32_t i = 0; i < count; ++i) slots[i].kind = kind;
}

void PushPool(HbObjectBase* obj) {
    HbObjectBase*& head = g_pools[obj->m_kind];
    obj->m_poolPrevious = nullptr;
    obj->m_poolNext = head;
    if (head) head->m_poolPrevious = obj;
    head = obj;
}

// Takes the most recently pushed object and clears both of its links, so it leaves with no pointer
// into the list.
HbObjectBase* PopPool(int32_t kind) {
    HbObjectBase* obj = g_pools[kind];
    if (!obj) return nullptr;
    g_pools[kind] = obj->m_poolNext;
    if (obj->m_poolNext) obj->m_poolNext->m_poolPrevious = nullptr;
    obj->m_poolNext = nullptr;
    obj->m_poolPrevious = nullptr;
    return obj;
}

}  // namespace

// The node's contents are not cleared: a recycled one still has the old list link in its first
// word, so the caller must set value, flags and kind, as NewNode does.
RValue* ValuePool_Alloc() {
    StartValuePool();
    if (RValue* node = g_freeNodes) {
        g_freeNodes = static_cast<RValue*>(node->ptr);
        --g_freeNodeCount;
        return node;
    }
    auto* node = static_cast<RValue*>(g_valueBucket.TakeElement(false));
    if (!node) MemoryManager_ReportFailure(decltype(g_valueBucket)::kChunkBytes);
    return node;
}

// The value inside must have been released by the caller, since this only recycles the storage.
// With deferred lists the global list, its count and the cache stay untouched.
void ValuePool_Release(RValue* node, GCDeferredLists* lists) {
    if (lists) {
        lists->PushNode(node);
        return;
    }
    // Cached entries hold node addresses. Once this node can be handed out for another variable, a
    // stale entry would lead to the wrong value.
    PropertyCache_Forget();
    node->ptr = g_freeNodes;
    g_freeNodes = node;
    ++g_freeNodeCount;
}

// Splices in constant time without walking the nodes, so count must be the true length or the
// memory figure drifts.
void ValuePool_ReleaseList(RValue* head, RValue* tail, int64_t count) {
    if (!head || !tail) return;
    PropertyCache_Forget();
    tail->ptr = g_freeNodes;
    g_freeNodes = head;
    g_freeNodeCount += count;
}

int64_t ValuePool_GetMemoryUsed() {
    return g_valuePoolStarted ? ValuePoolMemoryUsed() : 0;
}

// Records slot_count as the capacity although no array exists yet, so code must test m_slots
// before it relies on m_slotCapacity.
HbObjectBase::HbObjectBase(int32_t slot_count, uint32_t initial_slot_kind)
    : m_slotCount(slot_count),
      m_slotCapacity(slot_count),
      m_creationEpoch(static_cast<int32_t>(GC_CurrentEpoch())),
      m_initialSlotKind(initial_slot_kind) {
    StartValuePool();
}

// A hash of 0 marks an empty map position. The nodes go straight to the global free list, unlike
// in FreeContents, which can defer them.
void HbObjectBase::FreeMap() {
    if (!m_map) return;
    for (uint32_t i = 0; i < m_map->Capacity(); ++i) {
        PropertyMap::Slot& entry = m_map->SlotAt(i);
        if (entry.hash == 0 || !entry.value) continue;
        RValue_Free(entry.value);
        ValuePool_Release(entry.value, nullptr);
    }
    delete m_map;
    m_map = nullptr;
}

// Frees the array of weak references without touching their targets; FreeObject has those cleared
// beforehand, through ClearWeakRefs or Release.
HbObjectBase::~HbObjectBase() {
    FreeMap();
    if (m_slots) {
        for (int32_t i = 0; i < m_slotCapacity; ++i) RValue_Free(&m_slots[i]);
        MemoryManager::Free(m_slots);
        m_slots = nullptr;
    }
    MemoryManager::Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
    m_slotCount = 0;
    m_prototype = nullptr;
}

PropertyMap* HbObjectBase::EnsureMap() {
    if (!m_map) {
        m_map = new PropertyMap(8);
        m_reserved1 = 0;
    }
    return m_map;
}

// Callers look the id up first and come here only on a miss. The new entry starts with the
// object's initial slot kind, so in a struct made by RValue_NewStruct it reads as unset.
RValue* HbObjectBase::NewNode(int32_t slot) {
    RValue* node = ValuePool_Alloc();
    if (!node) return nullptr;
    node->v64 = 0;
    node->flags = 0;
    node->kind = m_initialSlotKind;
    EnsureMap()->Insert(slot, node);
    return node;
}

// May return the prototype's own node, so writing through the result would change the value for
// all objects sharing that prototype; writers use FindOrCreateProperty. If the node holds a
// "Property" object, its getter runs and the result is a temporary.
RValue* HbObjectBase::FindProperty(int32_t slot) {
    PropertyMap* map = EnsureMap();
    RValue* value;
    if (const PropertyMap::Slot* own = map->Find(slot)) {
        value = own->value;
        if (!value) return nullptr;
    } else {
        // One level only; a prototype without a map holds nothing.
        const PropertyMap::Slot* inherited =
            m_prototype && m_prototype->m_map ? m_prototype->m_map->Find(slot) : nullptr;
        // Reading a variable that exists nowhere therefore leaves an own entry behind, and the map
        // grows by one.
        value = inherited && inherited->value ? inherited->value : NewNode(slot);
        if (!value) return nullptr;
    }
    if (value->Kind() != kValueStruct || !value->obj || value->obj->m_kind != kObjectProperty) return value;

    // A "Property" object: the getter's result lives in the frame's scratch arena, which never moves
    // before the frame ends.
    HbObjectBase* property = value->obj;
    const RValue* getter = property->m_slots ? &property->m_slots[kPropertySlotGetter] : nullptr;
    // Reserves the alignment on top of the size so that rounding up still fits. With 16-byte
    // values aligned to 8, space at 0x1003 is rounded to 0x1008 and the value ends at 0x1018,
    // within the 24 bytes that end at 0x101B.
    char* space = TempString_Reserve(sizeof(RValue) + alignof(RValue));
    // Without scratch space or a usable getter the caller receives the "Property" value itself.
    if (!space || !getter || getter->Kind() != kValuePtr || !getter->ptr) return value;
    auto* result = reinterpret_cast<RValue*>((reinterpret_cast<uintptr_t>(space) + alignof(RValue) - 1) &
                                             ~uintptr_t{alignof(RValue) - 1});
    // Set before the call, so a getter that writes nothing yields undefined rather than leftover
    // scratch bytes.
    RValue_MakeUndefined(result);
    const RValue& bound = property->m_slots[kPropertySlotSelf];
    // An unbound accessor runs on the object the read started from, so one accessor on a prototype
    // can serve all its instances.
    auto* self = reinterpret_cast<CInstance*>(bound.ptr ? static_cast<HbObjectBase*>(bound.ptr) : this);
    RValue index;
    index.v64 = kArrayNoIndex;
    index.flags = 0;
    index.kind = kValueInt64;
    RValue* args[1] = {&index};
    reinterpret_cast<CompiledScriptFunction>(getter->ptr)(self, self, *result, 1, args);
    return result;
}

// If the prototype holds 5 and this object has no entry, the object gets its own node with 5 and
// the prototype keeps its value. Getters are not run here: a "Property" value comes back as it is.
RValue* HbObjectBase::FindOrCreateProperty(int32_t slot) {
    PropertyMap* map = EnsureMap();
    if (const PropertyMap::Slot* own = map->Find(slot)) return own->value;
    const PropertyMap::Slot* inherited =
        m_prototype && m_prototype->m_map ? m_prototype->m_map->Find(slot) : nullptr;
    RValue* node = NewNode(slot);
    if (node && inherited && inherited->value) RValue_CopyConstruct(node, inherited->value);
    return node;
}

// Never creates a map or an entry, so it suits pure queries such as the dispose look-up.
RValue* HbObjectBase::FindSlot(int32_t slot) {
    if (!m_map) return nullptr;
    const PropertyMap::Slot* entry = m_map->Find(slot);
    return entry ? entry->value : nullptr;
}

RValue* HbObjectBase::FindOrAllocSlot(int32_t slot) {
    if (const PropertyMap::Slot* entry = EnsureMap()->Find(slot)) return entry->value;
    return NewNode(slot);
}

// An entry that is still unset counts as missing, because a mere read through FindProperty can
// have created it.
bool HbObjectBase::FindVarByName(const char* name) {
    if (!m_map) return false;
    const int32_t slot = Variable_FindSlot(name);
    if (slot < 0) return false;
    const RValue* node = FindSlot(slot);
    return node && node->Kind() != kValueUnset;
}

// An unknown name gives null and is not registered, but a known name without an entry gets one.
// With a slot capacity of 10, id 9 comes from the array and id 12 from the map.
RValue* HbObjectBase::GetVarByName(const char* name) {
    const int32_t slot = Variable_FindSlot(name);
    if (slot < 0) return nullptr;
    // Ids beyond the slot array live in the map, so no id reads past the array.
    if (m_slots && slot < m_slotCapacity) return &m_slots[slot];
    return FindOrAllocSlot(slot);
}

// Differs from GetVarByName in registering an unknown name, which gives it an id.
RValue* HbObjectBase::GetOrCreateVarByName(const char* name) {
    const int32_t slot = Variable_FindOrAddSlot(name);
    if (slot < 0) return nullptr;
    if (m_slots && slot < m_slotCapacity) return &m_slots[slot];
    return FindOrAllocSlot(slot);
}

// After the release the old kind word may still stand, so each Define method must write both
// payload and kind before anything else reads the variable.
RValue* HbObjectBase::DefinitionTarget(const char* name) {
    if (!IsExtensible()) return nullptr;
    RValue* value = GetOrCreateVarByName(name);
    if (value && HoldsReference(value->kind)) RValue_Free(value);
    return value;
}

void HbObjectBase::DefineObject(const char* name, HbObjectBase* object, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->obj = object;
    value->kind = kValueStruct;
    value->flags = property_flags;
    // Tells the collector about the new reference, which may run from an older object to a younger
    // one that a partial collection would otherwise miss.
    GC_WriteBarrier(this, object);
}

void HbObjectBase::DefineBool(const char* name, bool b, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->real = b ? 1.0 : 0.0;
    value->kind = kValueBool;
    value->flags = property_flags;
}

// Integers are stored as doubles, which hold every int32_t exactly; DefineInt64 keeps the full 64
// bits instead.
void HbObjectBase::DefineInt(const char* name, int32_t i, uint32_t property_flags) {
    DefineReal(name, static_cast<double>(i), property_flags);
}

void HbObjectBase::DefineReal(const char* name, double real, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->real = real;
    value->kind = kValueNumber;
    value->flags = property_flags;
}

void HbObjectBase::DefineInt64(const char* name, int64_t i, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->v64 = i;
    value->kind = kValueInt64;
    value->flags = property_flags;
}

void HbObjectBase::DefineString(const char* name, const char* text, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    RValue_InitString(value, text);
    // Written after the initialiser, so the requested flags stand whatever it left there.
    value->flags = property_flags;
}

void HbObjectBase::DefinePtr(const char* name, void* ptr, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->ptr = ptr;
    value->kind = kValuePtr;
    value->flags = property_flags;
}

void HbObjectBase::DefineNull(const char* name, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    value->v64 = 0;
    value->kind = kValueNull;
    value->flags = property_flags;
}

// The old content is released before the copy, so source must not depend on the variable being
// defined.
void HbObjectBase::DefineValue(const char* name, const RValue& source, uint32_t property_flags) {
    RValue* value = DefinitionTarget(name);
    if (!value) return;
    // Roots this object while the copy runs, so a collection during it would find the object
    // reachable. Push and pop must stay balanced.
    GCRoot_Push(this);
    RValue_CopyConstruct(value, &source);
    GCRoot_Pop(1);
    value->flags = property_flags;
}

// Repeats the steps of DefinitionTarget without its extensible test, so native accessors can also
// be put on closed objects.
void HbObjectBase::DefineAccessor(const char* name, CompiledScriptFunction getter,
                                  CompiledScriptFunction setter, bool unbound) {
    const int32_t slot = Variable_FindOrAddSlot(name);
    if (slot < 0) return;
    RValue* value = m_slots && slot < m_slotCapacity ? &m_slots[slot] : FindOrAllocSlot(slot);
    if (!value) return;
    if (HoldsReference(value->kind)) RValue_Free(value);
    HbObjectBase* property = CreatePropertyObject(unbound ? nullptr : this, getter, setter);
    value->obj = property;
    value->kind = kValueStruct;
    value->flags = 0;
    GC_WriteBarrier(this, property);
}

// Grows the array by one pointer per call. If that fails, array and count stay as they were and
// the reference is not recorded. Duplicates are not checked for.
void HbObjectBase::AddWeakRef(CWeakRef* weak_ref) {
    auto* grown = static_cast<CWeakRef**>(
        MemoryManager::ReAlloc(m_weakRefs, sizeof(CWeakRef*) * (m_weakRefCount + 1), __FILE__, __LINE__));
    if (!grown) return;
    m_weakRefs = grown;
    m_weakRefs[m_weakRefCount++] = weak_ref;
}

// Objects other than instances have no depth of their own and report the current drawing depth.
int HbObjectBase::GetDepth() const {
    if (m_kind == kObjectInstance) return CInstance_GetDepth(this);
    return static_cast<int>(Graphics_GetDepth());
}

bool HbObjectBase::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    GCState& state = GC_State();
    // Objects of a generation above the highest one being collected are skipped, and their
    // children with them. When generations up to 0 are collected, an object in generation 2 stops
    // here unless force is set.
    if (!state.force && m_generation > state.highestCollected) return false;
    // The force request covers this one object; what it references is judged by its own generation
    // again.
    state.force = false;
    if (!GCMarkSelf(mark_bits, bit_count)) return false;
    ++state.markedCount;
    m_flags &= ~kObjectDisposeDone;
    GCMarkChildren(mark_bits, bit_count);
    return true;
}

bool HbObjectBase::GCMarkSelf(uint32_t* mark_bits, int32_t bit_count) {
    const uint32_t epoch = GC_CurrentEpoch();
    // An epoch already reached means the object was marked in this collection, which also ends the
    // walk on reference cycles.
    if (m_markEpoch >= epoch) return false;
    m_markEpoch = epoch;
    // One bit per GC slot, 32 to a word: slot 70 sets bit 6 of word 2. An object without a slot,
    // or beyond the bitmap, is recorded by its epoch alone.
    if (mark_bits && m_gcSlot >= 0 && m_gcSlot < bit_count) mark_bits[m_gcSlot >> 5] |= 1u << (m_gcSlot & 31);
    return true;
}

void HbObjectBase::GCMarkChildren(uint32_t*, int32_t) {
    GC_MarkObject(m_prototype, false);
    if (m_map) {
        for (uint32_t i = 0; i < m_map->Capacity(); ++i) {
            const PropertyMap::Slot& entry = m_map->SlotAt(i);
            if (entry.hash != 0 && entry.value) GC_MarkValue(entry.value);
        }
    }
    if (m_slots)
        for (int32_t i = 0; i < m_slotCapacity; ++i) GC_MarkValue(&m_slots[i]);
    // Marks the weak reference objects themselves. They must outlive this object's pointers to
    // them, because ClearWeakRefs writes into each one.
    for (int32_t i = 0; i < m_weakRefCount; ++i) GC_MarkObject(m_weakRefs[i], false);
}

void HbObjectBase::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
}

// Unlike Release, leaves the weak references alone, so they have to be cleared separately.
void HbObjectBase::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
}

// Nulls the target in each weak reference before dropping the array, so none keeps pointing at an
// object that is deleted or reused. Resetting the count lets a pooled object start with no
// references.
void HbObjectBase::ClearWeakRefs() {
    for (int32_t i = 0; i < m_weakRefCount; ++i)
        if (m_weakRefs[i]) m_weakRefs[i]->m_target = nullptr;
    MemoryManager::Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
}

// Searches the object's own map, not the prototype. The result is a counted copy that the caller
// has to release.
RValue HbObjectBase::FindDisposeMethod() {
    RValue result = RValue_Unset();
    if (!GameRunning || !m_map) return result;
    // Every swept object is asked, so the name's id is looked up again only when the name map has
    // changed since: a game without dispose methods pays no look-up per object, and a map made
    // anew (another game's data) never leaves a stale id behind.
    static int32_t dispose_slot = -1;
    static int64_t looked_up_in = -1;  // the name map's version then; -1 before the first look-up
    const int64_t version = Variable_NameMapVersion();
    if (looked_up_in != version) {
        dispose_slot = Variable_FindSlot("@@Dispose@@");
        looked_up_in = version;
    }
    if (dispose_slot < 0) return result;
    const RValue* method = FindSlot(dispose_slot);
    if (method && method->Kind() != kValueUnset) RValue_CopyConstruct(&result, method);
    return result;
}

// Fetches the method without running it; the result is unset when there is none.
RValue HbObjectBase::CallDispose(HbObjectBase* obj) {
    return obj->FindDisposeMethod();
}

void HbObjectBase::FreeContents(bool clear_map, GCDeferredLists* lists) {
    if (m_slots) {
        for (int32_t i = 0; i < m_slotCapacity; ++i) {
            if (HoldsReference(m_slots[i].kind)) RValue_Free(&m_slots[i]);
            RValue_MakeUndefined(&m_slots[i]);
        }
        MemoryManager::Free(m_slots);
        m_slots = nullptr;
        m_slotCount = 0;
        m_slotCapacity = 0;
    }
    if (m_map) {
        for (uint32_t i = 0; i < m_map->Capacity();) {
            PropertyMap::Slot& entry = m_map->SlotAt(i);
            if (entry.hash == 0) {
                ++i;
                continue;
            }
            if (RValue* node = entry.value) {
                const uint32_t kind = node->Kind();
                // Structs take the other branch: they are reclaimed by marking, so there is no
                // count to hand to the main thread.
                if (lists && (kind == kValueString || kind == kValueArray)) {
                    // Only the main thread may drop these counts; it also returns the node.
                    lists->AddDecrement(node, true);
                } else {
                    if (HoldsReference(node->kind)) RValue_Free(node);
                    RValue_MakeUndefined(node);
                    ValuePool_Release(node, lists);
                }
            }
            if (clear_map) {
                // Removal shifts later entries back into this position, so look at it again.
                m_map->Remove(entry.key);
            } else {
                // The entry still points at the released node, but nothing reads it again, since
                // the map is emptied or deleted right after the loop.
                ++i;
            }
        }
        // A map of capacity 16 is kept for the next use, while one that grew to 32 is deleted so
        // that idle pooled objects do not hold large tables.
        if ((m_flags & kObjectGoingToPool) && m_map->Capacity() <= kPooledMapCapacity) {
            m_map->Clear();
        } else {
            delete m_map;
            m_map = nullptr;
        }
    }
    m_prototype = nullptr;
}

// Takes an object from the kind's pool or constructs one, then brings both to the same state. A
// pooled object still carries values from its previous life, so a field added to the class must be
// reset here or in FreeObject.
HbObjectBase* HbObjectBase::Alloc(int32_t slot_count, uint32_t initial_slot_kind, int32_t object_kind,
                                  bool allocate_slots) {
    HbObjectBase* obj = object_kind >= 0 && object_kind < kObjectKindCount ? PopPool(object_kind) : nullptr;
    if (obj) {
        if (allocate_slots && (obj->m_slotCapacity < slot_count || !obj->m_slots)) {
            // The capacity only grows together with the array, so the kind words below stay inside it.
            auto* slots = static_cast<RValue*>(
                MemoryManager::ReAlloc(obj->m_slots, sizeof(RValue) * slot_count, __FILE__, __LINE__));
            // A null result is accepted for zero slots, where a reallocation may return null
            // without having failed. Otherwise the old array and capacity stay.
            if (slots || slot_count == 0) {
                obj->m_slots = slots;
                obj->m_slotCapacity = slot_count;
            }
        }
        obj->m_slotCount = slot_count;
        obj->m_initialSlotKind = initial_slot_kind;
        obj->m_kind = object_kind;
        obj->m_prototype = nullptr;
        if (obj->m_slots) {
            // The smaller of the two is used because capacity can be below slot_count when the
            // array could not grow.
            SetKinds(obj->m_slots, slot_count < obj->m_slotCapacity ? slot_count : obj->m_slotCapacity,
                     initial_slot_kind);
        }
    } else {
        obj = new HbObjectBase(slot_count, initial_slot_kind);
        obj->m_kind = object_kind;
    }
    // Covers new objects, and pooled ones that still have no array at this point.
    if (allocate_slots && !obj->m_slots && slot_count > 0) {
        obj->m_slots =
            static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * slot_count, __FILE__, __LINE__, true));
        obj->m_slotCapacity = obj->m_slots ? slot_count : 0;
        if (obj->m_slots) SetKinds(obj->m_slots, slot_count, initial_slot_kind);
    }
    obj->m_gcSlot = GCSlotTable_Add(obj);
    obj->m_generation = GC_CurrentGeneration();
    obj->m_creationEpoch = static_cast<int32_t>(GC_CurrentEpoch());
    obj->m_flags = kObjectExtensible;
    obj->m_getOwnProperty = JS_DefaultGetOwnProperty;  // a pooled "Arguments" object had its own
    obj->m_deleteProperty = JS_DefaultDeleteProperty;
    obj->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
    // Without a GC slot the object joins no generation list.
    if (obj->m_gcSlot >= 0) GC_GetGeneration(obj->m_generation)->AddSlot(obj->m_gcSlot);
    return obj;
}

// Methods are deleted outright. Instances and kinds above kObjectProperty give up their contents
// but are neither deleted nor pooled here. Structs, accessor pairs and "Property" objects are
// emptied and pooled.
void HbObjectBase::FreeObject(HbObjectBase* obj, bool clear_map) {
    if (obj->m_kind == kObjectMethod) {
        GCSlotTable_Release(obj);
        obj->ClearWeakRefs();
        delete obj;
        return;
    }
    if (obj->m_gcSlot >= 0) {
        GCSlotTable_Release(obj);
        obj->m_generation = 0;
    }
    // The "dispose" call of plain structs comes with the script-object runtime.
    obj->m_prototype = nullptr;
    obj->m_className = nullptr;
    obj->m_flags = kObjectExtensible;
    const int32_t kind = obj->m_kind;
    if (kind == kObjectInstance || kind > kObjectProperty) {
        obj->Release(clear_map);
        return;
    }
    // Must be set before Release, because FreeContents reads it to decide whether the map is kept.
    // Alloc overwrites the flags on the next use.
    obj->m_flags |= kObjectGoingToPool;
    obj->Release(clear_map);
    PushPool(obj);
}

// Moves each head on before deleting, so the pools end up empty and remain usable.
void HbObjectBase_FreePools() {
    for (HbObjectBase*& head : g_pools) {
        while (HbObjectBase* obj = head) {
            head = obj->m_poolNext;
            delete obj;
        }
    }
    RefDynamicArrayOfRValue::FreePool();
}

int32_t HbObjectBase_FreePoolsWithin(int64_t start, int64_t budget) {
    int32_t total = 0;
    for (HbObjectBase*& head : g_pools) {
        int32_t count = 0;
        while (HbObjectBase* obj = head) {
            head = obj->m_poolNext;
            // Keeps the remaining list well formed, since the loop may stop after any eighth
            // deletion.
            if (head) head->m_poolPrevious = nullptr;
            delete obj;
            ++total;
            // The count restarts for each pool. With pools of 20 and 5 objects the clock is read
            // after the 8th and 16th of the first and not at all in the second, so the budget can
            // be overrun slightly.
            if (++count % 8 == 0 && GC_TimeHook() - start > budget) return total;
        }
    }
    return total;
}

// Joins the lists in constant time. The caller must pass the real tail, because its next link is
// overwritten.
void HbObjectBase_MergePool(int32_t object_kind, HbObjectBase* head, HbObjectBase* tail) {
    if (object_kind < 0 || object_kind >= kObjectKindCount || !head || !tail) return;
    PropertyCache_Forget();  // freed on the collector thread: their addresses come back now
    HbObjectBase*& pool = g_pools[object_kind];
    tail->m_poolNext = pool;
    if (pool) pool->m_poolPrevious = tail;
    head->m_poolPrevious = nullptr;
    pool = head;
}

// Walks the whole list, so the cost grows with the pool.
int32_t HbObjectBase_PoolCount(int32_t object_kind) {
    if (object_kind < 0 || object_kind >= kObjectKindCount) return 0;
    int32_t count = 0;
    for (const HbObjectBase* obj = g_pools[object_kind]; obj; obj = obj->m_poolNext) ++count;
    return count;
}

// Allocates no slot array, so the struct's variables live in its map. The value's previous content
// is overwritten without being released, so it must not hold a reference.
void RValue_NewStruct(RValue* value) {
    value->obj = HbObjectBase::Alloc(Variable_InstanceNameCount(), kValueUnset, kObjectStruct, false);
    value->kind = kValueStruct;
}
