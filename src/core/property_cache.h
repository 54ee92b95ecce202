// A small direct-mapped cache of own property nodes by object and id, in front of the property
// map: the commonest reads (a function's locals, an instance's own variables) take it without
// hashing or probing. A node stays where it is while its entry lives, so an entry can only go
// stale when a node is released or an object's address may come back as another object; both
// move the epoch on, which empties the cache at once. Main thread only, like the value pool.
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct PropertyCacheEntry {
    const HbObjectBase* object;
    RValue* node;
    uint64_t epoch;
    int32_t id;
};

constexpr uint32_t kPropertyCacheSize = 64;
extern PropertyCacheEntry g_PropertyCache[kPropertyCacheSize];
// Starts at 1, so that the zeroed entries never match.
extern uint64_t g_PropertyCacheEpoch;

// Every cached node may be gone: called by the node releases and wherever objects are freed
// away from the main thread.
inline void PropertyCache_Forget() {
    ++g_PropertyCacheEpoch;
}

inline PropertyCacheEntry& PropertyCache_EntryFor(const HbObjectBase* object, int32_t id) {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) >> 6);
    return g_PropertyCache[(static_cast<uint32_t>(id) ^ address) & (kPropertyCacheSize - 1)];
}

// The map's find, entered in the cache when it finds a node. Out of line: the hit stays small
// enough to inline into every read.
RValue* PropertyCache_Fill(PropertyCacheEntry* entry, HbObjectBase* object, int32_t id);

// The object's own node of the id (HbObjectBase::FindSlot), or null; the object has a map.
inline RValue* PropertyCache_FindOwn(HbObjectBase* object, int32_t id) {
    PropertyCacheEntry& entry = PropertyCache_EntryFor(object, id);
    if (entry.object == object && entry.id == id && entry.epoch == g_PropertyCacheEpoch) return entry.node;
    return PropertyCache_Fill(&entry, object, id);
}
