/*
 * Turns code and objects into 64-bit handles for the debugger and back, so that a number from the
 * peer is never used as an address. A code handle is computed from the code index and an offset
 * and needs no storage. An object handle is an id in a registry of weak references, which lets the
 * object die while its handle is still out. Each use of the registry goes through Handles(), which
 * empties it when the collector's container has changed.
 */
#include "vm/debug_handles.h"

#include <deque>
#include <unordered_map>

#include "core/code_object.h"
#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/vm_buffer.h"
#include "core/weak_ref.h"

namespace {

// A weak reference pinned by the registry: the target nulls it when freed, so a dead entry is
// told apart from a new object that took the old one's address.
struct Entry {
    uint64_t id;
    CWeakRef* ref;
};

struct Registry {
    std::deque<Entry> entries;  // oldest first
    std::unordered_map<uint64_t, CWeakRef*> by_id;
    std::unordered_map<const CWeakRef*, uint64_t> id_of;
    // Not reset by a new game or by DebugHandle_Clear, so an old handle cannot come to name a
    // newer object.
    uint64_t next_id = 1;
    const void* container = nullptr;  // the object container that pins the weak references
};

Registry& Handles() {
    static Registry registry;
    // A new game's collector: the old references went with the old one's objects.
    if (registry.container != g_pObjectContainer) {
        registry.entries.clear();
        registry.by_id.clear();
        registry.id_of.clear();
        registry.container = g_pObjectContainer;
    }
    return registry;
}

// Leaves r.entries alone, so callers can drop while walking it and must remove the entry
// themselves.
void Drop(Registry& r, const Entry& e) {
    r.by_id.erase(e.id);
    r.id_of.erase(e.ref);
    e.ref->SetTarget(nullptr);
    GC_RemoveGlobalObject(e.ref);
}

// Works only at capacity: dead entries go first, then the oldest live ones until one place is
// free. An evicted live object's handle stops resolving.
void MakeRoom(Registry& r) {
    if (static_cast<int32_t>(r.entries.size()) < kDebugHandleCapacity) return;
    std::deque<Entry> kept;
    for (const Entry& e : r.entries) {
        if (e.ref->m_target) {
            kept.push_back(e);
        } else {
            Drop(r, e);
        }
    }
    r.entries.swap(kept);
    while (static_cast<int32_t>(r.entries.size()) >= kDebugHandleCapacity) {
        Drop(r, r.entries.front());
        r.entries.pop_front();
    }
}

int32_t CodeIndexOf(const CCode* code) {
    return code->m_index & 0x7FFFFFFF;
}

}  // namespace

uint64_t DebugHandle_OfCode(const CCode* code) {
    if (!code || !code->m_buffer || code->m_buffer->m_size == 0) return 0;
    // The added 1 keeps code index 0 apart from handle 0, which means none. Index 4 gives
    // 0x500000000.
    return (static_cast<uint64_t>(CodeIndexOf(code)) + 1) << 32;
}

bool DebugHandle_ResolveInstruction(uint64_t handle, CCode** code, uint32_t* offset) {
    if (handle & kDebugObjectHandleBit) return false;
    // Undoes the shift: 0x500000010 is index 4, offset 0x10. An upper half of 0 wraps around here
    // and is refused on the next line. The outputs are set only on success.
    const uint64_t index = (handle >> 32) - 1;
    if ((handle >> 32) == 0 || index > INT32_MAX) return false;
    CCode* c = Code_GetByIndex(static_cast<int32_t>(index));
    if (!c || CodeIndexOf(c) != static_cast<int32_t>(index) || !c->m_buffer) return false;
    const uint32_t at = static_cast<uint32_t>(handle);
    if (at >= c->m_buffer->m_size) return false;
    *code = c;
    *offset = at;
    return true;
}

CCode* DebugHandle_ResolveCodeStart(uint64_t handle) {
    CCode* code = nullptr;
    uint32_t offset = 0;
    if (!DebugHandle_ResolveInstruction(handle, &code, &offset) || offset != 0) return nullptr;
    return code;
}

uint64_t DebugHandle_OfObject(HbObjectBase* obj) {
    if (!obj) return 0;
    Registry& r = Handles();
    // The object lists its weak references: one of ours names its id.
    for (int32_t i = 0; i < obj->m_weakRefCount; ++i) {
        CWeakRef* ref = obj->m_weakRefs[i];
        const auto it = r.id_of.find(ref);
        if (it != r.id_of.end()) return it->second;
    }
    MakeRoom(r);
    auto* ref = new CWeakRef();
    GC_AddGlobalObject(ref);
    ref->SetTarget(obj);
    // Enters the reference in the object's own list, which the loop above searches; without it a
    // second request would make a second handle.
    obj->AddWeakRef(ref);
    const uint64_t id = kDebugObjectHandleBit | r.next_id++;
    r.entries.push_back({id, ref});
    r.by_id.emplace(id, ref);
    r.id_of.emplace(ref, id);
    return id;
}

// The handle is only a lookup key, so an invented one gives null. A negative object_kind accepts
// any kind.
HbObjectBase* DebugHandle_Resolve(uint64_t handle, int32_t object_kind) {
    Registry& r = Handles();
    auto it = r.by_id.find(handle);
    if (it == r.by_id.end()) return nullptr;
    HbObjectBase* obj = it->second->m_target;
    if (!obj || (object_kind >= 0 && obj->m_kind != object_kind)) return nullptr;
    return obj;
}

void DebugHandle_Clear() {
    Registry& r = Handles();
    for (const Entry& e : r.entries) Drop(r, e);
    r.entries.clear();
    r.by_id.clear();
    r.id_of.clear();
}

// Entries of freed objects count until MakeRoom or a clear removes them.
int32_t DebugHandle_Count() {
    return static_cast<int32_t>(Handles().entries.size());
}
